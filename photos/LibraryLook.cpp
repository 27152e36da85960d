/*
 * Searches the library, turns the result into an import plan and holds the index between looks.
 * The first look loads a saved index; each look gives the held one to rescanLibrary, replaces it
 * with the result and hands the scan to planLibraryImports. noteImported moves the cursor kept in
 * that index, from which the next look's imports go on, and keep saves it once a whole search is
 * known. Both do nothing before a look has filled the index.
 */
#include "photos/LibraryLook.h"

#include "photos/LibraryPlan.h"

#include <ctime>
#include <utility>

namespace {

int64_t nowNs() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A file changed this recently may still be being copied in.
constexpr int64_t kSettleNs = 1'500'000'000;

} // namespace

LibraryLooker::LibraryLooker(LibraryLookSetup setup) : setup_(std::move(setup)) {
    if (!setup_.indexFolder.empty())
        indexPath_ = libraryIndexPath(setup_.indexFolder, setup_.roots);
}

LibraryLook LibraryLooker::look(const std::function<bool()>& keepGoing, std::size_t firstPictures,
                                const std::set<std::string>& changed, std::size_t mostImports) {
    if (!loaded_) {
        loaded_ = true;
        if (!indexPath_.empty())
            index_ = loadLibraryIndex(indexPath_, setup_.roots);
        searchedBefore_ = index_.has_value();
    }
    LibraryScanOptions options;
    options.keepGoing = keepGoing;
    options.excludePatterns = setup_.excludePatterns;
    // Once only: then the whole search.
    if (!searchedBefore_ && !std::exchange(quickLookMade_, true))
        options.stopAfterPictures = firstPictures;
    LibraryRescan found = rescanLibrary(setup_.roots, options, setup_.exclusionText,
                                        index_ ? &*index_ : nullptr, changed);
    LibraryLook look;
    look.foldersSeen = found.scan.foldersSeen;
    look.foldersRead = found.foldersRead;
    // Returns before the index is replaced; otherwise an empty one would take its place.
    if (found.scan.missingRoots.size() == setup_.roots.size()) {
        // A drive unplugged or a share gone: what is known of it waits for its return.
        look.rootsMissing = true;
        return look;
    }
    // Copied out first, since the move below replaces the index that holds it.
    const std::string cursor = index_ ? index_->rotationCursor : std::string();
    index_ = std::move(found.index);
    index_->rotationCursor = cursor;
    // Adds to the flag rather than setting it: a cursor moved earlier still waits to be saved when
    // this look read no folder.
    unsaved_ |= found.foldersRead > 0;
    look.partial = !found.scan.complete && options.stopAfterPictures != SIZE_MAX;
    if (found.scan.complete)
        searchedBefore_ = true;

    for (const IndexedFolder& folder : index_->folders)
        look.folders.push_back(folder.path);
    const LibraryScan& scan = found.scan;
    look.pictures = scan.pictures.size() + scan.notFiles.size();
    look.plan = planLibraryImports(scan, setup_.target, nowNs(), kSettleNs,
                                   {cursor, mostImports, &look.readyPhotos});
    return look;
}

void LibraryLooker::noteImported(const std::string& picturePath) {
    if (!index_)
        return;
    index_->rotationCursor = picturePath;
    unsaved_ = true;
}

void LibraryLooker::keep() {
    // A quick first look's index is not whole: the next start searches afresh.
    if (!unsaved_ || !index_ || !searchedBefore_ || indexPath_.empty())
        return;
    // A failed save leaves the flag set, so the next call tries again.
    unsaved_ = !saveLibraryIndex(indexPath_, *index_);
}
