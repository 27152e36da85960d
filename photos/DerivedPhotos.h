// The photos Norvi derives from the user's own pictures, kept in the user's cache (see
// DerivedCache.h), and what is left of the earlier way: an original "IMG_1.jpg" had the
// photo "IMG_1.jpg.norvi.dat" beside it, with a mark in the BMP file header's reserved
// bytes saying Norvi made it. Such leftovers (name and mark both) are removed once seen;
// every other ".dat" is the user's and never touched.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kDerivedSuffix = ".norvi.dat";

// Names of pictures that are imported: JPEG, PNG, WebP, TIFF, GIF, HEIC/HEIF, BMP; not
// "_.bmp", the name under which other programs that read these folders keep a temporary
// copy. Names are bytes: they need not be UTF-8.
bool isImportableName(const std::string& name);
bool isDerivedName(const std::string& name);
// The original's name with the suffix. A name too long for that (file systems hold 255
// bytes, and an atomic write needs room for a temporary name beside it) keeps its start
// and gets a hash of the whole name instead, so that every original has its own.
std::string derivedNameFor(const std::string& original);
// Longest derived name: 255 bytes less the 8 of the atomic writer's temporary name.
inline constexpr std::size_t kLongestDerivedName = 247;

// The 4 reserved bytes of a BMP file header (offset 6) on every derived photo.
inline constexpr char kDerivedMark[4] = {'N', 'R', 'V', 'I'};

struct DerivedHeader {
    int32_t width = 0;
    int32_t height = 0;
    bool scrambled = false; // the width field is stored complemented
};
// The derived photo's header when the file carries the mark; nullopt for anything else.
std::optional<DerivedHeader> readDerivedHeader(const std::string& path);

// A plain BMP's size when the file is a BMP at all.
std::optional<DerivedHeader> readBmpSize(const std::string& path);

struct ImportTarget {
    int32_t width = 0;
    int32_t height = 0;
    bool scrambled = true; // the form the show reads: scrambled when ANG is 1
    // BMPs of exactly the texture size are left to the start-up conversion in this folder.
    bool leaveTextureSizedBmps = false;
    // Where the derived photos go (DerivedCache.h); nothing is imported without one.
    std::string cacheFolder;
};

struct FileStamp {
    int64_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> fileStamp(const std::string& path);
// The stamp of whatever is at `path` itself, a link, a pipe or a device included.
std::optional<FileStamp> entryStamp(const std::string& path);

struct ImportPlan {
    bool folderRead = false; // false: the folder could not be listed, nothing below is known
    std::vector<std::string> toImport;  // originals without an up-to-date derived photo
    std::vector<std::string> leftovers; // marked ".norvi.dat" files the earlier way left
    // The cache entry names of every picture as it is now, imported or still to be: any
    // other entry has lost its original.
    std::vector<std::string> wantedEntries;
    // Originals changed so recently that they may still be being written: looked at again.
    std::vector<std::string> settling;
    // Originals whose derived name is taken by a ".dat" Norvi did not make: left alone.
    std::vector<std::string> blocked;
    // Picture names that are not regular files (a pipe, a device, a folder, a dangling
    // link): never opened, only reported.
    std::vector<std::string> notFiles;
};

// What the folder needs; nothing in it is written. `now` and `settleNs` decide which originals
// count as settling.
ImportPlan planImports(const std::string& folder, const ImportTarget& target, int64_t nowNs,
                       int64_t settleNs);

// Names that may become photos of the show: ".dat" files that are not derived photos plus
// the importable originals; derived photos stand for their originals.
std::size_t countShowCandidates(const std::vector<std::string>& names);
