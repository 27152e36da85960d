// Values to be stored in the settings file together, as the file will hold them: CP932
// text, numbers formatted as the Windows program formatted them. CIniFile::write stores
// them all with one read and one rewrite of the file.
#pragma once

#include "settings/ProfileText.h"

#include <cstdint>
#include <string>

class SettingsChanges {
public:
    void setInt(const std::string& key, int32_t value); // "%d"
    void setReal(const std::string& key, float value);  // "%f": -0.02 gives -0.020000
    // False, and nothing set, when CP932 cannot express the text (UTF-8).
    bool setString(const std::string& key, const std::string& value);

    // In the order set; a key set twice keeps its last value.
    const profile::KeyValues& entries() const { return entries_; }

private:
    profile::KeyValues entries_;
};
