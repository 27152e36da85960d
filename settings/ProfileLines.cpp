#include "settings/ProfileLines.h"

namespace profile {

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

size_t skipBlanks(std::string_view text, size_t from, size_t to) {
    while (from < to && isBlank(text[from]))
        ++from;
    return from;
}

size_t trimBlanksBack(std::string_view text, size_t from, size_t to) {
    while (to > from && isBlank(text[to - 1]))
        --to;
    return to;
}

// First `c` in [from, to) outside double-byte characters, or `to`.
size_t findSingleByte(std::string_view text, size_t from, size_t to, char c) {
    for (size_t i = from; i < to; ++i) {
        if (text[i] == c)
            return i;
        if (isLeadByte(static_cast<unsigned char>(text[i])))
            ++i;
    }
    return to;
}

void classify(std::string_view text, Line& line) {
    size_t first = skipBlanks(text, line.begin, line.end);
    size_t last = trimBlanksBack(text, first, line.end);
    if (first == last) {
        line.kind = LineKind::Blank;
    } else if (text[first] == ';') {
        line.kind = LineKind::Comment;
    } else if (text[first] == '[') {
        line.kind = LineKind::Section;
        size_t close = findSingleByte(text, first + 1, last, ']');
        size_t nameBegin = skipBlanks(text, first + 1, close);
        size_t nameEnd = trimBlanksBack(text, nameBegin, close);
        line.name = text.substr(nameBegin, nameEnd - nameBegin);
    } else if (size_t eq = findSingleByte(text, first, last, '='); eq != last) {
        line.kind = LineKind::Entry;
        size_t keyEnd = trimBlanksBack(text, first, eq);
        line.name = text.substr(first, keyEnd - first);
        line.valueBegin = skipBlanks(text, eq + 1, last);
        line.valueEnd = last;
    } else {
        line.kind = LineKind::Other;
    }
}

} // namespace

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        // CRLF, LF and a lone CR each end a line, as Windows splits a profile file.
        size_t lineEnd = text.find_first_of("\r\n", pos);
        if (lineEnd == std::string_view::npos) {
            line.end = line.next = text.size();
        } else {
            line.end = lineEnd;
            line.next = text.compare(lineEnd, 2, "\r\n") == 0 ? lineEnd + 2 : lineEnd + 1;
        }
        classify(text, line);
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

std::string_view lineEndOf(std::string_view text) {
    size_t newline = text.find('\n');
    if (newline != std::string_view::npos && (newline == 0 || text[newline - 1] != '\r'))
        return "\n";
    return "\r\n";
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(a[i]))) {
            if (a[i] != b[i] || (i + 1 < a.size() && a[i + 1] != b[i + 1]))
                return false;
            ++i;
        } else if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string foldedName(std::string_view name) {
    std::string folded(name);
    for (size_t i = 0; i < folded.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(folded[i])))
            ++i; // the trail byte stays as it is, whatever it looks like
        else
            folded[i] = lowerAscii(folded[i]);
    }
    return folded;
}

} // namespace profile
