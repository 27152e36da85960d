#include "app/GivenUpImports.h"

#include "platform/CacheFolder.h"
#include "platform/Files.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Far more entries than any photo folder gives up on; a longer file is not read.
constexpr std::size_t kListLimitBytes = 1 << 20;

// Each entry: size, a space, modification time in ns, a space, the path, and a NUL byte (a
// path may contain any other byte).
std::string encode(const std::map<std::string, FileStamp>& entries) {
    std::string text;
    for (const auto& [path, stamp] : entries) {
        text += std::to_string(stamp.size) + ' ' + std::to_string(stamp.mtimeNs) + ' ' + path;
        text += '\0';
    }
    return text;
}

} // namespace

GivenUpImports::GivenUpImports(std::string listPath) : listPath_(std::move(listPath)) {
    load();
}

bool GivenUpImports::contains(const std::string& picturePath, const FileStamp& stamp) const {
    const auto found = entries_.find(picturePath);
    return found != entries_.end() && found->second == stamp;
}

void GivenUpImports::add(const std::string& picturePath, const FileStamp& stamp) {
    entries_[picturePath] = stamp;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const auto now = fileStamp(it->first);
        it = now && *now == it->second ? std::next(it) : entries_.erase(it);
    }
    save();
}

void GivenUpImports::load() {
    if (listPath_.empty())
        return;
    const std::optional<std::string> text = platform::readFile(listPath_, kListLimitBytes);
    if (!text)
        return;
    std::size_t at = 0;
    while (at < text->size()) {
        const std::size_t end = text->find('\0', at);
        if (end == std::string::npos)
            break; // truncated: the rest is dropped
        const std::string entry = text->substr(at, end - at);
        at = end + 1;
        const std::size_t first = entry.find(' ');
        const std::size_t second = first == std::string::npos ? first : entry.find(' ', first + 1);
        if (second == std::string::npos || second + 1 >= entry.size())
            continue;
        char* stop = nullptr;
        FileStamp stamp;
        stamp.size = std::strtoll(entry.c_str(), &stop, 10);
        if (stop != entry.c_str() + first)
            continue;
        stamp.mtimeNs = std::strtoll(entry.c_str() + first + 1, &stop, 10);
        if (stop != entry.c_str() + second)
            continue;
        entries_[entry.substr(second + 1)] = stamp;
    }
}

void GivenUpImports::save() const {
    if (listPath_.empty())
        return;
    // A new list is private from the start; an existing list keeps its permissions.
    if (!platform::fileExists(listPath_))
        platform::createFile(listPath_, encode(entries_), 0600);
    else
        platform::writeFileAtomically(listPath_, encode(entries_));
}

std::string givenUpListPath() {
    const std::string folder = platform::privateCacheFolder();
    return folder.empty() ? std::string() : platform::joinPath(folder, "given-up");
}
