// The walk through a photo library that both scanLibrary and rescanLibrary use. It lists
// each folder, or takes the folder's entries from an earlier index when the folder has not
// changed. It can also note what it listed, for the next index.
#pragma once

#include "photos/LibraryIndex.h"

#include <set>
#include <string>
#include <vector>

struct LibraryWalkCounts {
    std::size_t foldersRead = 0;
    std::size_t foldersReused = 0;
};

// `reusable`: an index of the same roots, exclusions and depth limit whose unchanged
// folders need not be listed again, or null to list every folder. `folders`: where to note
// each folder entered, in walk order, or null when no index is wanted.
LibraryScan walkLibrary(const std::vector<std::string>& roots, const LibraryScanOptions& options,
                        const LibraryIndex* reusable, const std::set<std::string>& dirtyFolders,
                        std::vector<IndexedFolder>* folders, LibraryWalkCounts& counts);
