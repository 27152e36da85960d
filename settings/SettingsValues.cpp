#include "settings/SettingsValues.h"

#include "platform/Cp932.h"
#include "settings/ValueText.h"

namespace {

constexpr const char* section = "DATA";
constexpr int32_t absentInt = -9999;
constexpr float absentReal = -9999.0f;

} // namespace

SettingsValues::SettingsValues(std::string_view text) : values_(text, section) {}

int32_t SettingsValues::readInt(std::string_view key) const {
    auto value = values_.find(key);
    if (!value || value->empty())
        return absentInt;
    return valuetext::leadingInteger(*value);
}

float SettingsValues::readReal(std::string_view key) const {
    const std::string value = keptValue(key);
    if (value == "#")
        return absentReal;
    return valuetext::leadingReal(value);
}

std::optional<std::string> SettingsValues::readString(std::string_view key) const {
    const std::string value = keptValue(key);
    if (value == "#")
        return std::nullopt;
    return platform::cp932ToUtf8(value);
}

std::string SettingsValues::keptValue(std::string_view key) const {
    auto value = values_.find(key);
    if (!value)
        return "#";
    // Read into a C string, as on Windows: a zero byte ends the value.
    std::string kept = valuetext::kept(*value);
    if (size_t zero = kept.find('\0'); zero != std::string::npos)
        kept.resize(zero);
    return kept;
}

bool SettingsValues::fitsWhole(std::string_view key) const {
    auto value = values_.find(key);
    return !value || value->size() <= valuetext::keptBytes;
}
