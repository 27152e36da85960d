#include "photos/DerivedCache.h"

#include "platform/CacheFolder.h"
#include "platform/Files.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kEntryEnd = ".dat";
constexpr std::size_t kHashDigits = 64;
constexpr int64_t kHeadersSize = 54;
// The modes of an entry: for the user alone, with the sticky bit while not shown yet.
constexpr mode_t kShownMode = 0600;
constexpr mode_t kUnshownMode = S_ISVTX | kShownMode;

bool isShownMode(mode_t mode) {
    return (mode & S_ISVTX) == 0;
}

int64_t mtimeNs(const struct stat& info) {
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

} // namespace

std::string derivedCacheFolder() {
    return platform::privateCacheSubfolder("photos");
}

std::string cacheEntryName(const std::string& originalPath, const FileStamp& stamp,
                           const DerivedForm& form) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::string identity = originalPath + '\0' + std::to_string(stamp.size) + '\0' +
                                 std::to_string(stamp.mtimeNs) + '\0' + std::to_string(form.width) +
                                 'x' + std::to_string(form.height) + (form.scrambled ? "s" : "p");
    hash.addData(QByteArrayView(identity.data(), static_cast<qsizetype>(identity.size())));
    return hash.result().toHex().toStdString() + kEntryEnd;
}

std::string cacheEntryPath(const std::string& cacheFolder, const std::string& originalPath,
                           const FileStamp& stamp, const DerivedForm& form) {
    return platform::joinPath(cacheFolder, cacheEntryName(originalPath, stamp, form));
}

bool isCacheEntryName(const std::string& name) {
    if (name.size() != kHashDigits + std::strlen(kEntryEnd) ||
        name.compare(kHashDigits, std::string::npos, kEntryEnd) != 0)
        return false;
    return std::all_of(name.begin(), name.begin() + kHashDigits,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

int64_t cacheEntryBytes(const DerivedForm& form) {
    const int64_t stride = (static_cast<int64_t>(form.width) * 3 + 3) / 4 * 4;
    return kHeadersSize + stride * form.height;
}

bool isGoodCacheEntry(const std::string& entryPath, const DerivedForm& form) {
    const auto header = readDerivedHeader(entryPath);
    const auto stamp = fileStamp(entryPath);
    return header && stamp && header->width == form.width && header->height == form.height &&
           header->scrambled == form.scrambled && stamp->size == cacheEntryBytes(form);
}

bool storeCacheEntry(const std::string& entryPath, const std::string& bytes) {
    // Whatever is there was found wanting (or it would not be made again).
    if (platform::fileExists(entryPath))
        platform::removeFile(entryPath);
    if (!platform::createFile(entryPath, bytes, kShownMode))
        return false;
    // The mark apart, so that a file system that refuses the bit costs only the mark: the
    // entry then counts as shown, as those of earlier versions do.
    ::chmod(entryPath.c_str(), kUnshownMode);
    return true;
}

void markCacheEntryUsed(const std::string& entryPath) {
    ::chmod(entryPath.c_str(), kShownMode);
    // Both times now: the access time is not kept by every mount.
    ::utimensat(AT_FDCWD, entryPath.c_str(), nullptr, 0);
}

bool isShownCacheEntry(const std::string& entryPath) {
    struct stat info;
    return ::lstat(entryPath.c_str(), &info) == 0 && isShownMode(info.st_mode);
}

std::vector<CacheEntry> listCacheEntries(const std::string& cacheFolder) {
    std::vector<CacheEntry> entries;
    const auto names = platform::listDirectory(cacheFolder);
    if (!names)
        return entries;
    for (const std::string& name : *names) {
        if (!isCacheEntryName(name))
            continue;
        const std::string path = platform::joinPath(cacheFolder, name);
        struct stat info;
        if (::lstat(path.c_str(), &info) == 0)
            entries.push_back({path, static_cast<int64_t>(info.st_size), mtimeNs(info),
                               isShownMode(info.st_mode)});
    }
    return entries;
}

int64_t cacheBytes(const std::vector<CacheEntry>& entries) {
    int64_t total = 0;
    for (const CacheEntry& entry : entries)
        total += entry.bytes;
    return total;
}

std::size_t countUnshown(const std::vector<CacheEntry>& entries) {
    return static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(), [](const CacheEntry& entry) { return !entry.shown; }));
}

std::size_t countUnshownCacheEntries(const std::string& cacheFolder) {
    return countUnshown(listCacheEntries(cacheFolder));
}

int64_t trimCache(const std::string& cacheFolder, int64_t limitBytes,
                  const std::set<std::string>& keep, int64_t keepUsedFrom, UnshownEntries unshown) {
    std::vector<CacheEntry> entries = listCacheEntries(cacheFolder);
    int64_t total = cacheBytes(entries);
    if (total <= limitBytes)
        return total;
    // Every shown entry before any not shown yet; within each, the oldest first.
    std::sort(entries.begin(), entries.end(), [](const CacheEntry& a, const CacheEntry& b) {
        if (a.shown != b.shown)
            return a.shown;
        return a.lastUsedNs != b.lastUsedNs ? a.lastUsedNs < b.lastUsedNs : a.path < b.path;
    });
    for (const CacheEntry& entry : entries) {
        if (total <= limitBytes)
            break;
        if (!entry.shown && unshown == UnshownEntries::Kept)
            break;
        if (keep.count(entry.path) || entry.lastUsedNs >= keepUsedFrom)
            continue;
        if (platform::removeFile(entry.path))
            total -= entry.bytes;
    }
    return total;
}

std::size_t dropCacheEntriesExcept(const std::string& cacheFolder,
                                   const std::unordered_set<std::string>& wanted) {
    std::size_t dropped = 0;
    for (const CacheEntry& entry : listCacheEntries(cacheFolder))
        if (!wanted.count(platform::fileNamePart(entry.path)) && platform::removeFile(entry.path))
            ++dropped;
    return dropped;
}
