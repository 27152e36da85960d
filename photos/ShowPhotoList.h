// The photos of the program's photo folder a show may use, in the order the folder lists
// them: its ".dat" photos by their names, and each picture whose photo is ready in the
// cache by that entry's absolute path.
#pragma once

#include "photos/DerivedCache.h"

#include <string>
#include <vector>

// Appends to `list`. Marked ".norvi.dat" files the earlier way left beside pictures are
// not photos of their own; pictures need `cacheFolder` (empty: only the ".dat" photos).
// False when nothing was found or the folder cannot be read.
bool listShowPhotos(const std::string& folder, const std::string& cacheFolder,
                    const DerivedForm& form, std::vector<std::string>& list);
