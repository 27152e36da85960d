#include "photos/LibraryWalk.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

#include <dirent.h>

namespace {

FileStamp stampOf(const struct stat& info) {
    return FileStamp{static_cast<int64_t>(info.st_size),
                     static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                         info.st_mtim.tv_nsec};
}

int64_t nowNs() {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A folder changed less than this before it was read may have changed again within the
// same tick of its modification time (FAT counts in 2 s, others in a clock tick).
constexpr int64_t kRacyWindowNs = 2'000'000'000;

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

// A path without trailing slashes, so that every path below it has one '/' per level.
std::string trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The order of a folder's entries in the walk: a subfolder counts as its name followed by
// '/', as in the paths below it, so that pictures are met in the order of their paths
// ("b c.jpg" before "b/a.jpg", since ' ' sorts before '/').
bool entryBefore(std::string_view a, bool aFolder, std::string_view b, bool bFolder) {
    const std::size_t common = std::min(a.size(), b.size());
    const int order = a.substr(0, common).compare(b.substr(0, common));
    if (order != 0)
        return order < 0;
    const auto next = [common](std::string_view name, bool folder) {
        if (common < name.size())
            return static_cast<int>(static_cast<unsigned char>(name[common]));
        return folder ? static_cast<int>('/') : -1;
    };
    return next(a, aFolder) < next(b, bFolder);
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
    FolderId expected;      // what the parent's listing saw
    std::string path;       // as reported
    std::string below;      // path below the root, "" for the root
    std::size_t depth;
};

struct Subfolder {
    std::string name;
    bool throughLink;
    FolderId id;
};

// An entered folder's descriptor, listed through `dir` when it was read.
struct OpenFolder {
    int fd = -1;
    DIR* dir = nullptr;

    OpenFolder() = default;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder() { close(); }
    void close() {
        if (dir)
            ::closedir(dir); // closes fd too
        else if (fd >= 0)
            ::close(fd);
        dir = nullptr;
        fd = -1;
    }
};

class Scanner {
public:
    Scanner(const LibraryScanOptions& options, const LibraryIndex* reusable,
            const std::set<std::string>& dirtyFolders, LibraryScan& result,
            std::vector<IndexedFolder>* folders, LibraryWalkCounts& counts)
        : options_(options), result_(result), folders_(folders), counts_(counts) {
        if (reusable)
            for (const IndexedFolder& folder : reusable->folders)
                reusable_.emplace(folder.path, &folder);
        for (const std::string& path : dirtyFolders)
            dirty_.insert(trimmed(path));
    }

    void enter(const FolderToEnter& folder);
    bool stopped() const { return stopped_; }

private:
    // Opens the folder without blocking and checks that it is the folder the listing saw
    // and one not entered before; -1 otherwise.
    int open(const FolderToEnter& folder, struct stat& info);
    const IndexedFolder* unchanged(const std::string& path, const struct stat& info) const;
    void read(DIR* dir, const FolderToEnter& folder, IndexedFolder& listing,
              std::vector<Subfolder>& subfolders);
    void reuse(int fd, const IndexedFolder& known, const FolderToEnter& folder,
               IndexedFolder& listing, std::vector<Subfolder>& subfolders);
    void walk(OpenFolder& open, const FolderToEnter& folder, const IndexedFolder& listing,
              const std::vector<Subfolder>& subfolders);
    void enterSubfolder(int fd, const FolderToEnter& folder, const Subfolder& sub);

    const LibraryScanOptions& options_;
    LibraryScan& result_;
    std::vector<IndexedFolder>* folders_;
    LibraryWalkCounts& counts_;
    std::unordered_map<std::string_view, const IndexedFolder*> reusable_;
    std::set<std::string> dirty_;
    std::set<FolderId> entered_;
    bool stopped_ = false;
};

int Scanner::open(const FolderToEnter& folder, struct stat& info) {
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
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    const FolderId id{info.st_dev, info.st_ino};
    // Changed since it was listed (renamed, replaced by a link): not the folder meant.
    if (id != folder.expected || !entered_.insert(id).second) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The earlier index's entry for the folder, when the folder is the same and unchanged.
const IndexedFolder* Scanner::unchanged(const std::string& path, const struct stat& info) const {
    const auto found = reusable_.find(path);
    if (found == reusable_.end())
        return nullptr;
    const IndexedFolder& known = *found->second;
    const bool same = known.device == static_cast<uint64_t>(info.st_dev) &&
                      known.inode == static_cast<uint64_t>(info.st_ino) &&
                      known.mtimeNs == stampOf(info).mtimeNs;
    return same && !known.racy && !known.linksOut && !dirty_.count(path) ? &known : nullptr;
}

void Scanner::read(DIR* dir, const FolderToEnter& folder, IndexedFolder& listing,
                   std::vector<Subfolder>& subfolders) {
    ++counts_.foldersRead;
    // The clock before the listing: a change after it shows in a later modification time,
    // unless it falls within the same tick as the time the folder has now.
    listing.racy = listing.mtimeNs > nowNs() - kRacyWindowNs;
    const int fd = ::dirfd(dir);
    const bool mayEnterMore = folder.depth < options_.maxDepth;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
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
                listing.notFiles.push_back(std::move(name));
            continue;
        }
        struct stat info;
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since it was listed
        const bool isLink = S_ISLNK(info.st_mode);
        if (isLink && ::fstatat(fd, name.c_str(), &info, 0) != 0) {
            // A dangling link, or one that loops: it may lead somewhere another time.
            listing.linksOut = true;
            if (picture)
                listing.notFiles.push_back(std::move(name));
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (mayEnterMore && !isSkippedFolderName(name) &&
                !isExcludedFolder(options_.excludePatterns, name, joined(folder.below, name)))
                subfolders.push_back({std::move(name), isLink, {info.st_dev, info.st_ino}});
            continue;
        }
        if (picture) {
            listing.linksOut = listing.linksOut || isLink;
            if (S_ISREG(info.st_mode))
                listing.pictures.push_back({std::move(name), stampOf(info)});
            else
                listing.notFiles.push_back(std::move(name));
        } else if (leftover && !isLink && S_ISREG(info.st_mode)) {
            listing.leftovers.push_back(std::move(name));
        }
    }
    std::sort(listing.pictures.begin(), listing.pictures.end(),
              [](const IndexedPicture& a, const IndexedPicture& b) { return a.name < b.name; });
    std::sort(listing.notFiles.begin(), listing.notFiles.end());
    std::sort(listing.leftovers.begin(), listing.leftovers.end());
    // Walk order, so that a folder reached by two paths is always entered under the same.
    std::sort(subfolders.begin(), subfolders.end(), [](const Subfolder& a, const Subfolder& b) {
        return entryBefore(a.name, true, b.name, true);
    });
    listing.subfolders.reserve(subfolders.size());
    for (const Subfolder& sub : subfolders)
        listing.subfolders.push_back(sub.name);
}

void Scanner::reuse(int fd, const IndexedFolder& known, const FolderToEnter& folder,
                    IndexedFolder& listing, std::vector<Subfolder>& subfolders) {
    ++counts_.foldersReused;
    listing.pictures = known.pictures;
    listing.notFiles = known.notFiles;
    listing.leftovers = known.leftovers;
    listing.subfolders = known.subfolders;
    if (folder.depth >= options_.maxDepth)
        return;
    // What each entry is now, as a listing would have found it: a link may lead elsewhere,
    // and the folder it leads to is checked when it is opened.
    for (const std::string& name : known.subfolders) {
        // One entry of this folder, whoever made the index.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            continue;
        struct stat info;
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool isLink = S_ISLNK(info.st_mode);
        if ((isLink && ::fstatat(fd, name.c_str(), &info, 0) != 0) || !S_ISDIR(info.st_mode))
            continue;
        subfolders.push_back({name, isLink, {info.st_dev, info.st_ino}});
    }
}

void Scanner::enterSubfolder(int fd, const FolderToEnter& folder, const Subfolder& sub) {
    const bool keepOpen = folder.depth < kOpenLevels;
    FolderToEnter child;
    child.anchorFd = keepOpen ? fd : folder.anchorFd;
    child.fromAnchor = keepOpen ? sub.name : joined(folder.fromAnchor, sub.name);
    // Opening through the anchor passes this folder's own path again, whose links are
    // followed as they were before; the check of the child's identity makes that safe.
    child.throughLink = sub.throughLink;
    child.expected = sub.id;
    child.path = joined(folder.path, sub.name);
    child.below = joined(folder.below, sub.name);
    child.depth = folder.depth + 1;
    enter(child);
}

// Reports the folder's pictures and enters its subfolders, in path order, until the search
// is stopped; then what the folder holds besides, as far as the search got.
void Scanner::walk(OpenFolder& open, const FolderToEnter& folder, const IndexedFolder& listing,
                   const std::vector<Subfolder>& subfolders) {
    if (folder.depth >= kOpenLevels)
        open.close();
    std::string_view stopAt;
    bool stopAtFolder = false;
    std::size_t p = 0, s = 0;
    while (!stopped_ && (p < listing.pictures.size() || s < subfolders.size())) {
        if (s < subfolders.size() &&
            (p == listing.pictures.size() ||
             entryBefore(subfolders[s].name, true, listing.pictures[p].name, false))) {
            const Subfolder& sub = subfolders[s++];
            enterSubfolder(open.fd, folder, sub);
            stopAt = sub.name;
            stopAtFolder = true;
            continue;
        }
        const IndexedPicture& picture = listing.pictures[p++];
        result_.pictures.push_back({joined(folder.path, picture.name), picture.stamp});
        stopped_ = result_.pictures.size() >= options_.stopAfterPictures;
        stopAt = picture.name;
        stopAtFolder = false;
    }
    const auto reached = [&](const std::string& name) {
        return !stopped_ || entryBefore(name, false, stopAt, stopAtFolder);
    };
    for (const std::string& name : listing.notFiles)
        if (reached(name))
            result_.notFiles.push_back(joined(folder.path, name));
    for (const std::string& name : listing.leftovers)
        if (reached(name))
            result_.derivedLeftovers.push_back(joined(folder.path, name));
}

void Scanner::enter(const FolderToEnter& folder) {
    if (stopped_)
        return;
    if ((options_.keepGoing && !options_.keepGoing()) ||
        result_.pictures.size() >= options_.stopAfterPictures) {
        stopped_ = true;
        return;
    }
    struct stat info;
    OpenFolder open;
    open.fd = this->open(folder, info);
    if (open.fd < 0)
        return;
    IndexedFolder listing;
    listing.path = folder.path;
    listing.device = static_cast<uint64_t>(info.st_dev);
    listing.inode = static_cast<uint64_t>(info.st_ino);
    listing.mtimeNs = stampOf(info).mtimeNs;
    std::vector<Subfolder> subfolders;
    if (const IndexedFolder* known = unchanged(folder.path, info)) {
        reuse(open.fd, *known, folder, listing, subfolders);
    } else {
        open.dir = ::fdopendir(open.fd);
        if (!open.dir)
            return;
        read(open.dir, folder, listing, subfolders);
    }
    ++result_.foldersSeen;

    // Noted before the folders below, in walk order, and filled once they are done.
    const std::size_t slot = folders_ ? folders_->size() : 0;
    if (folders_)
        folders_->emplace_back();
    walk(open, folder, listing, subfolders);
    if (folders_)
        (*folders_)[slot] = std::move(listing);
}

} // namespace

