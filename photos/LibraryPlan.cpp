#include "photos/LibraryPlan.h"

#include "platform/Files.h"

#include <unordered_set>

namespace {

// Originals whose derived name beside them is taken by a ".dat" Norvi did not make: the
// user's photo stands for the picture, as in the program's own folder.
std::unordered_set<std::string> blockedOriginals(const LibraryScan& scan) {
    std::unordered_set<std::string> blocked;
    const std::size_t suffix = std::string(kDerivedSuffix).size();
    for (const std::string& path : scan.derivedLeftovers)
        if (!readDerivedHeader(path))
            blocked.insert(path.substr(0, path.size() - suffix));
    return blocked;
}

// The names in the cache folder: a library's pictures are many more than its entries, and
// a name not there needs no look at a file.
std::unordered_set<std::string> entryNamesIn(const std::string& cacheFolder) {
    std::unordered_set<std::string> names;
    if (cacheFolder.empty())
        return names;
    if (auto listed = platform::listDirectory(cacheFolder))
        for (std::string& name : *listed)
            if (isCacheEntryName(name))
                names.insert(std::move(name));
    return names;
}

} // namespace

ImportPlan planLibraryImports(const LibraryScan& scan, const ImportTarget& target, int64_t nowNs,
                              int64_t settleNs) {
    ImportPlan plan;
    // A missing root keeps what the cache holds for it: it may be a drive unplugged.
    plan.folderRead = scan.missingRoots.empty() && scan.complete;
    plan.notFiles = scan.notFiles;
    for (const std::string& path : scan.derivedLeftovers)
        if (readDerivedHeader(path))
            plan.leftovers.push_back(path);
    const auto blocked = blockedOriginals(scan);
    const DerivedForm form = derivedFormOf(target);
    const auto present = entryNamesIn(target.cacheFolder);
    for (const LibraryPicture& picture : scan.pictures) {
        if (blocked.count(picture.path)) {
            plan.blocked.push_back(picture.path);
            continue;
        }
        const std::string entry = cacheEntryName(picture.path, picture.stamp, form);
        plan.wantedEntries.push_back(entry);
        if (present.count(entry) &&
            isGoodCacheEntry(platform::joinPath(target.cacheFolder, entry), form))
            continue;
        if (nowNs - picture.stamp.mtimeNs < settleNs)
            plan.settling.push_back(picture.path);
        else
            plan.toImport.push_back(picture.path);
    }
    return plan;
}

bool listLibraryPhotos(const LibraryScan& scan, const std::string& cacheFolder,
                       const DerivedForm& form, std::vector<std::string>& list) {
    if (cacheFolder.empty())
        return false;
    const auto blocked = blockedOriginals(scan);
    const auto present = entryNamesIn(cacheFolder);
    const std::size_t before = list.size();
    for (const LibraryPicture& picture : scan.pictures) {
        if (blocked.count(picture.path))
            continue;
        const std::string name = cacheEntryName(picture.path, picture.stamp, form);
        if (!present.count(name))
            continue;
        std::string entry = platform::joinPath(cacheFolder, name);
        if (isGoodCacheEntry(entry, form))
            list.push_back(std::move(entry));
    }
    return list.size() > before;
}
