#include "settings/ValueText.h"

#include "settings/ProfileLines.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace valuetext {

namespace {

// Numbers in the file always use the C locale's decimal point, whatever locale the
// desktop session set for the program.
locale_t cLocale() {
    static locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::string kept(std::string_view value) {
    size_t i = 0;
    while (i < value.size()) {
        size_t width = profile::isLeadByte(static_cast<unsigned char>(value[i])) ? 2 : 1;
        if (i + width > keptBytes)
            break;
        i += std::min(width, value.size() - i);
    }
    return std::string(value.substr(0, i));
}

int32_t leadingInteger(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > int64_t{INT32_MAX} + 1)
            magnitude = int64_t{INT32_MAX} + 1;
    }
    int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
}

float leadingReal(const std::string& value) {
    const double parsed = ::strtod_l(value.c_str(), nullptr, cLocale());
    if (std::isfinite(parsed) && std::fabs(parsed) > FLT_MAX)
        return parsed < 0 ? -INFINITY : INFINITY;
    return static_cast<float>(parsed);
}

std::string intText(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

std::string realText(float value) {
    // FLT_MAX has 39 digits before the point.
    char text[64];
    locale_t previous = ::uselocale(cLocale());
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    ::uselocale(previous);
    return text;
}

} // namespace valuetext
