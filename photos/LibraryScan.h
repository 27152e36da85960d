// The pictures of a photo library: every folder under the roots, at any depth, hidden and
// junk folders skipped, each real folder once however many links lead to it.
#pragma once

#include "photos/DerivedPhotos.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct LibraryPicture {
    std::string path; // absolute, a regular file
    FileStamp stamp;
};

struct LibraryScanOptions {
    std::vector<std::string> excludePatterns;
    std::function<bool()> keepGoing;
    std::size_t maxDepth = 64;
};

struct LibraryScan {
    std::vector<LibraryPicture> pictures; // sorted by path
    std::vector<std::string> notFiles;
    std::vector<std::string> derivedLeftovers; // "*.norvi.dat" paths seen
    std::vector<std::string> missingRoots;
    std::size_t foldersSeen = 0;
    bool complete = true;
};

LibraryScan scanLibrary(const std::vector<std::string>& roots,
                        const LibraryScanOptions& options = {});

// Folders that NAS boxes, sync tools and desktops leave in photo libraries, and hidden ones.
bool isSkippedFolderName(const std::string& name);
