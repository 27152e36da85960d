#include "photos/ShowPhotoList.h"

#include "platform/Files.h"

#include <fnmatch.h>
#include <unordered_set>

bool listShowPhotos(const std::string& folder, const std::string& cacheFolder,
                    const DerivedForm& form, std::vector<std::string>& list) {
    const auto names = platform::listDirectory(folder);
    if (!names)
        return false;
    const std::unordered_set<std::string> present(names->begin(), names->end());
    const std::size_t before = list.size();
    for (const std::string& name : *names) {
        const std::string path = platform::joinPath(folder, name);
        if (::fnmatch("*.dat", name.c_str(), FNM_CASEFOLD) == 0) {
            if (!isDerivedName(name) || !readDerivedHeader(path))
                list.push_back(name);
            continue;
        }
        if (cacheFolder.empty() || !isImportableName(name))
            continue;
        // The user's own ".dat" under the derived name stands for this picture.
        const std::string beside = derivedNameFor(name);
        if (present.count(beside) && !readDerivedHeader(platform::joinPath(folder, beside)))
            continue;
        const auto stamp = fileStamp(path);
        if (!stamp)
            continue;
        std::string entry = cacheEntryPath(cacheFolder, path, *stamp, form);
        if (isGoodCacheEntry(entry, form))
            list.push_back(std::move(entry));
    }
    return list.size() > before;
}
