#include "settings/SettingsCheck.h"

#include <cstdint>

namespace {

constexpr float absentReal = -9999.0f;
constexpr int32_t largestPhotoSide = 8192;

bool within(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

// A positive count of `unit` milliseconds that the millisecond clock can hold.
bool timeFits(int32_t count, int32_t unit) {
    return count >= 1 && static_cast<uint64_t>(count) * static_cast<uint64_t>(unit) <= UINT32_MAX;
}

// A name that desktops take for a desktop entry: something before ".desktop".
bool isDesktopEntryName(const std::string& name) {
    const std::string suffix = ".desktop";
    return name.size() > suffix.size() && name.ends_with(suffix);
}

} // namespace

std::optional<std::string> unusableSettingKey(const AppSettings& s, const OverlongTexts& overlong) {
    // The shortcut is looked for and deleted under this name inside the special folders: a
    // name leading out of them, or naming anything but a desktop entry, would have the
    // tray menu delete some other file (so "." and ".." are refused too). No name at all
    // makes no shortcut.
    if (overlong.SHORTCUT || s.SHORTCUT.find('/') != std::string::npos ||
        (!s.SHORTCUT.empty() && !isDesktopEntryName(s.SHORTCUT)))
        return "SHORTCUT";
    // The idle time before a show and the show's length are TIME1 and TIME2 times KEISUU
    // milliseconds on a 32-bit clock. A zero idle time would start a show at every tick
    // while the user works; an absent value (-9999) or a product beyond the clock would
    // wrap round to some arbitrary time.
    if (s.KEISUU < 1)
        return "KEISUU";
    if (!timeFits(s.TIME1, s.KEISUU))
        return "TIME1";
    if (!timeFits(s.TIME2, s.KEISUU))
        return "TIME2";
    if (!within(s.BMPWIDTH, 1, largestPhotoSide))
        return "BMPWIDTH";
    if (!within(s.BMPHEIGHT, 1, largestPhotoSide))
        return "BMPHEIGHT";
    // Beyond these bounds the transparency ramps reach outside the texture or divide by zero.
    if (!within(s.ALPHAX, 0, s.BMPWIDTH - 1))
        return "ALPHAX";
    if (!within(s.ALPHAY, 0, s.BMPHEIGHT - 2))
        return "ALPHAY";
    if (s.yoko < 1)
        return "yoko";
    if (s.tate < 1)
        return "tate";
    if (s.w == absentReal)
        return "w";
    if (s.v == absentReal)
        return "v";
    // The scene divides by the length of one strip. Written so that NaN fails too.
    if (!(2 * s.v + s.w > 0))
        return s.w > 0 ? "v" : "w";
    if (s.LOOPMS < 1)
        return "LOOPMS";
    // Cut short, the folder's name could be another folder's: photos would be imported
    // there.
    if (overlong.BMPFOLDER)
        return "BMPFOLDER";
    if (overlong.EXCLUDE)
        return "EXCLUDE";
    // Only a library reads the key. Cut short, the list would name another folder; a library
    // has no folders when the key names one that is neither absolute nor "~/..."
    // (libraryRootsFor gives none then).
    if (s.photoLibrary && (overlong.MOREFOLDERS || s.libraryRoots.empty()))
        return "MOREFOLDERS";
    // The first batch fills slots 0 to 5, and the two tracks take the slots in pairs.
    if (!within(s.L, 6, 64) || s.L % 2 != 0)
        return "L";
    // Up to a terabyte; a cache that holds nothing could show nothing.
    if (!within(s.CACHEMB, 1, 1 << 20))
        return "CACHEMB";
    return std::nullopt;
}
