// loadSettings refusing what the show cannot run with: a missing file or marker, and every
// checked key out of its range, named in the order of the record.
#include "LoadSettingsFixture.h"

#include <filesystem>
#include <ostream>
#include <sys/stat.h>

namespace loadtest {
namespace {

// `count` times "写" in CP932: two bytes each.
std::string twoByteText(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\x8e\xca";
    return text;
}

// Writes a settings file into a temporary program folder, loads it through the fixture and checks
// both the result and the key left in badKey. A failed load with an empty name stands for a
// missing file or marker; otherwise the name is that of the first unusable key in the record's
// order. Single tests cover the marker and the outputs after a refusal, and a parameterised suite
// then changes a few keys of a complete file per case.
TEST_F(LoadSettingsTest, MissingFileFailsWithoutNamingAKey) {
    EXPECT_FALSE(load());
    // The fixture starts badKey as "stale", so an empty string here proves that the load cleared
    // it.
    EXPECT_EQ(badKey, "");
}

TEST_F(LoadSettingsTest, MarkerMustBePresent) {
    // The first element spells out its type because the loop's element type is deduced from it;
    // the braced ones are then converted. -9999 is what an absent number reads as, so a marker
    // with that value cannot be told from a missing one.
    for (std::optional<std::string> marker : {std::optional<std::string>(), {"-9999"}, {""}}) {
        writeSettings(settingsText(completeFile(), {{"NORVI", marker}}));
        EXPECT_FALSE(load()) << marker.value_or("(absent)");
        EXPECT_EQ(badKey, "") << "a file without its marker counts as missing";
    }
    // Presence is what counts, so a marker of 0 still loads.
    writeSettings(settingsText(completeFile(), {{"NORVI", "0"}}));
    EXPECT_TRUE(load()) << badKey;
}

TEST_F(LoadSettingsTest, MarkerAloneIsRefusedNamingTheFirstUnusableKey) {
    // SHORTCUT comes earlier in the record but may be absent, which leaves KEISUU as the first key
    // to fail.
    writeSettings("[DATA]\r\nNORVI=1\r\n");
    EXPECT_FALSE(load());
    EXPECT_EQ(badKey, "KEISUU");
}

TEST_F(LoadSettingsTest, RefusalChangesNothing) {
    writeSettings(settingsText(completeFile()));
    ASSERT_TRUE(load());
    const AppSettings before = s;
    const DialogValues dialogBefore = d;
    // KAKUDO 99 and FPS 45 would load by themselves; the odd L refuses the file, and neither may
    // reach the outputs that the first load filled.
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

// GoogleTest prints a failing parameter through this operator, which it finds because it shares
// ValueCase's namespace.
std::ostream& operator<<(std::ostream& out, const ValueCase& c) {
    for (const auto& [key, value] : c.overrides)
        out << key << "=" << value.value_or("(absent)") << " ";
    return out;
}

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class CheckedValues : public LoadSettingsTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(CheckedValues, AreRefusedOrTakenAsTheyStand) {
    const ValueCase& c = GetParam();
    writeSettings(settingsText(completeFile(), c.overrides));
    EXPECT_EQ(load(), c.badKey.empty());
    // A file that loads must also clear badKey, since the expected name is then empty.
    EXPECT_EQ(badKey, c.badKey);
}

// completeFile has KEISUU 60000, TIME1 3, TIME2 10, BMPWIDTH 256, BMPHEIGHT 128, w 0.6,
// v 0.25. 71583 minutes are the first that the millisecond clock cannot hold.
INSTANTIATE_TEST_SUITE_P(
    Refused, CheckedValues,
    testing::Values(
        ValueCase{{{"TIME1", "0"}}, "TIME1"}, ValueCase{{{"TIME1", "-1"}}, "TIME1"},
        ValueCase{{{"TIME1", std::nullopt}}, "TIME1"}, ValueCase{{{"TIME1", "71583"}}, "TIME1"},
        ValueCase{{{"TIME1", "2147483647"}}, "TIME1"}, ValueCase{{{"TIME2", "0"}}, "TIME2"},
        ValueCase{{{"TIME2", "-30"}}, "TIME2"}, ValueCase{{{"TIME2", std::nullopt}}, "TIME2"},
        ValueCase{{{"TIME2", "71583"}}, "TIME2"}, ValueCase{{{"KEISUU", "0"}}, "KEISUU"},
        ValueCase{{{"KEISUU", "-60000"}}, "KEISUU"},
        ValueCase{{{"KEISUU", std::nullopt}}, "KEISUU"},
        ValueCase{{{"KEISUU", "2147483647"}}, "TIME1"},
        ValueCase{{{"KEISUU", "0"}, {"TIME1", "0"}}, "KEISUU"},
        ValueCase{{{"TIME1", "0"}, {"TIME2", "0"}}, "TIME1"},
        ValueCase{{{"TIME2", "0"}, {"BMPWIDTH", "0"}}, "TIME2"},
        ValueCase{{{"KEISUU", "0"}, {"SHORTCUT", "/x"}}, "SHORTCUT"}, ValueCase{{{"L", "7"}}, "L"},
        ValueCase{{{"L", "4"}}, "L"}, ValueCase{{{"L", "66"}}, "L"},
        ValueCase{{{"L", std::nullopt}}, "L"}, ValueCase{{{"yoko", "0"}}, "yoko"},
        ValueCase{{{"CACHEMB", "0"}}, "CACHEMB"}, ValueCase{{{"CACHEMB", "-1"}}, "CACHEMB"},
        ValueCase{{{"CACHEMB", "1048577"}}, "CACHEMB"}, ValueCase{{{"tate", "-1"}}, "tate"},
        ValueCase{{{"tate", std::nullopt}}, "tate"}, ValueCase{{{"LOOPMS", "0"}}, "LOOPMS"},
        ValueCase{{{"LOOPMS", "-200"}}, "LOOPMS"}, ValueCase{{{"BMPWIDTH", "0"}}, "BMPWIDTH"},
        ValueCase{{{"BMPWIDTH", "8193"}}, "BMPWIDTH"},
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
        // Only a desktop entry's name: the tray menu deletes what it names.
        ValueCase{{{"SHORTCUT", "victim"}}, "SHORTCUT"},
        ValueCase{{{"SHORTCUT", ".profile"}}, "SHORTCUT"},
        ValueCase{{{"SHORTCUT", "Norvi.desktop.bak"}}, "SHORTCUT"},
        ValueCase{{{"SHORTCUT", "Norvi.DESKTOP"}}, "SHORTCUT"},
        ValueCase{{{"SHORTCUT", ".desktop"}}, "SHORTCUT"},
        // Longer than the 127 bytes the reader keeps: cut, the name would be another one.
        ValueCase{{{"SHORTCUT", std::string(120, 'n') + ".desktop"}}, "SHORTCUT"},
        ValueCase{{{"BMPFOLDER", std::string(128, 'f')}}, "BMPFOLDER"},
        ValueCase{{{"BMPFOLDER", std::string("/").append(149, 'f')}}, "BMPFOLDER"},
        ValueCase{{{"BMPFOLDER", twoByteText(64)}}, "BMPFOLDER"},
        ValueCase{{{"BMPFOLDER", std::string(127, 'f') + "\x83\x6d"}}, "BMPFOLDER"},
        // A list of exclusions cut short would leave out another folder than meant.
        ValueCase{{{"EXCLUDE", std::string(60, 'a') + ";" + std::string(67, 'b')}}, "EXCLUDE"},
        // The earlier key in the record is named first.
        ValueCase{
            {{"BMPFOLDER", "/srv/p"}, {"EXCLUDE", std::string(128, 'x')}, {"MOREFOLDERS", "b"}},
            "EXCLUDE"},
        ValueCase{{{"BMPFOLDER", "/srv/p"}, {"MOREFOLDERS", "b"}, {"L", "7"}}, "MOREFOLDERS"},
        ValueCase{{{"L", "7"}, {"BMPWIDTH", "0"}}, "BMPWIDTH"},
        ValueCase{{{"BMPWIDTH", "0"}, {"SHORTCUT", "/x"}}, "SHORTCUT"},
        ValueCase{{{"LOOPMS", "0"}, {"BMPFOLDER", std::string(128, 'f')}}, "LOOPMS"},
        ValueCase{{{"L", "7"}, {"BMPFOLDER", std::string(128, 'f')}}, "BMPFOLDER"}));

INSTANTIATE_TEST_SUITE_P(
    Taken, CheckedValues,
    testing::Values(ValueCase{{{"L", "6"}}, ""}, ValueCase{{{"L", "64"}}, ""},
                    // The settings dialog's range, 1 to 60 minutes.
                    ValueCase{{{"TIME1", "1"}, {"TIME2", "1"}}, ""},
                    ValueCase{{{"TIME1", "60"}, {"TIME2", "60"}}, ""},
                    ValueCase{{{"TIME1", "71582"}, {"TIME2", "71582"}}, ""},
                    ValueCase{{{"KEISUU", "1"}, {"TIME1", "2147483647"}}, ""},
                    ValueCase{{{"KEISUU", "2147483647"}, {"TIME1", "1"}, {"TIME2", "2"}}, ""},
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
                    ValueCase{{{"SHORTCUT", "..desktop"}}, ""},
                    // No name makes no shortcut.
                    ValueCase{{{"SHORTCUT", std::nullopt}}, ""}, ValueCase{{{"SHORTCUT", ""}}, ""},
                    // Exactly what the reader keeps.
                    ValueCase{{{"SHORTCUT", std::string(119, 'n') + ".desktop"}}, ""},
                    ValueCase{{{"BMPFOLDER", std::string(127, 'f')}}, ""},
                    ValueCase{{{"BMPFOLDER", std::string("f").append(twoByteText(63))}}, ""},
                    // The cache's limit, from a megabyte to a terabyte; absent: 1024.
                    ValueCase{{{"CACHEMB", "1"}}, ""}, ValueCase{{{"CACHEMB", "1048576"}}, ""},
                    ValueCase{{{"CACHEMB", std::nullopt}}, ""},
                    ValueCase{{{"EXCLUDE", std::string(60, 'a') + ";" + std::string(66, 'b')}}, ""},
                    ValueCase{{{"EXCLUDE", std::nullopt}}, ""}));

// A file of every kind the reader refuses is taken as broken, no key named: the load
// neither waits nor reads what it cannot use.
TEST_F(LoadSettingsTest, FilesTheReaderRefusesFailWithoutNamingAKey) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"over 1 MB",
         [](const std::string& path) {
             testfiles::writeBytes(path, settingsText(completeFile()) + ";" +
                                             std::string(2 << 20, 'x') + "\r\n");
         }},
        {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"a dangling link",
         [](const std::string& path) { std::filesystem::create_symlink(path + ".gone", path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.file("Settei.ini"));
        c.make(folder.file("Settei.ini"));
        EXPECT_FALSE(load());
        EXPECT_EQ(badKey, "");
    }
    // Just within the bound, the file loads.
    std::string text = settingsText(completeFile());
    text += ";";
    text.append((1 << 20) - text.size() - 2, 'x');
    text += "\r\n";
    ASSERT_EQ(text.size(), std::size_t(1) << 20);
    std::filesystem::remove_all(folder.file("Settei.ini"));
    writeSettings(text);
    EXPECT_TRUE(load()) << badKey;
}

} // namespace
} // namespace loadtest
