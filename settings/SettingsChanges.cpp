#include "settings/SettingsChanges.h"

#include "platform/Cp932.h"
#include "settings/ValueText.h"

void SettingsChanges::setInt(const std::string& key, int32_t value) {
    entries_.emplace_back(key, valuetext::intText(value));
}

void SettingsChanges::setReal(const std::string& key, float value) {
    entries_.emplace_back(key, valuetext::realText(value));
}

bool SettingsChanges::setString(const std::string& key, const std::string& value) {
    auto bytes = platform::utf8ToCp932(value);
    if (!bytes)
        return false;
    entries_.emplace_back(key, std::move(*bytes));
    return true;
}
