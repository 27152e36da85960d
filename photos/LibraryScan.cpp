#include "photos/LibraryScan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fnmatch.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <dirent.h>

namespace {

// Folders that photo-library users of NAS boxes, sync tools and desktops ask picture
// frames and slideshows to leave out, because they hold thumbnails, deleted files,
// snapshots or system data rather than the user's photos. Compared without letter case
// (Windows and NAS shares do not keep it reliably).
//   Synology DSM:  @eaDir (thumbnails beside every photo), #recycle, #snapshot, @tmp,
//                  @sharebin
//   QNAP QTS:      @Recycle, @Recently-Snapshot, @__thumb / .@__thumb, @Transcode
//   Windows:       $RECYCLE.BIN, RECYCLER, System Volume Information
//   macOS shares:  __MACOSX (unpacked archives), Network Trash Folder, Temporary Items
//   Linux:         lost+found
// Every hidden folder is skipped as well, among them .Trash-<uid> and .thumbnails
// (desktops), .stfolder and .stversions (Syncthing), .sync (Resilio), .dtrash (digiKam),
// .git, .@__thumb and .@__qini (QNAP), .AppleDouble, .Spotlight-V100 and .fseventsd.
constexpr std::string_view kSkippedFolders[] = {
    "@eadir",
    "#recycle",
    "#snapshot",
    "@tmp",
    "@sharebin",
    "@recycle",
    "@recently-snapshot",
    "@__thumb",
    "@transcode",
    "$recycle.bin",
    "recycler",
    "system volume information",
    "__macosx",
    "network trash folder",
    "temporary items",
    "lost+found",
};

std::string lowered(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

FileStamp stampOf(const struct stat& info) {
    return FileStamp{static_cast<int64_t>(info.st_size),
                     static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                         info.st_mtim.tv_nsec};
}

// Appended in place: GCC 12 at -O3 warns falsely on folder + '/' + name.
std::string joined(const std::string& folder, const std::string& name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// A root without trailing slashes, so that every path below it has one '/' per level.
std::string trimmedRoot(std::string root) {
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

using FolderId = std::pair<dev_t, ino_t>;

// Folders nearer the root than this keep their descriptor open while their subfolders are
// searched, so that each is opened relative to its parent; deeper ones are opened relative
// to the deepest folder still open. Descriptors in use stay below this bound at any depth.
constexpr std::size_t kOpenLevels = 16;

// A folder to enter: how to open it (relative to an open ancestor) and what it must be.
struct FolderToEnter {
    int anchorFd;           // an open ancestor, or AT_FDCWD for a root
    std::string fromAnchor; // the folder's path relative to the anchor
    bool throughLink;       // reached through a symbolic link, which is then followed
    bool expectKnown;       // `expected` holds what the parent's listing saw
    FolderId expected;
    std::string path;  // as reported
    std::string below; // path below the root, "" for the root
    std::size_t depth;
};

struct Subfolder {
    std::string name;
    bool throughLink;
    FolderId id;
};

class Scanner {
public:
    Scanner(const LibraryScanOptions& options, LibraryScan& result)
        : options_(options), result_(result) {}

    void enter(const FolderToEnter& folder);
    bool stopped() const { return stopped_; }

private:
    // Opens the folder without blocking and checks that it is the folder the listing saw
    // and one not entered before; -1 otherwise.
    int open(const FolderToEnter& folder);
    void list(DIR* dir, const FolderToEnter& folder, std::vector<Subfolder>& subfolders);
    void seeFile(const std::string& path, const struct stat& info);

    const LibraryScanOptions& options_;
    LibraryScan& result_;
    std::set<FolderId> entered_;
    bool stopped_ = false;
};

int Scanner::open(const FolderToEnter& folder) {
    // O_NONBLOCK: a FIFO put in the folder's place between listing and opening would
    // otherwise hold the scan; O_DIRECTORY refuses anything else without opening it.
    int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;
    if (!folder.throughLink)
        flags |= O_NOFOLLOW;
    const int fd = ::openat(folder.anchorFd, folder.fromAnchor.c_str(), flags);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM)
            ++result_.foldersUnreadable;
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    const FolderId id{info.st_dev, info.st_ino};
    // Changed since it was listed (renamed, replaced by a link): not the folder meant.
    if ((folder.expectKnown && id != folder.expected) || !entered_.insert(id).second) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A picture name: listed when it leads to a regular file, only named otherwise.
void Scanner::seeFile(const std::string& path, const struct stat& info) {
    if (S_ISREG(info.st_mode))
        result_.pictures.push_back({path, stampOf(info)});
    else
        result_.notFiles.push_back(path);
}

void Scanner::list(DIR* dir, const FolderToEnter& folder, std::vector<Subfolder>& subfolders) {
    const int fd = ::dirfd(dir);
    const bool mayEnterMore = folder.depth < options_.maxDepth;
    while (struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Hidden files and folders, "." and ".." among them.
        if (name.empty() || name[0] == '.')
            continue;
        const unsigned char type = entry->d_type;
        const bool picture = isImportableName(name);
        const bool leftover = isDerivedName(name);
        if (type == DT_REG && !picture && !leftover)
            continue; // most of what is not a picture costs no stat
        if (type == DT_DIR && !mayEnterMore)
            continue;
        if (type != DT_DIR && type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) {
            // A pipe, device or socket: only named, never looked into.
            if (picture)
                result_.notFiles.push_back(joined(folder.path, name));
            continue;
        }
        struct stat info;
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since it was listed
        const bool isLink = S_ISLNK(info.st_mode);
        if (isLink && ::fstatat(fd, name.c_str(), &info, 0) != 0) {
            if (picture) // a dangling link, or one that loops
                result_.notFiles.push_back(joined(folder.path, name));
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (mayEnterMore && !isSkippedFolderName(name) &&
                !isExcludedFolder(options_.excludePatterns, name, joined(folder.below, name)))
                subfolders.push_back({name, isLink, {info.st_dev, info.st_ino}});
            continue;
        }
        if (picture)
            seeFile(joined(folder.path, name), info);
        else if (leftover && !isLink && S_ISREG(info.st_mode))
            result_.derivedLeftovers.push_back(joined(folder.path, name));
    }
}

void Scanner::enter(const FolderToEnter& folder) {
    if (stopped_)
        return;
    if (options_.keepGoing && !options_.keepGoing()) {
        stopped_ = true;
        return;
    }
    const int fd = open(folder);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    ++result_.foldersSeen;
    std::vector<Subfolder> subfolders;
    list(dir, folder, subfolders);
    // Name order, so that a folder reached by two paths is always listed under the same.
    std::sort(subfolders.begin(), subfolders.end(),
              [](const Subfolder& a, const Subfolder& b) { return a.name < b.name; });

    const bool keepOpen = folder.depth < kOpenLevels;
    if (!keepOpen) {
        ::closedir(dir);
        dir = nullptr;
    }
    for (const Subfolder& sub : subfolders) {
        FolderToEnter child;
        child.anchorFd = keepOpen ? fd : folder.anchorFd;
        child.fromAnchor = keepOpen ? sub.name : joined(folder.fromAnchor, sub.name);
        // Opening through the anchor passes this folder's own path again, whose links are
        // followed as they were before; the check of the child's identity makes that safe.
        child.throughLink = sub.throughLink;
        child.expectKnown = true;
        child.expected = sub.id;
        child.path = joined(folder.path, sub.name);
        child.below = joined(folder.below, sub.name);
        child.depth = folder.depth + 1;
        enter(child);
        if (stopped_)
            break;
    }
    if (dir)
        ::closedir(dir);
}

} // namespace

std::vector<std::string> exclusionPatterns(const std::string& list) {
    std::vector<std::string> patterns;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::size_t first = start;
        std::size_t last = end;
        while (first < last && (list[first] == ' ' || list[first] == '\t'))
            ++first;
        while (last > first && (list[last - 1] == ' ' || list[last - 1] == '\t'))
            --last;
        if (last > first)
            patterns.push_back(list.substr(first, last - first));
        start = end + 1;
    }
    return patterns;
}

LibraryScanOptions scanExcluding(const std::string& exclusionList) {
    LibraryScanOptions options;
    options.excludePatterns = exclusionPatterns(exclusionList);
    return options;
}

bool isSkippedFolderName(const std::string& name) {
    if (name.empty() || name[0] == '.')
        return true;
    const std::string lower = lowered(name);
    return std::find(std::begin(kSkippedFolders), std::end(kSkippedFolders), lower) !=
           std::end(kSkippedFolders);
}

bool isExcludedFolder(const std::vector<std::string>& patterns, const std::string& name,
                      const std::string& below) {
    for (const std::string& pattern : patterns) {
        if (pattern.empty())
            continue;
        if (pattern.find('/') == std::string::npos) {
            if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
                return true;
            continue;
        }
        std::string anchored = pattern;
        while (!anchored.empty() && anchored.front() == '/')
            anchored.erase(0, 1);
        while (!anchored.empty() && anchored.back() == '/')
            anchored.pop_back();
        if (!anchored.empty() && ::fnmatch(anchored.c_str(), below.c_str(), FNM_PATHNAME) == 0)
            return true;
    }
    return false;
}

LibraryScan scanLibrary(const std::vector<std::string>& roots, const LibraryScanOptions& options) {
    LibraryScan result;
    Scanner scanner(options, result);
    for (const std::string& given : roots) {
        const std::string root = trimmedRoot(given);
        struct stat info;
        if (root.empty() || ::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            result.missingRoots.push_back(given);
            continue;
        }
        FolderToEnter folder;
        folder.anchorFd = AT_FDCWD;
        folder.fromAnchor = root;
        folder.throughLink = true; // the root itself may be a link to the library
        folder.expectKnown = true;
        folder.expected = {info.st_dev, info.st_ino};
        folder.path = root;
        folder.below = "";
        folder.depth = 0;
        scanner.enter(folder);
        if (scanner.stopped())
            break;
    }
    result.complete = !scanner.stopped();
    std::sort(result.pictures.begin(), result.pictures.end(),
              [](const LibraryPicture& a, const LibraryPicture& b) { return a.path < b.path; });
    std::sort(result.notFiles.begin(), result.notFiles.end());
    std::sort(result.derivedLeftovers.begin(), result.derivedLeftovers.end());
    return result;
}
