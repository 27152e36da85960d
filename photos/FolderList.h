// Listing a folder by wildcard, the way the photo folder and the folder of new photos are
// searched.
#pragma once

#include <string>
#include <vector>

// Appends to `list` the bare names of the entries of `folder` that match `pattern`
// ("*.dat"), letter case ignored, in the order the directory yields them. Entries of every
// kind count, sub-folders included; `list` is not cleared first. False when nothing
// matched, the folder cannot be read, or reading stopped with an error (names found until
// then stay in `list`).
bool listFolder(const std::string& folder, const std::string& pattern,
                std::vector<std::string>& list);
