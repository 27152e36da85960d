#include "photos/ImportRotation.h"

#include <algorithm>

std::vector<std::string> rotateFromCursor(std::vector<std::string> paths,
                                          const std::string& cursor) {
    // std::string compares through char_traits<char>, which orders bytes as unsigned: the
    // same order as memcmp and the library scan.
    std::sort(paths.begin(), paths.end());
    const auto next = std::upper_bound(paths.begin(), paths.end(), cursor);
    std::rotate(paths.begin(), next, paths.end());
    return paths;
}
