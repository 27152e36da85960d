// The search of a photo library: every picture below the library's folders, at every
// depth, without writing anything, opening anything but folders, or waiting on anything.
// Folders are opened relative to their parent's descriptor and never through a link
// unless the entry was a link that leads to a folder; each real folder (device, inode) is
// entered once, so links that loop or repeat cannot hang the search or list a photo twice.
#pragma once

#include "photos/DerivedPhotos.h" // FileStamp, isImportableName

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct LibraryPicture {
    std::string path; // absolute, as reached from the root (through followed links); bytes
    FileStamp stamp;  // size and modification time of the regular file it names
};

struct LibraryScanOptions {
    // The user's own: fnmatch patterns matched against folder names (and, when they contain
    // '/', against the folder's path below the root, a leading '/' ignored).
    std::vector<std::string> excludePatterns;
    // Asked before each folder is entered; false stops the scan (complete = false).
    std::function<bool()> keepGoing;
    std::size_t maxDepth = 64; // folders deeper than this (the root is 0) are not entered
    // The search stops once this many pictures are found (complete = false). Each folder's
    // entries are taken in path order, so these are the library's first pictures by path:
    // a quick first look at a library never searched before.
    std::size_t stopAfterPictures = SIZE_MAX;
};

struct LibraryScan {
    // Importable regular files, sorted by path bytewise: a stable order the catalogue can
    // shuffle or keep.
    std::vector<LibraryPicture> pictures;
    // Paths with a picture name that are not regular files (pipe, device, dangling link):
    // never opened, for the import log.
    std::vector<std::string> notFiles;
    // "*.norvi.dat" regular files seen (the previous version wrote them beside pictures;
    // the caller removes those that carry Norvi's mark).
    std::vector<std::string> derivedLeftovers;
    std::vector<std::string> missingRoots; // roots that do not exist or are not folders
    std::size_t foldersSeen = 0;           // folders entered and read
    std::size_t foldersUnreadable = 0;     // folders that could not be opened (permission)
    bool complete = true;
};

// Searches every root at every depth.
// The user's own exclusions as the setting EXCLUDE holds them: patterns separated by ";",
// blanks around each one dropped, empty ones ignored.
std::vector<std::string> exclusionPatterns(const std::string& list);
// The options of a scan that leaves out what `exclusionList` (EXCLUDE's form) names.
LibraryScanOptions scanExcluding(const std::string& exclusionList);

LibraryScan scanLibrary(const std::vector<std::string>& roots,
                        const LibraryScanOptions& options = {});

// Folder names that are never entered: hidden ones (starting with '.'), and those NAS
// boxes, sync tools and desktops leave in photo libraries.
bool isSkippedFolderName(const std::string& name);

// Whether one of the user's patterns excludes the folder `name` whose path below the root
// is `below` ("2023/raw" for the folder raw in the root's folder 2023).
bool isExcludedFolder(const std::vector<std::string>& patterns, const std::string& name,
                      const std::string& below);
