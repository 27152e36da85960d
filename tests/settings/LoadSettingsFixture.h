// loadSettings on whole settings files: a complete, usable file as installed and edited by
// hand, overrides of single keys, and the fixture that loads it from a temporary program
// folder.
#pragma once

#include "settings/LoadSettings.h"

#include "TestFiles.h"
#include "platform/FakePlatform.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace loadtest {

using Overrides = std::map<std::string, std::optional<std::string>>; // nullopt: drop the key

// Corner coordinates: track p positive, q negative, 3 * corner + axis + 0.5.
inline void addCornerKeys(std::vector<std::pair<std::string, std::string>>& keys) {
    for (char track : {'p', 'q'}) {
        for (int corner = 0; corner < 4; ++corner) {
            for (int axis = 0; axis < 3; ++axis) {
                std::string key = {track, static_cast<char>('0' + corner), "xyz"[axis]};
                std::string value = std::to_string(3 * corner + axis) + ".5";
                keys.emplace_back(key, track == 'q' ? "-" + value : value);
            }
        }
    }
}

// A complete, usable settings file, as installed and then edited by hand (some keys in
// another case or with blanks).
inline std::vector<std::pair<std::string, std::string>> completeFile() {
    std::vector<std::pair<std::string, std::string>> keys = {
        {"NORVI", "1"},
        {"RANDOMDISP", "1"},
        {"SHORTCUT", "Norvi.desktop"},
        {"ANGSW", "0"},
        {"ANG", "1"},
        {"FIRST", "0"},
        {"DESKTOP", "1"},
        {"STARTUP", "0"},
        {"ANIMATION", "1"},
        {"ANIMATEINTERVAL", "500"},
        {"ANIMATEPATTERN", "2"},
        {"KEISUU", "60000"},
        {"TIME1", "3"},
        {"TIME2", "10"},
        {"F1LEFT", "-8"},
        {"F1TOP", "10"},
        {"F1H", "600"},
        {"F1W", "800"},
        {"F1MINH", "200"},
        {"F1MINW", "300"},
        {"F3MINH", "150"},
        {"F3MINW", "250"},
        {"F3LEFT", "900"},
        {"F3TOP", "20"},
        {"F3H", "151"},
        {"F3W", "251"},
        {"F3DIALOG", "2"},
        {"KEYCHECK", "0"},
        {"BMPWIDTH", "256"},
        {"BMPHEIGHT", "128"},
        {"DX", "0.5"},
        {"DY", "-0.040000"},
        {"DZ", "-3"},
        {"Kakudo ", " 12.300000"},
        {"ALPHAX", "40"},
        {"ALPHAY", "30"},
        {"YOKO", "10"},
        {"tate", "12"},
        {"w", "0.6"},
        {"v", "0.25"},
        {"LOOPMS", "6000"},
        {"BMPFOLDER", "photos"},
        {"L", "8"},
        {"N", "3"},
        {"FPS", "29.9"},
        {"KEIKA", "unknown keys are ignored"},
    };
    addCornerKeys(keys);
    return keys;
}

inline float cornerValue(char track, int corner, int axis) {
    float value = static_cast<float>(3 * corner + axis) + 0.5f;
    return track == 'q' ? -value : value;
}

// Key as the file's reader sees it: blanks trimmed, case ignored.
inline std::string normalKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The keys as a CRLF file; an override replaces (or drops) the key of the same name and is
// added at the end when the key is not listed.
inline std::string settingsText(const std::vector<std::pair<std::string, std::string>>& keys,
                                const Overrides& overrides = {}) {
    std::map<std::string, std::optional<std::string>> pending;
    for (const auto& [key, value] : overrides)
        pending[normalKey(key)] = value;
    std::string text = "[DATA]\r\n";
    for (const auto& [key, value] : keys) {
        auto it = pending.find(normalKey(key));
        if (it == pending.end()) {
            text += key + "=" + value + "\r\n";
            continue;
        }
        if (it->second)
            text += key + "=" + *it->second + "\r\n";
        pending.erase(it);
    }
    for (const auto& [key, value] : overrides) {
        if (pending.count(normalKey(key)) && value)
            text += key + "=" + *value + "\r\n";
    }
    return text;
}

class LoadSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        platform.fake.exePath = folder.path + "/norvi";
    }
    void writeSettings(const std::string& text) {
        testfiles::writeBytes(folder.file("Settei.ini"), text);
    }
    bool load() { return loadSettings(s, fps, d, badKey); }

    testfiles::TempFolder folder;
    platform::ScopedFakePlatform platform;
    AppSettings s;
    float fps = 0;
    DialogValues d;
    std::string badKey = "stale";
};

} // namespace loadtest
