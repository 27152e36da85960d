#include "photos/LibraryScan.h"

#include "platform/Files.h"

#include <algorithm>
#include <fnmatch.h>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

struct Walk {
    const LibraryScanOptions& options;
    LibraryScan& scan;
    std::set<std::pair<dev_t, ino_t>> seen; // real folders, so a loop or a repeat ends

    bool excluded(const std::string& name) const {
        for (const std::string& pattern : options.excludePatterns)
            if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
                return true;
        return false;
    }

    void folder(const std::string& path, std::size_t depth) {
        if (options.keepGoing && !options.keepGoing()) {
            scan.complete = false;
            return;
        }
        struct stat info;
        if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            !seen.insert({info.st_dev, info.st_ino}).second)
            return;
        const auto names = platform::listDirectory(path);
        if (!names)
            return;
        ++scan.foldersSeen;
        for (const std::string& name : *names) {
            const std::string entry = platform::joinPath(path, name);
            if (isDerivedName(name)) {
                scan.derivedLeftovers.push_back(entry);
                continue;
            }
            if (isImportableName(name)) {
                if (const auto stamp = fileStamp(entry))
                    scan.pictures.push_back({entry, *stamp});
                else if (platform::fileExists(entry))
                    scan.notFiles.push_back(entry);
                continue;
            }
            if (isSkippedFolderName(name) || excluded(name) || depth >= options.maxDepth)
                continue;
            if (platform::isDirectory(entry))
                folder(entry, depth + 1);
        }
    }
};

} // namespace

bool isSkippedFolderName(const std::string& name) {
    static const char* const junk[] = {"@eaDir",     "#recycle",     "#snapshot",
                                       "lost+found", "$RECYCLE.BIN", "System Volume Information"};
    if (name.empty() || name[0] == '.')
        return true;
    return std::any_of(std::begin(junk), std::end(junk),
                       [&](const char* skipped) { return name == skipped; });
}

LibraryScan scanLibrary(const std::vector<std::string>& roots, const LibraryScanOptions& options) {
    LibraryScan scan;
    Walk walk{options, scan, {}};
    for (const std::string& root : roots) {
        if (!platform::isDirectory(root)) {
            scan.missingRoots.push_back(root);
            continue;
        }
        walk.folder(root, 0);
    }
    std::sort(scan.pictures.begin(), scan.pictures.end(),
              [](const LibraryPicture& a, const LibraryPicture& b) { return a.path < b.path; });
    return scan;
}
