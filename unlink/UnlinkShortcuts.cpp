#include "unlink/UnlinkShortcuts.h"

#include "platform/MessageBox.h"
#include "shell/Shortcuts.h"

namespace remover {

namespace {

struct FolderMessages {
    platform::SpecialFolder folder;
    const char* failed;
    const char* notFound;
    const char* deleted;
};

const FolderMessages kFolders[] = {
    {platform::SpecialFolder::Desktop, "デスクトップのショートカットの削除を失敗しました。",
     "デスクトップにショートカットはありません。", "デスクトップのショートカットを削除しました。"},
    {platform::SpecialFolder::Startup, "スタートアップのショートカットの削除を失敗しました。",
     "スタートアップにショートカットはありません。",
     "スタートアップのショートカットを削除しました。"},
};

const char* messageFor(const FolderMessages& folder, ShortcutDeleteResult result) {
    switch (result) {
    case ShortcutDeleteResult::NotFound:
        return folder.notFound;
    case ShortcutDeleteResult::Deleted:
        return folder.deleted;
    case ShortcutDeleteResult::FolderUnknown:
    case ShortcutDeleteResult::DeleteFailed:
        break;
    }
    return folder.failed;
}

} // namespace

std::vector<std::string> unlinkShortcuts() {
    std::vector<std::string> shown;
    for (const FolderMessages& folder : kFolders) {
        shown.emplace_back(messageFor(folder, deleteShortcut(folder.folder, kShortcutName)));
        messages::showMessage(shown.back());
    }
    return shown;
}

} // namespace remover
