#include "photos/LibraryPlan.h"

#include "photos/ImportRotation.h"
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
                              int64_t settleNs, const LibraryPlanOptions& options) {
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
    RotationPicker toImport(options.cursor, options.mostImports);
    for (const LibraryPicture& picture : scan.pictures) {
        if (blocked.count(picture.path)) {
            plan.blocked.push_back(picture.path);
            continue;
        }
        std::string entry = cacheEntryName(picture.path, picture.stamp, form);
        if (present.count(entry)) {
            std::string path = platform::joinPath(target.cacheFolder, entry);
            plan.wantedEntries.push_back(std::move(entry));
            if (isGoodCacheEntry(path, form)) {
                if (options.ready)
                    options.ready->push_back(std::move(path));
                continue;
            }
        }
        if (nowNs - picture.stamp.mtimeNs < settleNs)
            plan.settling.push_back(picture.path);
        else
            toImport.offer(picture.path);
    }
    plan.toImport = toImport.take();
    return plan;
}
