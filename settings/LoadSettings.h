// Reads Settei.ini once at start-up into the settings record and the dialog's values.
#pragma once

#include "settings/AppSettings.h"

#include <string>

// The values the settings dialog shows and saves, filled by loadSettings.
extern DialogValues dialogValues;

// Opens Settei.ini in the program folder and reads every key. False when the file is
// missing or unreadable, lacks its marker NORVI, or holds a value the show cannot run
// with; `badKey` then names the key at fault (empty for a missing file). Nothing is
// changed on false.
bool loadSettings(AppSettings& s, float& fpsTarget, DialogValues& d, std::string& badKey);
// The photo folder BMPFOLDER names: an absolute path as it stands, "~/..." in the home
// folder, anything else inside the program folder.
// The folder photoFolderPathFor gives is a library of the user's, not the program's own.
bool isLibraryFolder(const std::string& bmpFolder, const std::string& home);
std::string photoFolderPathFor(const std::string& programFolder, const std::string& bmpFolder,
                               const std::string& home);
// The program's call: fills `s`, `fpsTarget` and the process-wide dialogValues.
bool loadSettings(AppSettings& s, float& fpsTarget, std::string& badKey);
