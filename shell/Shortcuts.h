// Finding and deleting the program's shortcut in the autostart and desktop folders.
// Shared by norvi and norvi-unlink; needs nothing but the platform.
#pragma once

#include "platform/Platform.h"
#include "shell/ShortcutResults.h"

#include <string>

// The folder's full path, or empty when it cannot be determined.
std::string specialFolderPath(platform::SpecialFolder folder);

// Deletes the shortcut `name` in `folder`. Shows no message.
ShortcutDeleteResult deleteShortcut(platform::SpecialFolder folder, const std::string& name);

// Whether the shortcut `shortcutName` (the setting SHORTCUT) is in `folder`.
ShortcutPresence shortcutPresence(platform::SpecialFolder folder, const std::string& shortcutName);
