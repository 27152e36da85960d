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
    return platform::createFile(entryPath, bytes, 0600);
}

void markCacheEntryUsed(const std::string& entryPath) {
    // Both times now: the access time is not kept by every mount.
    ::utimensat(AT_FDCWD, entryPath.c_str(), nullptr, 0);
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
        if (const auto stamp = entryStamp(path))
            entries.push_back({path, stamp->size, stamp->mtimeNs});
    }
    return entries;
}

int64_t cacheBytes(const std::vector<CacheEntry>& entries) {
    int64_t total = 0;
    for (const CacheEntry& entry : entries)
        total += entry.bytes;
    return total;
}

int64_t trimCache(const std::string& cacheFolder, int64_t limitBytes,
                  const std::set<std::string>& keep, int64_t keepUsedFrom) {
    std::vector<CacheEntry> entries = listCacheEntries(cacheFolder);
    int64_t total = cacheBytes(entries);
    if (total <= limitBytes)
        return total;
    std::sort(entries.begin(), entries.end(), [](const CacheEntry& a, const CacheEntry& b) {
        return a.lastUsedNs != b.lastUsedNs ? a.lastUsedNs < b.lastUsedNs : a.path < b.path;
    });
    for (const CacheEntry& entry : entries) {
        if (total <= limitBytes)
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
