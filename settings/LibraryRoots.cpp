#include "settings/LibraryRoots.h"

#include "settings/LoadSettings.h"

#include <algorithm>

namespace {

constexpr const char* kBlanks = " \t";

// The folder without trailing slashes, so that "/a/" and "/a" are one folder; "/" stays.
std::string withoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

std::vector<std::string> listParts(const std::string& list) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= list.size()) {
        std::size_t end = list.find(';', from);
        if (end == std::string::npos)
            end = list.size();
        const std::string part = list.substr(from, end - from);
        const std::size_t first = part.find_first_not_of(kBlanks);
        if (first != std::string::npos)
            parts.push_back(part.substr(first, part.find_last_not_of(kBlanks) - first + 1));
        from = end + 1;
    }
    return parts;
}

std::optional<std::vector<std::string>> libraryRootsFor(const std::string& libraryPath,
                                                        const std::string& moreFolders,
                                                        const std::string& home) {
    std::vector<std::string> roots{libraryPath};
    for (const std::string& part : listParts(moreFolders)) {
        if (!isLibraryFolder(part, home))
            return std::nullopt;
        // A library folder never lies inside the program folder: none is passed.
        std::string folder = withoutTrailingSlashes(photoFolderPathFor("", part, home));
        const bool listed = std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
            return withoutTrailingSlashes(root) == folder;
        });
        if (!listed)
            roots.push_back(std::move(folder));
    }
    return roots;
}
