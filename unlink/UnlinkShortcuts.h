// The work of norvi-unlink: delete the program's shortcut from the desktop, then from
// the autostart folder, and tell the user the outcome of each. Only a shortcut that Norvi
// wrote for the norvi in this program folder is deleted; anything else under its name is
// left and named.
#pragma once

#include <string>
#include <vector>

namespace remover {

// Built in, not read from Settei.ini: shortcuts made under another SHORTCUT are not found.
inline constexpr const char* kShortcutName = "Norvi_5EDC6A5E-377E-41ed-A932-F66A7B883963.desktop";
// The program file, beside norvi-unlink, that the shortcuts start.
inline constexpr const char* kProgramFile = "norvi";

// Shows one message per folder, desktop first; the second deletion starts only after the
// first message has been closed. Returns the messages in the order shown.
std::vector<std::string> unlinkShortcuts();

} // namespace remover
