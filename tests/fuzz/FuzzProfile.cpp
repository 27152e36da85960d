// Settei.ini as arbitrary bytes: split into lines, read, one value (and a pair of values)
// rewritten in memory and through CIniFile on disk, then read again. The rewrite must keep every
// other line byte for byte and the new value must read back; a value CP932 cannot hold, or one that
// cannot stand in a line, must leave the file untouched.
//
// Input: VALUE \0 KEY \0 FILE. Without the separators the whole input is the file and a
// key of the file (or a fixed one) gets a fixed value.
#include "FuzzCheck.h"
#include "ScratchFolder.h"

#include "platform/Cp932.h"
#include "settings/CIniFile.h"
#include "settings/ProfileLines.h"
#include "settings/ProfileText.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using fuzzsupport::check;

namespace {

constexpr std::string_view section = "DATA";

struct Input {
    std::string value;
    std::string key;
    std::string file;
};

Input splitInput(std::string_view data) {
    const size_t first = data.find('\0');
    const size_t second = first == data.npos ? data.npos : data.find('\0', first + 1);
    if (second == data.npos)
        return {"12345", "", std::string(data)};
    return {std::string(data.substr(0, first)),
            std::string(data.substr(first + 1, second - first - 1)),
            std::string(data.substr(second + 1))};
}

void checkLines(std::string_view text, const std::vector<profile::Line>& lines) {
    size_t at = 0;
    for (const profile::Line& line : lines) {
        check(line.begin == at, "lines follow each other without a gap");
        check(line.begin <= line.end && line.end <= line.next && line.next <= text.size(),
              "a line lies inside the text");
        check(line.next > line.begin, "every line holds at least one byte");
        check(line.next == text.size() || text[line.next - 1] == '\n' ||
                  text[line.next - 1] == '\r',
              "a line ends at CR, LF or the end of the text");
        check(line.next == text.size() || text[line.next - 1] != '\r' || text[line.next] != '\n',
              "CRLF is one line end");
        check(text.substr(line.begin, line.end - line.begin).find_first_of("\r\n") == text.npos,
              "no CR or LF inside a line");
        if (line.kind == profile::LineKind::Entry)
            check(line.begin <= line.valueBegin && line.valueBegin <= line.valueEnd &&
                      line.valueEnd <= line.end,
                  "an entry's value lies inside its line");
        if (!line.name.empty())
            check(line.name.data() >= text.data() + line.begin &&
                      line.name.data() + line.name.size() <= text.data() + line.end,
                  "a name lies inside its line");
        at = line.next;
    }
    check(at == text.size(), "the lines cover the whole text");
}

// What a reader gets for a value written as `value`: blanks around it and one pair of
// enclosing quotes are not part of it.
std::string readBackOf(std::string_view value) {
    while (!value.empty() && profile::isBlank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && profile::isBlank(value.back()))
        value.remove_suffix(1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

bool holdsLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != s.npos;
}

// A key the documentation promises can be written: single-byte characters only, and none
// of the reasons for refusal.
bool plainWritableKey(std::string_view key) {
    if (key.empty() || holdsLineBreak(key) || key.find('=') != key.npos || key.front() == ';' ||
        key.front() == '[' || profile::isBlank(key.front()) || profile::isBlank(key.back()))
        return false;
    for (char c : key)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::vector<std::string_view> wholeLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (const profile::Line& line : profile::splitLines(text))
        lines.push_back(text.substr(line.begin, line.next - line.begin));
    return lines;
}

bool endsLine(std::string_view line) {
    return !line.empty() && (line.back() == '\n' || line.back() == '\r');
}

// `after` is `before` with one line replaced, or with one entry (and perhaps a section
// header before it) added; the line before an addition may have gained its line end.
void checkOnlyOneEntryChanged(std::string_view before, std::string_view after) {
    const std::vector<std::string_view> a = wholeLines(before);
    const std::vector<std::string_view> b = wholeLines(after);
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const size_t changedBefore = a.size() - head - tail;
    const size_t changedAfter = b.size() - head - tail;
    if (changedBefore == 0 && changedAfter == 0)
        return; // the same value again
    if (changedBefore == 1 && changedAfter == 1) {
        const bool sameEnd = endsLine(a[head]) == endsLine(b[head]);
        check(sameEnd, "a replaced line keeps its line end");
        return;
    }
    if (changedBefore == 0) {
        check(changedAfter == 1 || changedAfter == 2, "one entry, or a header and an entry, added");
        return;
    }
    check(changedBefore == 1 && !endsLine(a[head]) && changedAfter >= 2 && changedAfter <= 3 &&
              b[head].substr(0, a[head].size()) == a[head] && endsLine(b[head]) &&
              b[head].size() - a[head].size() <= 2,
          "only the unterminated last line gains a line end before an added entry");
}

// The key to rewrite: the input's, else one of the file's entries, else a fixed one.
std::string chooseKey(const Input& input, const std::vector<profile::Line>& lines) {
    if (!input.key.empty())
        return input.key;
    std::vector<std::string_view> keys;
    for (const profile::Line& line : lines)
        if (line.kind == profile::LineKind::Entry)
            keys.push_back(line.name);
    if (keys.empty())
        return "NORVI";
    return std::string(keys[input.file.size() % keys.size()]);
}

void rewriteInMemory(const std::string& text, const std::string& key, const std::string& value) {
    const std::optional<std::string> updated = profile::withValue(text, section, key, value);
    if (!holdsLineBreak(value) && plainWritableKey(key))
        check(updated.has_value(), "a plain key and a one-line value can be written");
    if (!updated)
        return;
    check(!holdsLineBreak(value), "a value with a line break is refused");
    check(profile::findValue(*updated, section, key) == readBackOf(value),
          "the written value reads back");
    checkOnlyOneEntryChanged(text, *updated);
    checkLines(*updated, profile::splitLines(*updated));

    // Two keys at once leave what two single writes leave.
    const std::optional<std::string> both =
        profile::withValues(text, section, {{key, value}, {"NORVIFUZZ", value}});
    check(both == profile::withValue(*updated, section, "NORVIFUZZ", value),
          "many keys at once are written as one after the other");
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value CIniFile::readString gives for a file value `bytes`: at most 127 bytes, never
// half a double-byte character, as UTF-8.
std::optional<std::string> readStringOf(const std::string& bytes) {
    std::string value = readBackOf(bytes);
    size_t length = 0;
    while (length < value.size()) {
        const size_t width = profile::isLeadByte(static_cast<unsigned char>(value[length])) ? 2 : 1;
        if (length + width > 127)
            break;
        length += std::min(width, value.size() - length);
    }
    value.resize(length);
    if (value == "#")
        return std::nullopt;
    return platform::cp932ToUtf8(value);
}

void rewriteOnDisk(const std::string& text, const std::string& key, const std::string& value) {
    static const std::string path = fuzzsupport::scratch().file("Settei.ini");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    CIniFile ini;
    ini.path = path;
    // Reading any key of any file is safe.
    (void)ini.readInt(key);
    (void)ini.readReal(key);
    (void)ini.readString(key);

    // The program's text is UTF-8: the value as the user would see it.
    const std::string utf8 = platform::cp932ToUtf8(value);
    const std::optional<std::string> bytes = platform::utf8ToCp932(utf8);
    if (bytes)
        check(platform::cp932ToUtf8(*bytes) == utf8, "CP932 text converts back unchanged");
    const std::optional<std::string> expected =
        bytes ? profile::withValue(text, section, key, *bytes) : std::nullopt;
    const bool written = ini.writeString(key, utf8);
    check(written == expected.has_value(), "writeString succeeds exactly when the text can stand");
    check(fileBytes(path) == (written ? *expected : text),
          "the file holds the rewritten text, or is untouched");
    if (written)
        check(ini.readString(key) == readStringOf(*bytes), "writeString's value reads back");

    const int32_t number = static_cast<int32_t>(text.size() * 2654435761u) - 1000;
    if (ini.writeInt(key, number))
        check(ini.readInt(key) == number, "writeInt's value reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Input input = splitInput({reinterpret_cast<const char*>(data), size});
    const std::vector<profile::Line> lines = profile::splitLines(input.file);
    checkLines(input.file, lines);
    const profile::SectionValues values(input.file, section);
    for (const profile::Line& line : lines)
        if (line.kind == profile::LineKind::Entry)
            check(values.find(line.name) == profile::findValue(input.file, section, line.name),
                  "the section read once finds what a single look finds");

    const std::string key = chooseKey(input, lines);
    rewriteInMemory(input.file, key, input.value);
    rewriteOnDisk(input.file, key, input.value);
    return 0;
}
