// What a search of a photo library found, kept between runs: for each folder its identity,
// its modification time when it was read, and what it held. A later search lists again
// only the folders whose modification time changed (adding, removing or renaming an entry
// changes its folder's), or that a folder watch named, and takes the rest from the index:
// a large library is searched again in a fraction of the time a full search takes.
#pragma once

#include "photos/LibraryScan.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct IndexedPicture {
    std::string name; // within its folder
    FileStamp stamp;
    bool operator==(const IndexedPicture&) const = default;
};

struct IndexedFolder {
    std::string path; // absolute, as reached from the root (the folder of a LibraryPicture::path)
    uint64_t device = 0, inode = 0;
    int64_t mtimeNs = 0; // the folder's own modification time when it was read
    // Read within the file system's time granularity of its modification time: a change
    // made in the same tick would not show in it, so it is read again next time.
    bool racy = false;
    // Holds links to pictures or links that lead nowhere: where they lead can change while
    // this folder's own time stays, so it is read again each time.
    bool linksOut = false;
    // Names of the entries to enter below (folders and links to folders), in the order the
    // search enters them; neither skipped nor excluded.
    std::vector<std::string> subfolders;
    std::vector<IndexedPicture> pictures; // importable regular files, by name order
    std::vector<std::string> notFiles;    // picture names that are not regular files
    std::vector<std::string> leftovers;   // "*.norvi.dat" regular files
    bool operator==(const IndexedFolder&) const = default;
};

struct LibraryIndex {
    std::vector<std::string> roots;
    std::string exclusions; // the EXCLUDE text the folders were filtered with
    std::size_t maxDepth = LibraryScanOptions{}.maxDepth; // the depth limit they were read with
    std::vector<IndexedFolder> folders;                   // in walk order
    std::string rotationCursor; // opaque to the search: kept and saved as given
    bool operator==(const LibraryIndex&) const = default;
};

// The index file of a library (its roots, in order):
// <cacheFolder>/libraries/<32 hex digits of SHA-256 of the roots>.index.
std::string libraryIndexPath(const std::string& cacheFolder, const std::vector<std::string>& roots);

// The index in the file; nullopt when the file is absent, unreadable, not a regular file,
// larger than any index of a real library, damaged (its checksum), of another version or
// of other roots. Exclusions that differ are no reason to refuse it: the rescan reads every
// folder then.
std::optional<LibraryIndex> loadLibraryIndex(const std::string& path,
                                             const std::vector<std::string>& roots);

// Writes the index whole or not at all, for the user alone (0600), in a folder made for
// the user alone; false when that fails.
bool saveLibraryIndex(const std::string& path, const LibraryIndex& index);

// The largest index file read.
inline constexpr std::size_t kMaxLibraryIndexBytes = 256u << 20;

struct LibraryRescan {
    LibraryScan scan;   // what scanLibrary would give for the tree as it is now
    LibraryIndex index; // the index of the tree as it is now, for saving and the next rescan
    std::size_t foldersRead = 0;   // folders listed again
    std::size_t foldersReused = 0; // folders taken from the previous index without listing them
};

// Searches like scanLibrary, but does not list a folder again when all of these hold: its
// (device, inode, modification time) equal the previous index's entry for the same path,
// that entry was not racy, and `dirtyFolders` (absolute paths, such as those a folder
// watch reported) does not name it. Its pictures, notFiles, leftovers and subfolders then
// come from the index. Its
// subfolders are still opened and checked, so that a change deeper down is found. With no
// previous index, or one of other roots, exclusions or depth limit, every folder is read.
// A stopped search (keepGoing, stopAfterPictures) gives an index of the folders it read
// whole, so the next rescan reads the rest.
LibraryRescan rescanLibrary(const std::vector<std::string>& roots,
                            const LibraryScanOptions& options, const std::string& exclusions,
                            const LibraryIndex* previous,
                            const std::set<std::string>& dirtyFolders = {});
