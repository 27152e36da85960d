#include "photos/LibraryLook.h"

#include "photos/LibraryPlan.h"
#include "platform/Files.h"

#include <ctime>

namespace {

int64_t nowNs() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A file changed this recently may still be being copied in.
constexpr int64_t kSettleNs = 1'500'000'000;

} // namespace

LibraryLooker::LibraryLooker(LibraryLookSetup setup) : setup_(std::move(setup)) {}

LibraryLook LibraryLooker::look(const std::function<bool()>& keepGoing, std::size_t firstPictures,
                                const std::set<std::string>& changed) {
    (void)changed;
    LibraryScanOptions options;
    options.keepGoing = keepGoing;
    options.excludePatterns = setup_.excludePatterns;
    (void)firstPictures;
    last_ = scanLibrary(setup_.roots, options);
    LibraryLook look;
    std::set<std::string> seen(setup_.roots.begin(), setup_.roots.end());
    for (const LibraryPicture& picture : last_.pictures)
        seen.insert(platform::folderPart(picture.path));
    look.folders.assign(seen.begin(), seen.end());
    look.pictures = last_.pictures.size() + last_.notFiles.size();
    look.foldersSeen = last_.foldersSeen;
    look.foldersRead = last_.foldersSeen;
    look.rootsMissing = last_.missingRoots.size() == setup_.roots.size();
    look.plan = planLibraryImports(last_, setup_.target, nowNs(), kSettleNs);
    searchedBefore_ |= last_.complete;
    return look;
}

std::vector<std::string> LibraryLooker::readyPhotos() const {
    std::vector<std::string> ready;
    listLibraryPhotos(last_, setup_.target.cacheFolder, derivedFormOf(setup_.target), ready);
    return ready;
}
