#include "shell/TrayMenuRules.h"

#include "platform/MessageBox.h"
#include "shell/ScriptLauncher.h"
#include "shell/Shortcuts.h"

std::optional<MenuItemStates> menuItemStates(DisplayStateValue displayState) {
    switch (displayState) {
    case DisplayStateValue::Preparing:
    case DisplayStateValue::Drawing:
    case DisplayStateValue::AboutOpen:
        return MenuItemStates{false, false, false, true};
    case DisplayStateValue::Idle:
        return MenuItemStates{true, true, true, true};
    case DisplayStateValue::SettingsOpen: // quitting now would drop the dialog's edits unasked
        return MenuItemStates{false, false, false, false};
    case DisplayStateValue::Starting:
        break;
    }
    return std::nullopt;
}

std::optional<bool> tickFromPresence(platform::SpecialFolder folder,
                                     const std::string& shortcutName, int32_t& setting) {
    switch (shortcutPresence(folder, shortcutName)) {
    case ShortcutPresence::Absent:
        setting = 0;
        return false;
    case ShortcutPresence::Present:
        setting = 1;
        return true;
    case ShortcutPresence::PresenceUnknown:
        break;
    }
    return std::nullopt;
}

bool toggleShortcutItem(bool tickedBefore, platform::SpecialFolder folder,
                        const std::string& shortcutName, int32_t& setting, bool showDeleteCode) {
    if (!tickedBefore) {
        setting = 1;
        if (createShortcut(folder, shortcutName)) {
            messages::showMessage("ショートカットを作成しました。");
            return true;
        }
        setting = 0;
        messages::showMessage("ショートカットの作成を失敗しました。");
        return false;
    }
    ShortcutDeleteResult result = deleteShortcut(folder, shortcutName);
    if (result == ShortcutDeleteResult::Deleted) {
        setting = 0;
        messages::showMessage("ショートカットを削除しました。");
        return false;
    }
    // The tick stays cleared; the next opening of the menu sets it from the file again.
    if (showDeleteCode)
        messages::showMessage(std::to_string(static_cast<int>(result)));
    messages::showMessage("ショートカットの削除を失敗しました。");
    return false;
}
