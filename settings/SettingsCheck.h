// The values the program cannot run with: later stages divide by them, size buffers and
// loops or time the show with them, or would reach outside their folders with them, so a
// file holding them is refused at start-up instead.
#pragma once

#include "settings/AppSettings.h"

#include <optional>
#include <string>

// The text keys whose value in the file is longer than the reader keeps (127 bytes): the
// record holds only their beginning.
struct OverlongTexts {
    bool SHORTCUT = false;
    bool BMPFOLDER = false;
    bool EXCLUDE = false;
    bool MOREFOLDERS = false;
};

// The key of the first such value, in the order of the settings record; empty when every
// value is usable.
std::optional<std::string> unusableSettingKey(const AppSettings& s,
                                              const OverlongTexts& overlong = {});
