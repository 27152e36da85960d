#include "unlink/UnlinkShortcuts.h"

#include "platform/MessageBox.h"
#include "shell/ScriptLauncher.h"
#include "shell/Shortcuts.h"

namespace remover {

namespace {

struct FolderMessages {
    platform::SpecialFolder folder;
    const char* failed;
    const char* notFound;
    const char* deleted;
    const char* notNorvis; // followed by the path of what was left
};

const FolderMessages kFolders[] = {
    {platform::SpecialFolder::Desktop, "デスクトップのショートカットの削除を失敗しました。",
     "デスクトップにショートカットはありません。", "デスクトップのショートカットを削除しました。",
     "デスクトップのショートカットの名前のファイルは、ノルビの作ったショートカットと確認できない"
     "ため、削除しませんでした：\n"},
    {platform::SpecialFolder::Startup, "スタートアップのショートカットの削除を失敗しました。",
     "スタートアップにショートカットはありません。",
     "スタートアップのショートカットを削除しました。",
     "スタートアップのショートカットの名前のファイルは、ノルビの作ったショートカットと確認できない"
     "ため、削除しませんでした：\n"},
};

std::string messageFor(const FolderMessages& folder, ShortcutDeleteResult result) {
    switch (result) {
    case ShortcutDeleteResult::NotFound:
        return folder.notFound;
    case ShortcutDeleteResult::Deleted:
        return folder.deleted;
    case ShortcutDeleteResult::NotNorvis:
        return folder.notNorvis + specialFolderPath(folder.folder) + "/" + kShortcutName;
    case ShortcutDeleteResult::FolderUnknown:
    case ShortcutDeleteResult::DeleteFailed:
        break;
    }
    return folder.failed;
}

} // namespace

std::vector<std::string> unlinkShortcuts() {
    // The shortcuts start the norvi beside this program.
    const std::string program = inProgramFolder(kProgramFile);
    std::vector<std::string> shown;
    for (const FolderMessages& folder : kFolders) {
        shown.push_back(messageFor(folder, deleteShortcut(folder.folder, kShortcutName, program)));
        messages::showMessage(shown.back());
    }
    return shown;
}

} // namespace remover
