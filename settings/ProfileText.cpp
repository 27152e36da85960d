#include "settings/ProfileText.h"

#include "settings/ProfileLines.h"

#include <algorithm>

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

// The first entry of every key of the first section `section`, by folded key.
std::unordered_map<std::string, size_t> entriesOf(const std::vector<Line>& lines,
                                                  std::string_view section) {
    std::unordered_map<std::string, size_t> entries;
    for (size_t i = findSection(lines, section) + 1;
         i < lines.size() && lines[i].kind != LineKind::Section; ++i) {
        if (lines[i].kind == LineKind::Entry)
            entries.try_emplace(foldedName(lines[i].name), i);
    }
    return entries;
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

std::string valueOf(std::string_view text, const Line& line) {
    std::string_view value = text.substr(line.valueBegin, line.valueEnd - line.valueBegin);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The changes with one value per key: the last one given, in the place of the first.
KeyValues lastValuePerKey(const KeyValues& changes) {
    KeyValues merged;
    std::unordered_map<std::string, size_t> at;
    for (const auto& [key, value] : changes) {
        auto [it, added] = at.try_emplace(foldedName(key), merged.size());
        if (added)
            merged.emplace_back(key, value);
        else
            merged[it->second].second = value;
    }
    return merged;
}

} // namespace

std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
    std::vector<Line> lines = splitLines(text);
    size_t i = findEntry(lines, section, key);
    if (i == lines.size())
        return std::nullopt;
    return valueOf(text, lines[i]);
}

SectionValues::SectionValues(std::string_view text, std::string_view section) {
    const std::vector<Line> lines = splitLines(text);
    for (const auto& [key, line] : entriesOf(lines, section))
        values_.emplace(key, valueOf(text, lines[line]));
}

std::optional<std::string> SectionValues::find(std::string_view key) const {
    auto it = values_.find(foldedName(key));
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> withValue(std::string_view text, std::string_view section,
                                     std::string_view key, std::string_view value) {
    return withValues(text, section, {{std::string(key), std::string(value)}});
}

std::optional<std::string> withValues(std::string_view text, std::string_view section,
                                      const KeyValues& changes) {
    if (holdsLineBreak(section))
        return std::nullopt;
    for (const auto& [key, value] : changes)
        if (!writableKey(key) || holdsLineBreak(value))
            return std::nullopt;
    const std::vector<Line> lines = splitLines(text);
    const std::unordered_map<std::string, size_t> entries = entriesOf(lines, section);
    const std::string_view eol = lineEndOf(text);

    // Keys found are replaced in place, in the order of the text; the others are added.
    const KeyValues merged = lastValuePerKey(changes);
    std::vector<std::pair<size_t, std::string_view>> replaced;
    std::string added;
    size_t replacedBytes = 0;
    for (const auto& [key, value] : merged) {
        if (auto it = entries.find(foldedName(key)); it != entries.end()) {
            replaced.emplace_back(it->second, value);
            replacedBytes += value.size();
        } else {
            added.append(key).append("=").append(value).append(eol);
        }
    }
    std::sort(replaced.begin(), replaced.end());

    std::string out;
    out.reserve(text.size() + replacedBytes + added.size() + section.size() + 8);
    size_t copied = 0;
    for (const auto& [i, value] : replaced) {
        // The key keeps its spelling and the blanks around "="; trailing blanks go with
        // the old value.
        out.append(text.substr(copied, lines[i].valueBegin - copied));
        out.append(value);
        copied = lines[i].end;
    }
    if (added.empty()) {
        out.append(text.substr(copied));
        return out;
    }

    // Every entry of the section lies at or before its last line that is not blank, so
    // all replacements there are already done.
    if (size_t tail = findSectionTail(lines, section); tail != lines.size()) {
        const Line& after = lines[tail];
        out.append(text.substr(copied, after.next - copied));
        if (after.next == after.end) // the file's last line had no line end
            out.append(eol);
        out.append(added);
        out.append(text.substr(after.next));
        return out;
    }

    out.append(text.substr(copied));
    if (!lines.empty() && lines.back().next == lines.back().end) // no line end at the end
        out.append(eol);
    out.append("[").append(section).append("]").append(eol);
    out.append(added);
    return out;
}

} // namespace profile
