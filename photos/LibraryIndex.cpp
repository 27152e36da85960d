#include "photos/LibraryIndex.h"

#include "photos/LibraryWalk.h"
#include "platform/Files.h"

#include <QCryptographicHash>

namespace {

constexpr int kNameHexDigits = 32;

} // namespace

std::string libraryIndexPath(const std::string& cacheFolder,
                             const std::vector<std::string>& roots) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each root ends in a NUL, which no path holds: ("a", "b") and ("a\0b") differ.
    for (const std::string& root : roots) {
        hash.addData(QByteArrayView(root.data(), static_cast<qsizetype>(root.size())));
        hash.addData(QByteArrayView("\0", 1));
    }
    const std::string name = hash.result().toHex().left(kNameHexDigits).toStdString() + ".index";
    return platform::joinPath(platform::joinPath(cacheFolder, "libraries"), name);
}

LibraryRescan rescanLibrary(const std::vector<std::string>& roots,
                            const LibraryScanOptions& options, const std::string& exclusions,
                            const LibraryIndex* previous,
                            const std::set<std::string>& dirtyFolders) {
    // Folders filtered otherwise, or found below other roots, may hold other subfolders.
    const bool reusable = previous && previous->roots == roots &&
                          previous->exclusions == exclusions &&
                          previous->maxDepth == options.maxDepth;
    LibraryRescan rescan;
    LibraryWalkCounts counts;
    rescan.scan = walkLibrary(roots, options, reusable ? previous : nullptr, dirtyFolders,
                              &rescan.index.folders, counts);
    rescan.foldersRead = counts.foldersRead;
    rescan.foldersReused = counts.foldersReused;
    rescan.index.roots = roots;
    rescan.index.exclusions = exclusions;
    rescan.index.maxDepth = options.maxDepth;
    if (previous)
        rescan.index.rotationCursor = previous->rotationCursor;
    return rescan;
}
