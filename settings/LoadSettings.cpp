#include "settings/LoadSettings.h"

#include "settings/CIniFile.h"
#include "settings/LibraryRoots.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsCheck.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

DialogValues dialogValues;

namespace {

constexpr int32_t absentInt = -9999;

struct IntKey {
    const char* name;
    int32_t AppSettings::*member;
};
struct RealKey {
    const char* name;
    float AppSettings::*member;
};

constexpr std::array intKeys{
    IntKey{"RANDOMDISP", &AppSettings::RANDOMDISP},
    IntKey{"ANGSW", &AppSettings::ANGSW},
    IntKey{"ANG", &AppSettings::ANG},
    IntKey{"FIRST", &AppSettings::FIRST},
    IntKey{"DESKTOP", &AppSettings::DESKTOP},
    IntKey{"STARTUP", &AppSettings::STARTUP},
    IntKey{"ANIMATION", &AppSettings::ANIMATION},
    IntKey{"ANIMATEINTERVAL", &AppSettings::ANIMATEINTERVAL},
    IntKey{"ANIMATEPATTERN", &AppSettings::ANIMATEPATTERN},
    IntKey{"KEISUU", &AppSettings::KEISUU},
    IntKey{"TIME1", &AppSettings::TIME1},
    IntKey{"TIME2", &AppSettings::TIME2},
    IntKey{"F1LEFT", &AppSettings::F1LEFT},
    IntKey{"F1TOP", &AppSettings::F1TOP},
    IntKey{"F1H", &AppSettings::F1H},
    IntKey{"F1W", &AppSettings::F1W},
    IntKey{"F1MINH", &AppSettings::F1MINH},
    IntKey{"F1MINW", &AppSettings::F1MINW},
    IntKey{"F3MINH", &AppSettings::F3MINH},
    IntKey{"F3MINW", &AppSettings::F3MINW},
    IntKey{"F3LEFT", &AppSettings::F3LEFT},
    IntKey{"F3TOP", &AppSettings::F3TOP},
    IntKey{"F3H", &AppSettings::F3H},
    IntKey{"F3W", &AppSettings::F3W},
    IntKey{"F3DIALOG", &AppSettings::F3DIALOG},
    IntKey{"KEYCHECK", &AppSettings::KEYCHECK},
    IntKey{"BMPWIDTH", &AppSettings::BMPWIDTH},
    IntKey{"BMPHEIGHT", &AppSettings::BMPHEIGHT},
    IntKey{"ALPHAX", &AppSettings::ALPHAX},
    IntKey{"ALPHAY", &AppSettings::ALPHAY},
    IntKey{"yoko", &AppSettings::yoko},
    IntKey{"tate", &AppSettings::tate},
    IntKey{"LOOPMS", &AppSettings::LOOPMS},
    IntKey{"L", &AppSettings::L},
    IntKey{"N", &AppSettings::N},
};

constexpr std::array realKeys{
    RealKey{"DX", &AppSettings::DX}, RealKey{"DY", &AppSettings::DY},
    RealKey{"DZ", &AppSettings::DZ}, RealKey{"KAKUDO", &AppSettings::KAKUDO},
    RealKey{"w", &AppSettings::w},   RealKey{"v", &AppSettings::v},
};

// Corner points of one track: keys <track><corner><axis>, e.g. "p0x" ... "q3z".
void readCorners(const SettingsValues& file, char track, std::array<Point3, 4>& corners) {
    for (size_t i = 0; i < corners.size(); ++i) {
        std::string prefix = {track, static_cast<char>('0' + i)};
        corners[i].x = file.readReal(prefix + "x");
        corners[i].y = file.readReal(prefix + "y");
        corners[i].z = file.readReal(prefix + "z");
    }
}

// Toward zero, kept within int32 (the dialog shows whole frames per second).
int32_t truncateToInt(float value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace

bool isLibraryFolder(const std::string& bmpFolder, const std::string& home) {
    return (!bmpFolder.empty() && bmpFolder[0] == '/') ||
           (!home.empty() && (bmpFolder == "~" || bmpFolder.starts_with("~/")));
}

std::string photoFolderPathFor(const std::string& programFolder, const std::string& bmpFolder,
                               const std::string& home) {
    if (!bmpFolder.empty() && bmpFolder[0] == '/')
        return bmpFolder;
    if (!home.empty() && (bmpFolder == "~" || bmpFolder.starts_with("~/")))
        return home + bmpFolder.substr(1);
    return programFolder + "/" + bmpFolder;
}

bool loadSettings(AppSettings& s, float& fpsTarget, DialogValues& d, std::string& badKey) {
    badKey.clear();
    if (!settingsFile.open("Settei.ini"))
        return false;
    // One read of the file for every key: a large file costs one pass, not one per key.
    const std::optional<SettingsValues> values = settingsFile.readAll();
    if (!values)
        return false;
    const SettingsValues& file = *values;
    // Without its marker the file counts as missing: no key is at fault.
    if (file.readInt("NORVI") == absentInt)
        return false;

    AppSettings loaded;
    for (const IntKey& key : intKeys)
        loaded.*key.member = file.readInt(key.name);
    for (const RealKey& key : realKeys)
        loaded.*key.member = file.readReal(key.name);
    // An on/off key like the others, on exactly when 1; absent in every Windows-made file.
    loaded.SMOOTH = file.readInt("SMOOTH") == 1 ? 1 : 0;
    const int32_t cacheMb = file.readInt("CACHEMB");
    loaded.CACHEMB = cacheMb == absentInt ? 1024 : cacheMb;
    loaded.SHORTCUT = file.readString("SHORTCUT").value_or("");
    loaded.BMPFOLDER = file.readString("BMPFOLDER").value_or("");
    loaded.EXCLUDE = file.readString("EXCLUDE").value_or("");
    readCorners(file, 'p', loaded.p);
    readCorners(file, 'q', loaded.q);
    float fps = file.readReal("FPS");
    const char* home = std::getenv("HOME");
    loaded.photoFolderPath =
        photoFolderPathFor(programFolder(), loaded.BMPFOLDER, home ? home : "");
    loaded.photoLibrary = isLibraryFolder(loaded.BMPFOLDER, home ? home : "");
    // The program's own folder has no further folders: the key is ignored there.
    if (loaded.photoLibrary) {
        loaded.MOREFOLDERS = file.readString("MOREFOLDERS").value_or("");
        loaded.libraryRoots =
            libraryRootsFor(loaded.photoFolderPath, loaded.MOREFOLDERS, home ? home : "")
                .value_or(std::vector<std::string>{});
    }

    // A text cut to what the reader keeps would name some other file or folder.
    const OverlongTexts overlong{!file.fitsWhole("SHORTCUT"), !file.fitsWhole("BMPFOLDER"),
                                 !file.fitsWhole("EXCLUDE"),
                                 loaded.photoLibrary && !file.fitsWhole("MOREFOLDERS")};
    if (auto key = unusableSettingKey(loaded, overlong)) {
        badKey = *key;
        return false;
    }

    s = std::move(loaded);
    fpsTarget = fps;
    d = DialogValues{s.L,     s.N,     s.LOOPMS,   truncateToInt(fps),
                     s.TIME1, s.TIME2, s.F3DIALOG, s.KEYCHECK};
    return true;
}

bool loadSettings(AppSettings& s, float& fpsTarget, std::string& badKey) {
    return loadSettings(s, fpsTarget, dialogValues, badKey);
}
