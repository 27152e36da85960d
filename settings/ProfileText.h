// Reads and rewrites values of a profile (INI) file held in memory as raw bytes, with the
// behaviour of the Windows private-profile functions on hand-edited files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace profile {

// The value of `key` in `section`, without one pair of enclosing quotes ("..." or '...').
// Only the first section of that name is searched, as Windows does, and the first
// occurrence in it counts. Empty when absent.
std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// The values of one section, taken from the text in one pass for any number of look-ups:
// each finds what findValue finds.
class SectionValues {
public:
    SectionValues() = default;
    SectionValues(std::string_view text, std::string_view section);
    std::optional<std::string> find(std::string_view key) const;

private:
    std::unordered_map<std::string, std::string> values_; // by folded key
};

// `text` with `key` in `section` set to `value`: replaced where findValue finds it, otherwise
// added at the end of the first section of that name, or in a new section at the end.
// Every other byte stays.
// Empty when the key or value cannot stand in a profile line (a line break, an empty key,
// a key holding "=" or starting with ";" or "[", blanks around the key, a key ending in the
// first byte of a double-byte character).
std::optional<std::string> withValue(std::string_view text, std::string_view section,
                                     std::string_view key, std::string_view value);

using KeyValues = std::vector<std::pair<std::string, std::string>>;
// `text` with every key of `changes` set in turn, as withValue one after the other would
// leave it, but in one pass over the text. Empty, and nothing set, when any of them cannot
// stand in a profile line.
std::optional<std::string> withValues(std::string_view text, std::string_view section,
                                      const KeyValues& changes);

} // namespace profile
