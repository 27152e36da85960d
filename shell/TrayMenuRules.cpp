#include "shell/TrayMenuRules.h"

#include "platform/MessageBox.h"
#include "shell/ScriptLauncher.h"
#include "shell/Shortcuts.h"

namespace {

std::string shortcutPath(platform::SpecialFolder folder, const std::string& name) {
    return specialFolderPath(folder) + "/" + name;
}

} // namespace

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
    switch (shortcutPresence(folder, shortcutName, runningProgramPath())) {
    case ShortcutPresence::Absent:
    case ShortcutPresence::Foreign:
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

bool reportShortcutCreation(ShortcutCreateResult result, platform::SpecialFolder folder,
                            const std::string& shortcutName) {
    switch (result) {
    case ShortcutCreateResult::Made:
        messages::showMessage("ショートカットを作成しました。");
        return true;
    case ShortcutCreateResult::NameTaken:
        messages::showMessage("ショートカットの作成を失敗しました。\n"
                              "同じ名前のファイルがノルビの作ったショートカットと確認できない"
                              "ため、置き換えませんでした：\n" +
                              shortcutPath(folder, shortcutName));
        return false;
    case ShortcutCreateResult::Failed:
        break;
    }
    messages::showMessage("ショートカットの作成を失敗しました。");
    return false;
}

void toggleShortcutItem(bool tickedBefore, const ShortcutItem& item,
                        const std::string& shortcutName) {
    item.setTick(false);
    if (!tickedBefore) {
        createShortcut(item.folder, shortcutName, [item, shortcutName](ShortcutCreateResult r) {
            const bool made = r == ShortcutCreateResult::Made;
            *item.setting = made ? 1 : 0;
            item.setTick(made);
            reportShortcutCreation(r, item.folder, shortcutName);
        });
        return;
    }
    ShortcutDeleteResult result = deleteShortcut(item.folder, shortcutName, runningProgramPath());
    if (result == ShortcutDeleteResult::Deleted) {
        *item.setting = 0;
        messages::showMessage("ショートカットを削除しました。");
        return;
    }
    // The tick stays cleared; the next opening of the menu sets it from the file again.
    if (item.showDeleteCode)
        messages::showMessage(std::to_string(static_cast<int>(result)));
    if (result == ShortcutDeleteResult::NotNorvis)
        messages::showMessage("ショートカットの削除を失敗しました。\n"
                              "ノルビの作ったショートカットと確認できないため、"
                              "削除しませんでした：\n" +
                              shortcutPath(item.folder, shortcutName));
    else
        messages::showMessage("ショートカットの削除を失敗しました。");
}
