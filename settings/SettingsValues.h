// The values of section DATA of the settings file, from one read of the file. The text is
// split and indexed once, for any number of keys. Each read converts its value as
// GetPrivateProfileInt and GetPrivateProfileString with a buffer of 128 bytes did.
#pragma once

#include "settings/ProfileText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class SettingsValues {
public:
    // No file: every key is absent.
    SettingsValues() = default;
    // `text`: the raw (CP932) bytes of the file.
    explicit SettingsValues(std::string_view text);

    // -9999 when the key is absent or empty; the leading signed decimal number otherwise,
    // 0 when the value does not start with one.
    int32_t readInt(std::string_view key) const;
    // -9999.0 when the key is absent or its kept value is "#"; strtod of it otherwise.
    float readReal(std::string_view key) const;
    // Empty when the key is absent or its kept value is "#"; UTF-8.
    std::optional<std::string> readString(std::string_view key) const;
    // The value as a reader keeps it (at most 127 bytes, CP932), "#" for an absent key.
    std::string keptValue(std::string_view key) const;
    // False when the value is longer than a reader keeps, so that a read would cut it.
    bool fitsWhole(std::string_view key) const;

private:
    profile::SectionValues values_;
};
