#include "settings/CIniFile.h"

#include "platform/Files.h"
#include "platform/LinkTarget.h"
#include "settings/ProgramFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CIniFile settingsFile;

namespace {

constexpr const char* section = "DATA";
// Far beyond any settings file a person writes; a larger one is taken as broken.
constexpr std::size_t largestSettingsFile = std::size_t(1) << 20;

} // namespace

bool CIniFile::open(const std::string& name) {
    path = programFolder() + "/" + name;
    // Non-blocking, so that a pipe or a device in the file's place is refused at once
    // instead of holding the start up; checked on what was opened.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info;
    const bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                        static_cast<std::uint64_t>(info.st_size) <= largestSettingsFile;
    ::close(fd);
    return usable;
}

std::optional<SettingsValues> CIniFile::readAll() const {
    if (path.empty())
        return std::nullopt;
    auto text = platform::readFile(path, largestSettingsFile);
    if (!text)
        return std::nullopt;
    return SettingsValues(*text);
}

SettingsValues CIniFile::currentValues() const {
    return readAll().value_or(SettingsValues());
}

void CIniFile::remember(const std::string& value) {
    const size_t length = std::min(value.size(), sizeof valueBuffer_ - 1);
    std::memcpy(valueBuffer_, value.data(), length);
    valueBuffer_[length] = '\0';
}

int32_t CIniFile::readInt(const std::string& key) {
    return currentValues().readInt(key);
}

float CIniFile::readReal(const std::string& key) {
    const SettingsValues values = currentValues();
    remember(values.keptValue(key));
    return values.readReal(key);
}

std::optional<std::string> CIniFile::readString(const std::string& key) {
    const SettingsValues values = currentValues();
    remember(values.keptValue(key));
    return values.readString(key);
}

bool CIniFile::writeInt(const std::string& key, int32_t value) {
    SettingsChanges changes;
    changes.setInt(key, value);
    remember(changes.entries().back().second);
    return write(changes);
}

bool CIniFile::writeReal(const std::string& key, float value) {
    SettingsChanges changes;
    changes.setReal(key, value);
    remember(changes.entries().back().second);
    return write(changes);
}

bool CIniFile::writeString(const std::string& key, const std::string& value) {
    SettingsChanges changes;
    return changes.setString(key, value) && write(changes);
}

bool CIniFile::write(const SettingsChanges& changes) {
    if (path.empty())
        return false;
    // A linked settings file is rewritten where it is; the link stays a link.
    const auto target = platform::linkTarget(path);
    if (!target)
        return false;
    std::string text;
    if (platform::BoundedRead current = platform::readRegularFile(*target, largestSettingsFile))
        text = std::move(current.bytes);
    else if (platform::fileExists(*target))
        return false; // there but not readable whole: rewriting would lose its contents
    auto updated = profile::withValues(text, section, changes.entries());
    return updated && platform::writeFileAtomically(*target, *updated);
}
