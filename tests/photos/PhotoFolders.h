// Helpers for the photo tests: a private temporary folder and raw file access.
#pragma once

#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace phototest {

using testsupport::TempFolder;

using testsupport::writeBytes;

using testsupport::readBytes;

// Distinct contents of `size` bytes for each photo number.
inline std::string photoBytes(int number, size_t size = 64) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((number * 37 + static_cast<int>(i) * 11) & 0xFF);
    return bytes;
}

// The same bytes with the four bytes of the image width complemented.
inline std::string scrambled(std::string bytes) {
    for (size_t i = 18; i < 22 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(~bytes[i]);
    return bytes;
}

inline std::vector<std::string> sortedNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace phototest
