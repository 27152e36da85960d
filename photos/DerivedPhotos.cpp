#include "photos/DerivedPhotos.h"

#include "photos/DerivedCache.h"
#include "photos/PhotoFileForm.h"
#include "platform/Files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : lowerCase(name.substr(dot + 1));
}

constexpr std::size_t kHeaderBytes = 26; // file header and the info header up to the height

std::optional<std::array<unsigned char, kHeaderBytes>> readHeader(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::array<unsigned char, kHeaderBytes> header{};
    struct stat info;
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    ::read(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
    ::close(fd);
    if (!ok || header[0] != 'B' || header[1] != 'M')
        return std::nullopt;
    return header;
}

int32_t int32At(const std::array<unsigned char, kHeaderBytes>& bytes, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return static_cast<int32_t>(value);
}

// A negative height marks a top-down BMP; its size is the absolute value.
int32_t magnitude(int32_t value) {
    return value == INT32_MIN ? INT32_MAX : (value < 0 ? -value : value);
}

} // namespace

bool isImportableName(const std::string& name) {
    static const std::unordered_set<std::string> extensions = {
        "jpg", "jpeg", "jpe", "jfif", "png", "webp", "tif", "tiff", "gif", "heic", "heif", "bmp"};
    // Hidden names are temporary files of copies and editors; "_.bmp" is where other
    // programs reading the folder keep a temporary copy.
    return !name.empty() && name[0] != '.' && name != "_.bmp" &&
           extensions.count(extensionOf(name)) > 0;
}

bool isDerivedName(const std::string& name) {
    return name.size() > std::strlen(kDerivedSuffix) && endsWith(name, kDerivedSuffix);
}

std::string derivedNameFor(const std::string& original) {
    const std::size_t suffix = std::strlen(kDerivedSuffix);
    if (original.size() + suffix <= kLongestDerivedName)
        return original + kDerivedSuffix;
    // FNV-1a over the whole name: stable across runs and versions, unlike std::hash.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : original)
        hash = (hash ^ c) * 1099511628211ull;
    char tag[18];
    std::snprintf(tag, sizeof tag, "~%016llx", static_cast<unsigned long long>(hash));
    std::size_t keep = kLongestDerivedName - suffix - (sizeof tag - 1);
    // Not in the middle of a UTF-8 character: continuation bytes are 10xxxxxx.
    while (keep > 0 && (static_cast<unsigned char>(original[keep]) & 0xC0) == 0x80)
        --keep;
    return original.substr(0, keep) + tag + kDerivedSuffix;
}

std::optional<DerivedHeader> readDerivedHeader(const std::string& path) {
    const auto header = readHeader(path);
    if (!header || std::memcmp(header->data() + 6, kDerivedMark, sizeof kDerivedMark) != 0)
        return std::nullopt;
    const int32_t stored = int32At(*header, kWidthFieldOffset);
    DerivedHeader result;
    result.scrambled = stored < 0;
    result.width = result.scrambled ? ~stored : stored;
    result.height = magnitude(int32At(*header, 22));
    return result;
}

std::optional<DerivedHeader> readBmpSize(const std::string& path) {
    const auto header = readHeader(path);
    if (!header)
        return std::nullopt;
    return DerivedHeader{magnitude(int32At(*header, kWidthFieldOffset)),
                         magnitude(int32At(*header, 22)), false};
}

std::optional<FileStamp> fileStamp(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp{static_cast<int64_t>(info.st_size),
                     static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                         info.st_mtim.tv_nsec};
}

std::optional<FileStamp> entryStamp(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileStamp{static_cast<int64_t>(info.st_size),
                     static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                         info.st_mtim.tv_nsec};
}

ImportPlan planImports(const std::string& folder, const ImportTarget& target, int64_t nowNs,
                       int64_t settleNs) {
    ImportPlan plan;
    const auto names = platform::listDirectory(folder);
    if (!names)
        return plan;
    plan.folderRead = true;
    const std::unordered_set<std::string> present(names->begin(), names->end());
    const DerivedForm form = derivedFormOf(target);
    for (const std::string& name : *names) {
        const std::string path = platform::joinPath(folder, name);
        if (isDerivedName(name)) {
            // Only what carries the mark was written by Norvi.
            if (readDerivedHeader(path))
                plan.leftovers.push_back(name);
            continue;
        }
        if (!isImportableName(name))
            continue;
        const auto stamp = fileStamp(path);
        if (!stamp) {
            if (platform::fileExists(path))
                plan.notFiles.push_back(name);
            continue;
        }
        if (target.leaveTextureSizedBmps && extensionOf(name) == "bmp") {
            const auto bmp = readBmpSize(path);
            if (bmp && bmp->width == target.width && bmp->height == target.height)
                continue;
        }
        // A ".dat" of the derived name that Norvi did not make would show the same picture
        // twice: the user's stays, and the original is then not imported.
        const std::string besideName = derivedNameFor(name);
        if (present.count(besideName) &&
            !readDerivedHeader(platform::joinPath(folder, besideName))) {
            plan.blocked.push_back(name);
            continue;
        }
        const std::string entry = cacheEntryName(path, *stamp, form);
        plan.wantedEntries.push_back(entry);
        if (!target.cacheFolder.empty() &&
            isGoodCacheEntry(platform::joinPath(target.cacheFolder, entry), form))
            continue;
        if (nowNs - stamp->mtimeNs < settleNs)
            plan.settling.push_back(name);
        else
            plan.toImport.push_back(name);
    }
    return plan;
}

std::size_t countShowCandidates(const std::vector<std::string>& names) {
    std::size_t count = 0;
    for (const std::string& name : names)
        if (isDerivedName(name))
            continue;
        else if (isImportableName(name) || extensionOf(name) == "dat")
            ++count;
    return count;
}
