// The strict text-to-integer conversion the settings dialog reads its boxes with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A signed decimal integer that fills the whole text and fits 32 bits; nothing otherwise
// (an empty box, blanks, a fraction, other characters).
std::optional<int32_t> integerFromText(const std::string& text);

// The notice shown when a box does not hold an integer.
std::string notAnIntegerMessage(const std::string& text);
