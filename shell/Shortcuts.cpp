#include "shell/Shortcuts.h"

#include "platform/Files.h"
#include "shell/ShortcutEntry.h"

#include <cerrno>
#include <sys/stat.h>

std::string specialFolderPath(platform::SpecialFolder folder) {
    return platform::current().specialFolderPath(folder);
}

namespace {

// A shortcut the script writes is well under a kilobyte; this leaves room for long paths.
constexpr std::size_t kMaxShortcutBytes = 64 * 1024;

// Only a name of a file directly in the folder can be a shortcut: an empty name, "." or
// ".." or a path would reach the folder itself or files outside it.
bool isFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

enum class Slot { Empty, Own, Other };

bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// What lies at `path`. Read without following a link and without blocking on a pipe or a
// device, so that looking can neither hang nor be led to another file. `seen` gets what was
// looked at, so that a deletion can make sure it is still the same file.
Slot look(const std::string& path, const std::string& programPath, struct stat* seen) {
    if (::lstat(path.c_str(), seen) != 0)
        return errno == ENOENT ? Slot::Empty : Slot::Other;
    if (!S_ISREG(seen->st_mode))
        return Slot::Other;
    platform::BoundedRead read =
        platform::readRegularFile(path, kMaxShortcutBytes, platform::FinalLink::Refuse);
    if (!read || !startsProgram(read.bytes, programPath))
        return Slot::Other;
    struct stat after;
    return ::lstat(path.c_str(), &after) == 0 && sameEntry(*seen, after) ? Slot::Own : Slot::Other;
}

} // namespace

ShortcutDeleteResult deleteShortcut(platform::SpecialFolder folder, const std::string& name,
                                    const std::string& programPath) {
    std::string folderPath = specialFolderPath(folder);
    if (folderPath.empty())
        return ShortcutDeleteResult::FolderUnknown;
    if (!isFileName(name))
        return ShortcutDeleteResult::NotFound;
    const std::string path = folderPath + "/" + name;
    struct stat seen;
    switch (look(path, programPath, &seen)) {
    case Slot::Empty:
        return ShortcutDeleteResult::NotFound;
    case Slot::Other:
        return ShortcutDeleteResult::NotNorvis;
    case Slot::Own:
        break;
    }
    // Put there since it was read: the newcomer is not known to be Norvi's.
    struct stat now;
    if (::lstat(path.c_str(), &now) != 0 || !sameEntry(seen, now))
        return ShortcutDeleteResult::NotNorvis;
    return platform::removeFile(path) ? ShortcutDeleteResult::Deleted
                                      : ShortcutDeleteResult::DeleteFailed;
}

ShortcutPresence shortcutPresence(platform::SpecialFolder folder, const std::string& shortcutName,
                                  const std::string& programPath) {
    std::string folderPath = specialFolderPath(folder);
    if (folderPath.empty())
        return ShortcutPresence::PresenceUnknown;
    if (!isFileName(shortcutName))
        return ShortcutPresence::Absent;
    struct stat seen;
    switch (look(folderPath + "/" + shortcutName, programPath, &seen)) {
    case Slot::Empty:
        return ShortcutPresence::Absent;
    case Slot::Own:
        return ShortcutPresence::Present;
    case Slot::Other:
        break;
    }
    return ShortcutPresence::Foreign;
}
