#include "shell/Shortcuts.h"

#include "platform/Files.h"

std::string specialFolderPath(platform::SpecialFolder folder) {
    return platform::current().specialFolderPath(folder);
}

// Anything under the shortcut's name counts as the shortcut, a dangling link included:
// the name is taken either way, and what cannot be deleted is reported as such.
namespace {

// Only a name of a file directly in the folder can be a shortcut: an empty name, "." or
// ".." or a path would reach the folder itself or files outside it.
bool isFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

ShortcutDeleteResult deleteShortcut(platform::SpecialFolder folder, const std::string& name) {
    std::string folderPath = specialFolderPath(folder);
    if (folderPath.empty())
        return ShortcutDeleteResult::FolderUnknown;
    if (!isFileName(name))
        return ShortcutDeleteResult::NotFound;
    std::string path = folderPath + "/" + name;
    if (!platform::fileExists(path))
        return ShortcutDeleteResult::NotFound;
    return platform::removeFile(path) ? ShortcutDeleteResult::Deleted
                                      : ShortcutDeleteResult::DeleteFailed;
}

ShortcutPresence shortcutPresence(platform::SpecialFolder folder, const std::string& shortcutName) {
    std::string folderPath = specialFolderPath(folder);
    if (folderPath.empty())
        return ShortcutPresence::PresenceUnknown;
    if (!isFileName(shortcutName))
        return ShortcutPresence::Absent;
    return platform::fileExists(folderPath + "/" + shortcutName) ? ShortcutPresence::Present
                                                                 : ShortcutPresence::Absent;
}
