// Splits a profile (INI) file into classified lines the way the Windows profile functions
// see a hand-edited file. Works on the raw CP932 bytes: only the ASCII structure matters,
// and a double-byte character's trail byte is never taken for a letter or a bracket.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace profile {

enum class LineKind { Blank, Comment, Section, Entry, Other };

struct Line {
    LineKind kind = LineKind::Blank;
    size_t begin = 0; // first byte of the line
    size_t end = 0;   // one past the last byte before the line end
    size_t next = 0;  // first byte of the following line; equals `end` when no line end follows
    std::string_view name; // section name or key, blanks trimmed
    size_t valueBegin = 0; // entry only: value text, blanks trimmed
    size_t valueEnd = 0;
};

// A line ends at CRLF, LF or a lone CR.
std::vector<Line> splitLines(std::string_view text);

// The line end for added lines: "\n" when the file's first LF stands alone, otherwise
// "\r\n" as Windows writes, also in a file whose lines end in lone CRs.
std::string_view lineEndOf(std::string_view text);

// CP932 lead byte of a double-byte character.
inline bool isLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Section and key names compare without regard to ASCII case; double-byte characters
// compare exactly.
bool sameName(std::string_view a, std::string_view b);
// `name` with its ASCII letters outside double-byte characters in lower case. Names that
// sameName treats as equal give the same result.
std::string foldedName(std::string_view name);

bool isBlank(char c);

} // namespace profile
