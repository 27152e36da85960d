// What the tray menu's items do, apart from the menu widgets: which items a display
// state leaves usable, and the two shortcut check items with their messages.
#pragma once

#include "platform/Platform.h"
#include "shell/DisplayStateValue.h"
#include "shell/ShortcutResults.h"

#include <cstdint>
#include <functional>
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

// The tick a shortcut item should show for Norvi's shortcut in `folder`, with `setting`
// following it; empty (and `setting` untouched) when the folder is unknown. Something
// else under the shortcut's name is not Norvi's shortcut: no tick. Choosing the item then
// tries to create the shortcut and says that the name is taken.
std::optional<bool> tickFromPresence(platform::SpecialFolder folder,
                                     const std::string& shortcutName, int32_t& setting);

// Shows what became of a request to create the shortcut `shortcutName` in `folder`; true
// when it was made.
bool reportShortcutCreation(ShortcutCreateResult result, platform::SpecialFolder folder,
                            const std::string& shortcutName);

// One of the two shortcut check items.
struct ShortcutItem {
    platform::SpecialFolder folder;
    int32_t* setting;                         // STARTUP or DESKTOP; outlives every script
    std::function<void(bool ticked)> setTick; // shows the item's new tick
    bool showDeleteCode = false;              // a failed deletion first shows its result code
};

// The user clicked a shortcut item that showed `tickedBefore`: creates or deletes the
// shortcut and shows the outcome. A deletion is done at once; the tick is then cleared and
// the setting too when it succeeded. A creation clears the tick until the script has ended;
// then the outcome is shown and the tick and the setting say whether the shortcut was made.
void toggleShortcutItem(bool tickedBefore, const ShortcutItem& item,
                        const std::string& shortcutName);
