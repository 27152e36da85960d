#include "settings/ProfileText.h"

#include "settings/ProfileLines.h"

#include <vector>

namespace profile {

namespace {

bool holdsLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != s.npos;
}

// Whether the key's last byte starts a double-byte character: in the line "key=value" it
// would take the "=" as its second byte, and the line would hold no key at all.
bool endsInLeadByte(std::string_view key) {
    for (size_t i = 0; i < key.size(); ++i)
        if (isLeadByte(static_cast<unsigned char>(key[i])) && ++i == key.size())
            return true;
    return false;
}

// A key that would read back as itself from a line "key=value".
bool writableKey(std::string_view key) {
    return !key.empty() && !holdsLineBreak(key) && key.find('=') == key.npos &&
           key.front() != ';' && key.front() != '[' && !isBlank(key.front()) &&
           !isBlank(key.back()) && !endsInLeadByte(key);
}

// Index of the first header of `section`, or lines.size(). Windows reads and writes only
// that section; later ones of the same name are never looked at.
size_t findSection(const std::vector<Line>& lines, std::string_view section) {
    size_t i = 0;
    while (i < lines.size() &&
           !(lines[i].kind == LineKind::Section && sameName(lines[i].name, section)))
        ++i;
    return i;
}

// Index of the first entry `key` in the first section `section`, or lines.size().
size_t findEntry(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    for (size_t i = findSection(lines, section) + 1;
         i < lines.size() && lines[i].kind != LineKind::Section; ++i) {
        if (lines[i].kind == LineKind::Entry && sameName(lines[i].name, key))
            return i;
    }
    return lines.size();
}

// Index of the last line of the first section `section` that is not blank (the header
// itself when the section is empty), or lines.size() when there is no such section.
size_t findSectionTail(const std::vector<Line>& lines, std::string_view section) {
    size_t i = findSection(lines, section);
    if (i == lines.size())
        return i;
    size_t tail = i;
    for (++i; i < lines.size() && lines[i].kind != LineKind::Section; ++i) {
        if (lines[i].kind != LineKind::Blank)
            tail = i;
    }
    return tail;
}

} // namespace

std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
    std::vector<Line> lines = splitLines(text);
    size_t i = findEntry(lines, section, key);
    if (i == lines.size())
        return std::nullopt;
    std::string_view value =
        text.substr(lines[i].valueBegin, lines[i].valueEnd - lines[i].valueBegin);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::optional<std::string> withValue(std::string_view text, std::string_view section,
                                     std::string_view key, std::string_view value) {
    if (!writableKey(key) || holdsLineBreak(value) || holdsLineBreak(section))
        return std::nullopt;
    std::vector<Line> lines = splitLines(text);
    std::string_view eol = lineEndOf(text);
    std::string out;
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);

    if (size_t i = findEntry(lines, section, key); i != lines.size()) {
        // The key keeps its spelling and the blanks around "="; trailing blanks go with
        // the old value.
        out.append(text.substr(0, lines[i].valueBegin));
        out.append(value);
        out.append(text.substr(lines[i].end));
        return out;
    }

    std::string entry = std::string(key) + "=" + std::string(value) + std::string(eol);
    if (size_t tail = findSectionTail(lines, section); tail != lines.size()) {
        const Line& after = lines[tail];
        out.append(text.substr(0, after.next));
        if (after.next == after.end) // the file's last line had no line end
            out.append(eol);
        out.append(entry);
        out.append(text.substr(after.next));
        return out;
    }

    out.append(text);
    if (!lines.empty() && lines.back().next == lines.back().end) // no line end at the end
        out.append(eol);
    out.append("[").append(section).append("]").append(eol);
    out.append(entry);
    return out;
}

} // namespace profile
