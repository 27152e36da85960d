// Conversion between the program's UTF-8 text and Windows code page 932 (Shift_JIS as
// Windows writes it), the encoding of the settings file.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Bytes that are not valid CP932 come out as U+FFFD.
std::string cp932ToUtf8(const std::string& bytes);
// Empty when the text holds a character that CP932 cannot express.
std::optional<std::string> utf8ToCp932(const std::string& text);

} // namespace platform
