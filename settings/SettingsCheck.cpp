#include "settings/SettingsCheck.h"

namespace {

constexpr float absentReal = -9999.0f;
constexpr int32_t largestPhotoSide = 8192;

bool within(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

} // namespace

std::optional<std::string> unusableSettingKey(const AppSettings& s) {
    // The shortcut is looked for and deleted under this name inside the special folders: a
    // name leading out of them would have the tray menu delete some other file.
    if (s.SHORTCUT == "." || s.SHORTCUT == ".." || s.SHORTCUT.find('/') != std::string::npos)
        return "SHORTCUT";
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
    // The first batch fills slots 0 to 5, and the two tracks take the slots in pairs.
    if (!within(s.L, 6, 64) || s.L % 2 != 0)
        return "L";
    return std::nullopt;
}
