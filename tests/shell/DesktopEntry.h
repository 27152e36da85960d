// An independent reader of desktop entry files, after the freedesktop.org Desktop Entry
// Specification, to check what the shortcut script writes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace desktopentry {

// The keys of the [Desktop Entry] group with their raw values, blanks around them
// dropped; empty when the file does
// not start with that group or holds a line that is neither a key nor a comment.
std::optional<std::map<std::string, std::string>> parse(const std::string& text);

// A string value with its escapes \s \n \t \r \\ resolved; empty on a bad escape.
std::optional<std::string> unescapeString(const std::string& raw);

// The argument list of an unescaped Exec value: double-quoted arguments may hold blanks
// and \" \` \$ \\; outside quotes the reserved characters are not allowed; %% is a
// literal percent sign and other field codes are refused here. Empty when malformed.
std::optional<std::vector<std::string>> execArguments(const std::string& exec);

} // namespace desktopentry
