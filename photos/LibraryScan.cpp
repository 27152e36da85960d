#include "photos/LibraryScan.h"

#include "photos/LibraryWalk.h"
#include "settings/LibraryRoots.h"

#include <algorithm>
#include <fnmatch.h>
#include <string_view>

namespace {

// Folders that photo-library users of NAS boxes, sync tools and desktops ask picture
// frames and slideshows to leave out, because they hold thumbnails, deleted files,
// snapshots or system data rather than the user's photos. Compared without letter case
// (Windows and NAS shares do not keep it reliably).
//   Synology DSM:  @eaDir (thumbnails beside every photo), #recycle, #snapshot, @tmp,
//                  @sharebin
//   QNAP QTS:      @Recycle, @Recently-Snapshot, @__thumb / .@__thumb, @Transcode
//   Windows:       $RECYCLE.BIN, RECYCLER, System Volume Information
//   macOS shares:  __MACOSX (unpacked archives), Network Trash Folder, Temporary Items
//   Linux:         lost+found
// Every hidden folder is skipped as well, among them .Trash-<uid> and .thumbnails
// (desktops), .stfolder and .stversions (Syncthing), .sync (Resilio), .dtrash (digiKam),
// .git, .@__thumb and .@__qini (QNAP), .AppleDouble, .Spotlight-V100 and .fseventsd.
constexpr std::string_view kSkippedFolders[] = {
    "@eadir",
    "#recycle",
    "#snapshot",
    "@tmp",
    "@sharebin",
    "@recycle",
    "@recently-snapshot",
    "@__thumb",
    "@transcode",
    "$recycle.bin",
    "recycler",
    "system volume information",
    "__macosx",
    "network trash folder",
    "temporary items",
    "lost+found",
};

std::string lowered(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace

std::vector<std::string> exclusionPatterns(const std::string& list) {
    return listParts(list);
}

LibraryScanOptions scanExcluding(const std::string& exclusionList) {
    LibraryScanOptions options;
    options.excludePatterns = exclusionPatterns(exclusionList);
    return options;
}

bool isSkippedFolderName(const std::string& name) {
    if (name.empty() || name[0] == '.')
        return true;
    const std::string lower = lowered(name);
    return std::find(std::begin(kSkippedFolders), std::end(kSkippedFolders), lower) !=
           std::end(kSkippedFolders);
}

bool isExcludedFolder(const std::vector<std::string>& patterns, const std::string& name,
                      const std::string& below) {
    for (const std::string& pattern : patterns) {
        if (pattern.empty())
            continue;
        if (pattern.find('/') == std::string::npos) {
            if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
                return true;
            continue;
        }
        std::string anchored = pattern;
        while (!anchored.empty() && anchored.front() == '/')
            anchored.erase(0, 1);
        while (!anchored.empty() && anchored.back() == '/')
            anchored.pop_back();
        if (!anchored.empty() && ::fnmatch(anchored.c_str(), below.c_str(), FNM_PATHNAME) == 0)
            return true;
    }
    return false;
}

LibraryScan scanLibrary(const std::vector<std::string>& roots, const LibraryScanOptions& options) {
    LibraryWalkCounts counts;
    return walkLibrary(roots, options, nullptr, {}, nullptr, counts);
}
