// What a photo library (an absolute or "~/" BMPFOLDER, searched at every depth) needs and
// what of it a show may use. Only its pictures count, never a ".dat" file; every name is
// an absolute path.
#pragma once

#include "photos/DerivedCache.h"
#include "photos/LibraryScan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LibraryPlanOptions {
    // The imports go on from after this picture (ImportRotation.h), at most `mostImports` of
    // them: a library larger than the cache takes the rest at later looks.
    std::string cursor;
    std::size_t mostImports = SIZE_MAX;
    // Receives the cache entries of the pictures whose photo is ready, in path order.
    std::vector<std::string>* ready = nullptr;
};

// planImports for the pictures the scan found; nothing in the library is written. A
// library's pictures are many more than the cache holds: its wantedEntries name only the
// entries there now (any other there has lost its original).
ImportPlan planLibraryImports(const LibraryScan& scan, const ImportTarget& target, int64_t nowNs,
                              int64_t settleNs, const LibraryPlanOptions& options = {});
