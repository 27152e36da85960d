// Reads and rewrites single values of a profile (INI) file held in memory as raw bytes,
// with the behaviour of the Windows private-profile functions on hand-edited files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace profile {

// The value of `key` in `section`, without one pair of enclosing quotes ("..." or '...').
// Only the first section of that name is searched, as Windows does, and the first
// occurrence in it counts. Empty when absent.
std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// `text` with `key` in `section` set to `value`: replaced where findValue finds it, otherwise
// added at the end of the first section of that name, or in a new section at the end.
// Every other byte stays.
// Empty when the key or value cannot stand in a profile line (a line break, an empty key,
// a key holding "=" or starting with ";" or "[", blanks around the key, a key ending in the
// first byte of a double-byte character).
std::optional<std::string> withValue(std::string_view text, std::string_view section,
                                     std::string_view key, std::string_view value);

} // namespace profile
