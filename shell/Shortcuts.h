// Finding and deleting the program's shortcut in the autostart and desktop folders.
// Shared by norvi and norvi-unlink; needs nothing but the platform and ShortcutEntry.
//
// Only a shortcut that Norvi wrote is the program's: a regular file (not a link) that
// makeShortcut.sh wrote for `programPath`, the program file it starts. Anything else under
// the shortcut's name is the user's and is never deleted.
#pragma once

#include "platform/Platform.h"
#include "shell/ShortcutResults.h"

#include <string>

// The folder's full path, or empty when it cannot be determined.
std::string specialFolderPath(platform::SpecialFolder folder);

// Deletes the shortcut `name` in `folder` when it is Norvi's for `programPath`. Shows no
// message.
ShortcutDeleteResult deleteShortcut(platform::SpecialFolder folder, const std::string& name,
                                    const std::string& programPath);

// What lies under `shortcutName` (the setting SHORTCUT) in `folder`: Norvi's shortcut for
// `programPath`, something else, or nothing.
ShortcutPresence shortcutPresence(platform::SpecialFolder folder, const std::string& shortcutName,
                                  const std::string& programPath);
