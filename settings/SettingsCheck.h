// The values the program cannot run with: later stages divide by them, size buffers and
// loops or time the show with them, or would reach outside their folders with them, so a
// file holding them is refused at start-up instead.
#pragma once

#include "settings/AppSettings.h"

#include <optional>
#include <string>

// The key of the first such value, in the order of the settings record; empty when every
// value is usable.
std::optional<std::string> unusableSettingKey(const AppSettings& s);
