// How a shortcut of Norvi is told apart from any other file: by its Exec line, which
// dist/scripts/makeShortcut.sh writes for the program file. The two must always agree.
#pragma once

#include <string>

// The Exec value, as it stands in the file, that the script writes for `programPath`.
std::string shortcutExecValue(const std::string& programPath);

// Whether `entry`, a file's bytes, is a shortcut that the script wrote for `programPath`:
// it begins with the [Desktop Entry] group, and that group has one Exec key, whose value
// is the script's (or, for a path with a "%", the plain quoted one it wrote before).
bool startsProgram(const std::string& entry, const std::string& programPath);
