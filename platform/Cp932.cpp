#include "platform/Cp932.h"

#include <cerrno>
#include <iconv.h>

namespace platform {

namespace {

// One conversion through iconv. `lenient` replaces undecodable input by U+FFFD instead
// of failing, which suits reading a hand-edited file.
std::optional<std::string> convert(const char* to, const char* from, const std::string& in,
                                   bool lenient) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (r != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        if (!lenient) {
            ::iconv_close(cd);
            return std::nullopt;
        }
        out += "\xEF\xBF\xBD";
        // Skip one byte, or both bytes of a broken double-byte character.
        size_t skip = (static_cast<unsigned char>(*inPtr) >= 0x81 && inLeft >= 2) ? 2 : 1;
        inPtr += skip;
        inLeft -= skip;
    }
    ::iconv_close(cd);
    return out;
}

} // namespace

std::string cp932ToUtf8(const std::string& bytes) {
    return convert("UTF-8", "CP932", bytes, true).value_or(std::string());
}

std::optional<std::string> utf8ToCp932(const std::string& text) {
    return convert("CP932", "UTF-8", text, false);
}

} // namespace platform
