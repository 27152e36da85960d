// What a photo library (an absolute or "~/" BMPFOLDER, searched at every depth) needs and
// what of it a show may use. Only its pictures count, never a ".dat" file; every name is
// an absolute path.
#pragma once

#include "photos/DerivedCache.h"
#include "photos/LibraryScan.h"

#include <string>
#include <vector>

// planImports for the pictures the scan found; nothing in the library is written.
ImportPlan planLibraryImports(const LibraryScan& scan, const ImportTarget& target, int64_t nowNs,
                              int64_t settleNs);

// Appends the cache entries of the scan's pictures whose photo is whole, in the scan's
// (path) order. False when none is.
bool listLibraryPhotos(const LibraryScan& scan, const std::string& cacheFolder,
                       const DerivedForm& form, std::vector<std::string>& list);
