/*
 * Parses a whole text as one int32 with std::from_chars and words the notice for text that fails.
 */
#include "settings/IntegerText.h"

#include <charconv>

std::optional<int32_t> integerFromText(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a minus sign but not a plus sign.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    int32_t value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    // "12a" stops before its end, "3000000000" is out of range and "+-5" still has its plus; each
    // gives nothing.
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

std::string notAnIntegerMessage(const std::string& text) {
    return "'" + text + "' は整数ではありません。";
}
