// What the tray menu's items do, apart from the menu widgets: which items a display
// state leaves usable, and the two shortcut check items with their messages.
#pragma once

#include "platform/Platform.h"
#include "shell/DisplayStateValue.h"

#include <cstdint>
#include <optional>
#include <string>

// Enabled states of the four items that depend on what the program is doing.
struct MenuItemStates {
    bool startDisplay = false; // STARTDISP
    bool setting = false;      // SETTING
    bool versionInfo = false;  // VERINFO
    bool quit = false;         // QUIT
};

// Empty for a state in which the items keep whatever they were (while starting up).
std::optional<MenuItemStates> menuItemStates(DisplayStateValue displayState);

// The tick a shortcut item should show for the file's presence in `folder`, with
// `setting` following it; empty (and `setting` untouched) when the folder is unknown.
std::optional<bool> tickFromPresence(platform::SpecialFolder folder,
                                     const std::string& shortcutName, int32_t& setting);

// The user clicked a shortcut item that showed `tickedBefore`: creates or deletes the
// shortcut, shows the outcome and returns the item's new tick. `setting` (STARTUP or
// DESKTOP) follows a creation either way and a deletion only when it succeeded. With
// `showDeleteCode` a failed deletion first shows its result code.
bool toggleShortcutItem(bool tickedBefore, platform::SpecialFolder folder,
                        const std::string& shortcutName, int32_t& setting, bool showDeleteCode);
