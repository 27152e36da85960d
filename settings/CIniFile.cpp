#include "settings/CIniFile.h"

#include "platform/Files.h"
#include "platform/Cp932.h"
#include "settings/ProfileLines.h"
#include "settings/ProfileText.h"
#include "settings/ProgramFolder.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

CIniFile settingsFile;

namespace {

constexpr const char* section = "DATA";
constexpr int32_t absentInt = -9999;
constexpr float absentReal = -9999.0f;
// Far beyond any settings file a person writes; a larger one is taken as broken.
constexpr std::size_t largestSettingsFile = std::size_t(1) << 20;

// Numbers in the file always use the C locale's decimal point, whatever locale the
// desktop session set for the program.
locale_t cLocale() {
    static locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The current contents of the file; empty when it cannot be read.
std::optional<std::string> currentText(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    return platform::readFile(path, largestSettingsFile);
}

// Length of at most `limit` bytes of `bytes` that does not split a double-byte character.
size_t cutLength(const std::string& bytes, size_t limit) {
    size_t i = 0;
    while (i < bytes.size()) {
        size_t width = profile::isLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        if (i + width > limit)
            break;
        i += std::min(width, bytes.size() - i);
    }
    return i;
}

// Leading optional sign and decimal digits, saturated to the int32 range.
int32_t leadingInteger(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > int64_t{INT32_MAX} + 1)
            magnitude = int64_t{INT32_MAX} + 1;
    }
    int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
}

// strtod narrowed to float; finite values beyond float's range become infinite rather
// than undefined.
float narrow(double value) {
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
        return value < 0 ? -INFINITY : INFINITY;
    return static_cast<float>(value);
}

} // namespace

bool CIniFile::open(const std::string& name) {
    path = programFolder() + "/" + name;
    if (!platform::isRegularFile(path))
        return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

int32_t CIniFile::readInt(const std::string& key) {
    auto text = currentText(path);
    auto value = text ? profile::findValue(*text, section, key) : std::nullopt;
    if (!value || value->empty())
        return absentInt;
    return leadingInteger(*value);
}

void CIniFile::readIntoBuffer(const std::string& key) {
    auto text = currentText(path);
    std::string value = text ? profile::findValue(*text, section, key).value_or("#") : "#";
    size_t length = cutLength(value, sizeof valueBuffer_ - 1);
    std::memcpy(valueBuffer_, value.data(), length);
    valueBuffer_[length] = '\0';
}

float CIniFile::readReal(const std::string& key) {
    readIntoBuffer(key);
    if (std::strcmp(valueBuffer_, "#") == 0)
        return absentReal;
    return narrow(::strtod_l(valueBuffer_, nullptr, cLocale()));
}

std::optional<std::string> CIniFile::readString(const std::string& key) {
    readIntoBuffer(key);
    if (std::strcmp(valueBuffer_, "#") == 0)
        return std::nullopt;
    return platform::cp932ToUtf8(valueBuffer_);
}

bool CIniFile::writeInt(const std::string& key, int32_t value) {
    std::snprintf(valueBuffer_, sizeof valueBuffer_, "%d", value);
    return writeBytes(key, valueBuffer_);
}

bool CIniFile::writeReal(const std::string& key, float value) {
    locale_t previous = ::uselocale(cLocale());
    std::snprintf(valueBuffer_, sizeof valueBuffer_, "%f", static_cast<double>(value));
    ::uselocale(previous);
    return writeBytes(key, valueBuffer_);
}

bool CIniFile::writeString(const std::string& key, const std::string& value) {
    auto bytes = platform::utf8ToCp932(value);
    return bytes && writeBytes(key, *bytes);
}

bool CIniFile::writeBytes(const std::string& key, const std::string& bytes) {
    if (path.empty())
        return false;
    std::string text;
    if (auto current = platform::readFile(path, largestSettingsFile))
        text = std::move(*current);
    else if (platform::fileExists(path))
        return false; // there but unreadable: rewriting would lose its contents
    auto updated = profile::withValue(text, section, key, bytes);
    return updated && platform::writeFileAtomically(path, *updated);
}