LibraryScan walkLibrary(const std::vector<std::string>& roots, const LibraryScanOptions& options,
                        const LibraryIndex* reusable, const std::set<std::string>& dirtyFolders,
                        std::vector<IndexedFolder>* folders, LibraryWalkCounts& counts) {
    LibraryScan result;
    Scanner scanner(options, reusable, dirtyFolders, result, folders, counts);
    for (const std::string& given : roots) {
        const std::string root = trimmed(given);
        struct stat info;
        if (root.empty() || ::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            result.missingRoots.push_back(given);
            continue;
        }
        FolderToEnter folder;
        folder.anchorFd = AT_FDCWD;
        folder.fromAnchor = root;
        folder.throughLink = true; // the root itself may be a link to the library
        folder.expected = {info.st_dev, info.st_ino};
        folder.path = root;
        folder.below = "";
        folder.depth = 0;
        scanner.enter(folder);
        if (scanner.stopped())
            break;
    }
    result.complete = !scanner.stopped();
    // The walk meets each root's pictures in path order already: only roots given out of
    // order, or one inside another, leave anything to sort.
    const auto byPath = [](const LibraryPicture& a, const LibraryPicture& b) {
        return a.path < b.path;
    };
    if (!std::is_sorted(result.pictures.begin(), result.pictures.end(), byPath))
        std::sort(result.pictures.begin(), result.pictures.end(), byPath);
    std::sort(result.notFiles.begin(), result.notFiles.end());
    std::sort(result.derivedLeftovers.begin(), result.derivedLeftovers.end());
    return result;
}
