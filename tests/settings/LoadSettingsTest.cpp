// loadSettings on whole settings files: every key into its member, the dialog's values,
// absent values, and the values the show cannot run with.
#include "settings/LoadSettings.h"

#include "TestFiles.h"
#include "platform/FakePlatform.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Overrides = std::map<std::string, std::optional<std::string>>; // nullopt: drop the key

// A complete, usable settings file, as installed and then edited by hand (some keys in
// another case or with blanks).
std::vector<std::pair<std::string, std::string>> completeFile() {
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
    // Corner coordinates: track p positive, q negative, 3 * corner + axis + 0.5.
    for (char track : {'p', 'q'}) {
        for (int corner = 0; corner < 4; ++corner) {
            for (int axis = 0; axis < 3; ++axis) {
                std::string key = {track, static_cast<char>('0' + corner), "xyz"[axis]};
                std::string value = std::to_string(3 * corner + axis) + ".5";
                keys.emplace_back(key, track == 'q' ? "-" + value : value);
            }
        }
    }
    return keys;
}

float cornerValue(char track, int corner, int axis) {
    float value = static_cast<float>(3 * corner + axis) + 0.5f;
    return track == 'q' ? -value : value;
}

// Key as the file's reader sees it: blanks trimmed, case ignored.
std::string normalKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The keys as a CRLF file; an override replaces (or drops) the key of the same name and is
// added at the end when the key is not listed.
std::string settingsText(const std::vector<std::pair<std::string, std::string>>& keys,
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

TEST_F(LoadSettingsTest, ReadsEveryKeyIntoItsMember) {
    writeSettings(settingsText(completeFile()));
    ASSERT_TRUE(load()) << badKey;
    EXPECT_EQ(badKey, "");

    EXPECT_EQ(s.RANDOMDISP, 1);
    EXPECT_EQ(s.SHORTCUT, "Norvi.desktop");
    EXPECT_EQ(s.ANGSW, 0);
    EXPECT_EQ(s.ANG, 1);
    EXPECT_EQ(s.FIRST, 0);
    EXPECT_EQ(s.DESKTOP, 1);
    EXPECT_EQ(s.STARTUP, 0);
    EXPECT_EQ(s.ANIMATION, 1);
    EXPECT_EQ(s.ANIMATEINTERVAL, 500);
    EXPECT_EQ(s.ANIMATEPATTERN, 2);
    EXPECT_EQ(s.KEISUU, 60000);
    EXPECT_EQ(s.TIME1, 3);
    EXPECT_EQ(s.TIME2, 10);
    EXPECT_EQ(s.F1LEFT, -8);
    EXPECT_EQ(s.F1TOP, 10);
    EXPECT_EQ(s.F1H, 600);
    EXPECT_EQ(s.F1W, 800);
    EXPECT_EQ(s.F1MINH, 200);
    EXPECT_EQ(s.F1MINW, 300);
    EXPECT_EQ(s.F3MINH, 150);
    EXPECT_EQ(s.F3MINW, 250);
    EXPECT_EQ(s.F3LEFT, 900);
    EXPECT_EQ(s.F3TOP, 20);
    EXPECT_EQ(s.F3H, 151);
    EXPECT_EQ(s.F3W, 251);
    EXPECT_EQ(s.F3DIALOG, 2);
    EXPECT_EQ(s.KEYCHECK, 0);
    EXPECT_EQ(s.BMPWIDTH, 256);
    EXPECT_EQ(s.BMPHEIGHT, 128);
    EXPECT_FLOAT_EQ(s.DX, 0.5f);
    EXPECT_FLOAT_EQ(s.DY, -0.04f);
    EXPECT_FLOAT_EQ(s.DZ, -3.0f);
    EXPECT_FLOAT_EQ(s.KAKUDO, 12.3f);
    EXPECT_EQ(s.ALPHAX, 40);
    EXPECT_EQ(s.ALPHAY, 30);
    EXPECT_EQ(s.yoko, 10);
    EXPECT_EQ(s.tate, 12);
    EXPECT_FLOAT_EQ(s.w, 0.6f);
    EXPECT_FLOAT_EQ(s.v, 0.25f);
    EXPECT_EQ(s.LOOPMS, 6000);
    EXPECT_EQ(s.BMPFOLDER, "photos");
    EXPECT_EQ(s.photoFolderPath, folder.path + "/photos");
    EXPECT_EQ(s.L, 8);
    EXPECT_EQ(s.N, 3);
    for (int corner = 0; corner < 4; ++corner) {
        for (auto [track, points] : {std::pair{'p', &s.p}, std::pair{'q', &s.q}}) {
            const Point3& point = (*points)[static_cast<size_t>(corner)];
            EXPECT_FLOAT_EQ(point.x, cornerValue(track, corner, 0)) << track << corner;
            EXPECT_FLOAT_EQ(point.y, cornerValue(track, corner, 1)) << track << corner;
            EXPECT_FLOAT_EQ(point.z, cornerValue(track, corner, 2)) << track << corner;
        }
    }
    EXPECT_FLOAT_EQ(fps, 29.9f);

    EXPECT_EQ(d.L, 8);
    EXPECT_EQ(d.N, 3);
    EXPECT_EQ(d.LOOPMS, 6000);
    EXPECT_EQ(d.FPS, 29);
    EXPECT_EQ(d.TIME1, 3);
    EXPECT_EQ(d.TIME2, 10);
    EXPECT_EQ(d.F3DIALOG, 2);
    EXPECT_EQ(d.KEYCHECK, 0);
}

TEST_F(LoadSettingsTest, DialogTakesTheFrameRateTruncatedTowardZero) {
    const std::pair<const char*, int32_t> cases[] = {{"20", 20},     {"29.9", 29}, {"59.999", 59},
                                                     {"-29.9", -29}, {"#", -9999}, {"abc", 0}};
    for (const auto& [text, expected] : cases) {
        writeSettings(settingsText(completeFile(), {{"FPS", text}}));
        ASSERT_TRUE(load()) << text;
        EXPECT_EQ(d.FPS, expected) << text;
    }
}

TEST_F(LoadSettingsTest, TextKeysConvertFromCp932AndHashMeansEmpty) {
    // "写真" in CP932.
    writeSettings(
        settingsText(completeFile(), {{"BMPFOLDER", "\x8e\xca\x90\x5e"}, {"SHORTCUT", "#"}}));
    ASSERT_TRUE(load()) << badKey;
    EXPECT_EQ(s.BMPFOLDER, "写真");
    EXPECT_EQ(s.photoFolderPath, folder.path + "/写真");
    EXPECT_EQ(s.SHORTCUT, "");

    writeSettings(settingsText(completeFile(), {{"BMPFOLDER", "#"}}));
    ASSERT_TRUE(load()) << badKey;
    EXPECT_EQ(s.BMPFOLDER, "");
    EXPECT_EQ(s.photoFolderPath, folder.path + "/");
}

TEST_F(LoadSettingsTest, KeysOutsideTheCheckedOnesMayBeAbsent) {
    Overrides kept = {{"NORVI", "1"},     {"BMPWIDTH", "256"}, {"BMPHEIGHT", "128"},
                      {"ALPHAX", "0"},    {"ALPHAY", "0"},     {"yoko", "1"},
                      {"tate", "1"},      {"w", "0.6"},        {"v", "0.25"},
                      {"LOOPMS", "5000"}, {"L", "6"}};
    writeSettings(settingsText({}, kept));
    ASSERT_TRUE(load()) << badKey;
    EXPECT_EQ(s.RANDOMDISP, -9999);
    EXPECT_EQ(s.KEISUU, -9999);
    EXPECT_EQ(s.F3DIALOG, -9999);
    EXPECT_EQ(s.F1LEFT, -9999);
    EXPECT_EQ(s.N, -9999);
    EXPECT_FLOAT_EQ(s.KAKUDO, -9999.0f);
    EXPECT_FLOAT_EQ(s.DX, -9999.0f);
    EXPECT_FLOAT_EQ(s.p[0].x, -9999.0f);
    EXPECT_FLOAT_EQ(s.q[3].z, -9999.0f);
    EXPECT_EQ(s.SHORTCUT, "");
    EXPECT_EQ(s.BMPFOLDER, "");
    EXPECT_EQ(s.photoFolderPath, folder.path + "/");
    EXPECT_FLOAT_EQ(fps, -9999.0f);
    EXPECT_EQ(d.FPS, -9999);
    EXPECT_EQ(d.N, -9999);
    EXPECT_EQ(d.TIME1, -9999);
    EXPECT_EQ(d.KEYCHECK, -9999);
    EXPECT_EQ(d.L, 6);
}

TEST_F(LoadSettingsTest, MissingFileFailsWithoutNamingAKey) {
    EXPECT_FALSE(load());
    EXPECT_EQ(badKey, "");
}

TEST_F(LoadSettingsTest, MarkerMustBePresent) {
    for (std::optional<std::string> marker : {std::optional<std::string>(), {"-9999"}, {""}}) {
        writeSettings(settingsText(completeFile(), {{"NORVI", marker}}));
        EXPECT_FALSE(load()) << marker.value_or("(absent)");
        EXPECT_EQ(badKey, "") << "a file without its marker counts as missing";
    }
    writeSettings(settingsText(completeFile(), {{"NORVI", "0"}}));
    EXPECT_TRUE(load()) << badKey;
}

TEST_F(LoadSettingsTest, MarkerAloneIsRefusedNamingTheFirstUnusableKey) {
    writeSettings("[DATA]\r\nNORVI=1\r\n");
    EXPECT_FALSE(load());
    EXPECT_EQ(badKey, "BMPWIDTH");
}

TEST_F(LoadSettingsTest, RefusalChangesNothing) {
    writeSettings(settingsText(completeFile()));
    ASSERT_TRUE(load());
    const AppSettings before = s;
    const DialogValues dialogBefore = d;
    writeSettings(settingsText(completeFile(), {{"L", "7"}, {"KAKUDO", "99"}, {"FPS", "45"}}));
    EXPECT_FALSE(load());
    EXPECT_EQ(s.L, before.L);
    EXPECT_FLOAT_EQ(s.KAKUDO, before.KAKUDO);
    EXPECT_FLOAT_EQ(fps, 29.9f);
    EXPECT_EQ(d.L, dialogBefore.L);
    EXPECT_EQ(d.FPS, dialogBefore.FPS);
}

struct ValueCase {
    Overrides overrides;
    std::string badKey; // empty: the file loads
};

std::ostream& operator<<(std::ostream& out, const ValueCase& c) {
    for (const auto& [key, value] : c.overrides)
        out << key << "=" << value.value_or("(absent)") << " ";
    return out;
}

class CheckedValues : public LoadSettingsTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(CheckedValues, AreRefusedOrTakenAsTheyStand) {
    const ValueCase& c = GetParam();
    writeSettings(settingsText(completeFile(), c.overrides));
    EXPECT_EQ(load(), c.badKey.empty());
    EXPECT_EQ(badKey, c.badKey);
}

// completeFile has BMPWIDTH 256, BMPHEIGHT 128, w 0.6, v 0.25.
INSTANTIATE_TEST_SUITE_P(
    Refused, CheckedValues,
    testing::Values(
        ValueCase{{{"L", "7"}}, "L"}, ValueCase{{{"L", "4"}}, "L"}, ValueCase{{{"L", "66"}}, "L"},
        ValueCase{{{"L", std::nullopt}}, "L"}, ValueCase{{{"yoko", "0"}}, "yoko"},
        ValueCase{{{"tate", "-1"}}, "tate"}, ValueCase{{{"tate", std::nullopt}}, "tate"},
        ValueCase{{{"LOOPMS", "0"}}, "LOOPMS"}, ValueCase{{{"LOOPMS", "-200"}}, "LOOPMS"},
        ValueCase{{{"BMPWIDTH", "0"}}, "BMPWIDTH"}, ValueCase{{{"BMPWIDTH", "8193"}}, "BMPWIDTH"},
        ValueCase{{{"BMPHEIGHT", "-5"}}, "BMPHEIGHT"},
        ValueCase{{{"BMPHEIGHT", "8193"}}, "BMPHEIGHT"}, ValueCase{{{"ALPHAX", "-1"}}, "ALPHAX"},
        ValueCase{{{"ALPHAX", "256"}}, "ALPHAX"}, ValueCase{{{"ALPHAX", std::nullopt}}, "ALPHAX"},
        ValueCase{{{"ALPHAY", "127"}}, "ALPHAY"}, ValueCase{{{"ALPHAY", "-1"}}, "ALPHAY"},
        ValueCase{{{"w", std::nullopt}}, "w"}, ValueCase{{{"v", "#"}}, "v"},
        ValueCase{{{"w", "-0.5"}}, "w"}, ValueCase{{{"v", "-0.3"}}, "v"},
        ValueCase{{{"w", "0"}, {"v", "0"}}, "w"}, ValueCase{{{"w", "nan"}}, "w"},
        ValueCase{{{"SHORTCUT", "../../.profile"}}, "SHORTCUT"},
        ValueCase{{{"SHORTCUT", "autostart/x.desktop"}}, "SHORTCUT"},
        ValueCase{{{"SHORTCUT", ".."}}, "SHORTCUT"}, ValueCase{{{"SHORTCUT", "."}}, "SHORTCUT"},
        // The earlier key in the record is named first.
        ValueCase{{{"L", "7"}, {"BMPWIDTH", "0"}}, "BMPWIDTH"},
        ValueCase{{{"BMPWIDTH", "0"}, {"SHORTCUT", "/x"}}, "SHORTCUT"}));

INSTANTIATE_TEST_SUITE_P(
    Taken, CheckedValues,
    testing::Values(ValueCase{{{"L", "6"}}, ""}, ValueCase{{{"L", "64"}}, ""},
                    ValueCase{{{"N", "100"}}, ""}, ValueCase{{{"N", std::nullopt}}, ""},
                    ValueCase{{{"yoko", "1"}, {"tate", "1"}}, ""}, ValueCase{{{"LOOPMS", "1"}}, ""},
                    ValueCase{{{"BMPWIDTH", "8192"}, {"BMPHEIGHT", "8192"}}, ""},
                    ValueCase{{{"BMPWIDTH", "1"}, {"ALPHAX", "0"}}, ""},
                    ValueCase{{{"BMPHEIGHT", "2"}, {"ALPHAY", "0"}}, ""},
                    ValueCase{{{"ALPHAX", "255"}, {"ALPHAY", "126"}}, ""},
                    ValueCase{{{"w", "0.1"}, {"v", "-0.04"}}, ""},
                    ValueCase{{{"w", "-0.4"}, {"v", "0.25"}}, ""},
                    // Hostile to a shell but a file name all the same; split at the blank
                    // when handed to the shortcut script, which then refuses it.
                    ValueCase{{{"SHORTCUT", "$(touch x);'q'\"`x`\x83\x6d ..desktop"}}, ""},
                    ValueCase{{{"SHORTCUT", "..desktop"}}, ""}));

TEST_F(LoadSettingsTest, ProgramsCallFillsTheSharedDialogValues) {
    writeSettings(settingsText(completeFile(), {{"L", "12"}, {"FPS", "40"}}));
    dialogValues = DialogValues{};
    ASSERT_TRUE(loadSettings(s, fps, badKey));
    EXPECT_EQ(dialogValues.L, 12);
    EXPECT_EQ(dialogValues.FPS, 40);
    EXPECT_EQ(dialogValues.TIME2, 10);
}

TEST(LoadFailureMessage, NamesTheKeyOnASecondLine) {
    EXPECT_EQ(loadFailureMessage(""), "設定ファイルがないか、壊れています。");
    std::string message = loadFailureMessage("ALPHAY");
    EXPECT_EQ(message.substr(0, message.find('\n')), "設定ファイルがないか、壊れています。");
    EXPECT_NE(message.find("\n"), std::string::npos);
    EXPECT_NE(message.find("ALPHAY", message.find('\n')), std::string::npos);
}

} // namespace
