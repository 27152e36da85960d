// CIniFile on real files in a temporary program folder: conversions, CP932, the number
// formats and the atomic rewrite.
#include "settings/CIniFile.h"

#include "TestFiles.h"
#include "platform/FakePlatform.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <ostream>

using testfiles::readBytes;
using testfiles::writeBytes;

namespace {

class IniFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        platform.fake.exePath = folder.path + "/norvi";
    }
    // Writes the file and opens it.
    void useFile(const std::string& bytes) {
        writeBytes(settingsPath(), bytes);
        ASSERT_TRUE(ini.open("Settei.ini"));
    }
    std::string settingsPath() const { return folder.file("Settei.ini"); }

    testfiles::TempFolder folder;
    platform::ScopedFakePlatform platform;
    CIniFile ini;
};

TEST_F(IniFileTest, OpenFindsTheFileInTheProgramFolder) {
    EXPECT_TRUE(ini.path.empty());
    EXPECT_FALSE(ini.open("Settei.ini"));
    EXPECT_EQ(ini.path, settingsPath()); // kept although the file is missing

    writeBytes(settingsPath(), "[DATA]\r\nNORVI=1\r\n");
    EXPECT_TRUE(ini.open("Settei.ini"));
    EXPECT_EQ(ini.readInt("NORVI"), 1);
}

TEST_F(IniFileTest, OpenRefusesWhatCannotBeReadAsAFile) {
    std::filesystem::create_directory(settingsPath());
    EXPECT_FALSE(ini.open("Settei.ini"));
    std::filesystem::remove(settingsPath());

    writeBytes(settingsPath(), "[DATA]\r\nNORVI=1\r\n");
    std::filesystem::permissions(settingsPath(), std::filesystem::perms::none);
    testfiles::PermissionsEnforced enforced;
    EXPECT_FALSE(ini.open("Settei.ini"));
    EXPECT_EQ(ini.readInt("NORVI"), -9999);
}

TEST_F(IniFileTest, ReadsSeeTheFileAsItIsNow) {
    useFile("[DATA]\r\nL=6\r\n");
    EXPECT_EQ(ini.readInt("L"), 6);
    writeBytes(settingsPath(), "[DATA]\r\nL=8\r\n");
    EXPECT_EQ(ini.readInt("L"), 8);
}

struct IntCase {
    const char* line; // null: the key is absent
    int32_t expected;
};

std::ostream& operator<<(std::ostream& out, const IntCase& c) {
    return out << (c.line ? c.line : "(absent)");
}

class ReadInt : public IniFileTest, public testing::WithParamInterface<IntCase> {};

TEST_P(ReadInt, ConvertsLikeGetPrivateProfileInt) {
    const IntCase& c = GetParam();
    useFile(std::string("[DATA]\r\n") + (c.line ? c.line : "OTHER=5") + "\r\n");
    EXPECT_EQ(ini.readInt("K"), c.expected) << (c.line ? c.line : "(absent)");
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReadInt,
    testing::Values(IntCase{nullptr, -9999}, IntCase{"K=", -9999}, IntCase{"K=  ", -9999},
                    IntCase{"K=6", 6}, IntCase{"K=-40", -40}, IntCase{"K=+7", 7}, IntCase{"K=0", 0},
                    IntCase{"K=12abc", 12}, IntCase{"K=1.9", 1}, IntCase{"K=abc", 0},
                    IntCase{"K=-", 0}, IntCase{"K= 5 ", 5}, IntCase{"K=\"42\"", 42},
                    IntCase{"K=-9999", -9999}, IntCase{"K=2147483647", INT32_MAX},
                    IntCase{"K=-2147483648", INT32_MIN}, IntCase{"K=99999999999", INT32_MAX},
                    IntCase{"K=-99999999999", INT32_MIN}));

struct RealCase {
    const char* line; // null: the key is absent
    float expected;
};

std::ostream& operator<<(std::ostream& out, const RealCase& c) {
    return out << (c.line ? c.line : "(absent)");
}

class ReadReal : public IniFileTest, public testing::WithParamInterface<RealCase> {};

TEST_P(ReadReal, ConvertsWithStrtod) {
    const RealCase& c = GetParam();
    useFile(std::string("[DATA]\r\n") + (c.line ? c.line : "OTHER=5") + "\r\n");
    EXPECT_FLOAT_EQ(ini.readReal("K"), c.expected) << (c.line ? c.line : "(absent)");
}

INSTANTIATE_TEST_SUITE_P(Values, ReadReal,
                         testing::Values(RealCase{nullptr, -9999.0f}, RealCase{"K=#", -9999.0f},
                                         RealCase{"K='#'", -9999.0f}, RealCase{"K=", 0.0f},
                                         RealCase{"K=abc", 0.0f}, RealCase{"K=20", 20.0f},
                                         RealCase{"K=29.9", 29.9f}, RealCase{"K=12.300000", 12.3f},
                                         RealCase{"K=-0.040000", -0.04f},
                                         RealCase{"K=1e3x", 1000.0f}, RealCase{"K=#1", 0.0f}));

TEST_F(IniFileTest, ReadRealKeepsHugeValuesDefined) {
    useFile("[DATA]\r\nK=1e300\r\nM=-1e300\r\n");
    EXPECT_EQ(ini.readReal("K"), INFINITY);
    EXPECT_EQ(ini.readReal("M"), -INFINITY);
}

TEST_F(IniFileTest, NumbersIgnoreTheSessionsDecimalComma) {
    // tools/install-packages.sh --with-tests generates it; without it this test proves nothing.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_FAIL() << "the locale de_DE.UTF-8 is not installed";
    useFile("[DATA]\r\nK=12.5\r\n");
    float read = ini.readReal("K");
    bool written = ini.writeReal("K", -0.02f);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_FLOAT_EQ(read, 12.5f);
    EXPECT_TRUE(written);
    EXPECT_EQ(readBytes(settingsPath()), "[DATA]\r\nK=-0.020000\r\n");
}

TEST_F(IniFileTest, ReadStringTreatsHashAsAbsent) {
    useFile("[DATA]\r\nA=#\r\nB=\r\nC=x\r\nD=##\r\n");
    EXPECT_EQ(ini.readString("A"), std::nullopt);
    EXPECT_EQ(ini.readString("MISSING"), std::nullopt);
    EXPECT_EQ(ini.readString("B"), "");
    EXPECT_EQ(ini.readString("C"), "x");
    EXPECT_EQ(ini.readString("D"), "##");
}

TEST_F(IniFileTest, ReadsAtMost127BytesOfAValue) {
    // R's 128th and 129th bytes would make it 12 instead of 1.
    useFile("[DATA]\r\nK=" + std::string(200, 'a') + "\r\nR=" + std::string(126, '0') + "12\r\n");
    EXPECT_EQ(ini.readString("K"), std::string(127, 'a'));
    EXPECT_EQ(std::strlen(ini.lastValue()), 127u);
    EXPECT_FLOAT_EQ(ini.readReal("R"), 1.0f);
}

TEST_F(IniFileTest, CutDoesNotSplitADoubleByteCharacter) {
    // 'a' then 70 times "画": the 127-byte limit falls inside the 64th character.
    std::string value = "a";
    for (int i = 0; i < 70; ++i)
        value += "\x89\xe6";
    useFile("[DATA]\r\nK=" + value + "\r\n");
    std::string expected = "a";
    for (int i = 0; i < 63; ++i)
        expected += "画";
    EXPECT_EQ(ini.readString("K"), expected);
}

TEST_F(IniFileTest, TextIsCp932OnDiskAndUtf8InTheProgram) {
    useFile("[DATA]\r\nNORVI=1\r\n");
    // ～ and ① are where CP932 and strict Shift_JIS disagree.
    ASSERT_TRUE(ini.writeString("ERRORMSG", "画像ファイルが足りない"));
    ASSERT_TRUE(ini.writeString("S", "～①"));
    EXPECT_EQ(readBytes(settingsPath()),
              "[DATA]\r\nNORVI=1\r\n"
              "ERRORMSG=\x89\xe6\x91\x9c\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x91\xab\x82\xe8"
              "\x82\xc8\x82\xa2\r\n"
              "S=\x81\x60\x87\x40\r\n");
    EXPECT_EQ(ini.readString("ERRORMSG"), "画像ファイルが足りない");
    EXPECT_EQ(ini.readString("S"), "～①");
}

TEST_F(IniFileTest, TextCp932CannotHoldIsNotWritten) {
    const std::string before = "[DATA]\r\nS=old\r\n";
    useFile(before);
    EXPECT_FALSE(ini.writeString("S", "한국어"));
    EXPECT_FALSE(ini.writeString("S", "line\nbreak"));
    EXPECT_EQ(readBytes(settingsPath()), before);
}

TEST_F(IniFileTest, NumbersAreWrittenWithPercentDAndPercentF) {
    useFile("[DATA]\r\n");
    EXPECT_TRUE(ini.writeInt("I", -9999));
    EXPECT_TRUE(ini.writeInt("J", INT32_MIN));
    EXPECT_TRUE(ini.writeReal("DY", -0.02f));
    EXPECT_TRUE(ini.writeReal("KAKUDO", 12.3f));
    EXPECT_TRUE(ini.writeReal("Z", 0.0f));
    EXPECT_TRUE(ini.writeReal("BIG", 60000.0f));
    EXPECT_EQ(readBytes(settingsPath()), "[DATA]\r\nI=-9999\r\nJ=-2147483648\r\nDY=-0.020000\r\n"
                                         "KAKUDO=12.300000\r\nZ=0.000000\r\nBIG=60000.000000\r\n");
    EXPECT_STREQ(ini.lastValue(), "60000.000000");
    EXPECT_FLOAT_EQ(ini.readReal("KAKUDO"), 12.3f);
    EXPECT_FLOAT_EQ(ini.readReal("DY"), -0.02f);
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineByteForByte) {
    useFile("; Norvi\r\n"
            "[DATA]\r\n"
            "NORVI=1\r\n"
            "KEIKA=7\r\n"
            "  dz = -3.5  \r\n"
            ";F3H=0\r\n"
            "F3H0=12\r\n"
            "ERRORMSG=\x89\xe6\r\n"
            "\r\n"
            "[USER]\r\n"
            "DZ=keep\r\n"
            "F1LEFT=keep\r\n");
    ASSERT_TRUE(ini.writeReal("DZ", -4.0f));
    ASSERT_TRUE(ini.writeString("ERRORMSG", ""));
    ASSERT_TRUE(ini.writeInt("F1LEFT", -8));
    ASSERT_TRUE(ini.writeInt("F3H", 300));
    EXPECT_EQ(readBytes(settingsPath()), "; Norvi\r\n"
                                         "[DATA]\r\n"
                                         "NORVI=1\r\n"
                                         "KEIKA=7\r\n"
                                         "  dz = -4.000000\r\n"
                                         ";F3H=0\r\n"
                                         "F3H0=12\r\n"
                                         "ERRORMSG=\r\n"
                                         "F1LEFT=-8\r\n"
                                         "F3H=300\r\n"
                                         "\r\n"
                                         "[USER]\r\n"
                                         "DZ=keep\r\n"
                                         "F1LEFT=keep\r\n");
}

TEST_F(IniFileTest, WriteCreatesAMissingFile) {
    EXPECT_FALSE(ini.open("Settei.ini"));
    EXPECT_TRUE(ini.writeInt("FIRST", 0));
    EXPECT_EQ(readBytes(settingsPath()), "[DATA]\r\nFIRST=0\r\n");
}

TEST_F(IniFileTest, WriteBeforeOpenGoesNowhere) {
    EXPECT_FALSE(ini.writeInt("FIRST", 0));
    EXPECT_TRUE(testfiles::namesIn(folder.path).empty());
}

TEST_F(IniFileTest, WriteLeavesNoTemporaryFileBehind) {
    useFile("[DATA]\r\nNORVI=1\r\n");
    ASSERT_TRUE(ini.writeInt("L", 6));
    ASSERT_TRUE(ini.writeString("S", "x"));
    EXPECT_EQ(testfiles::namesIn(folder.path), std::vector<std::string>{"Settei.ini"});
}

TEST_F(IniFileTest, WriteIntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
    const std::string before = "[DATA]\r\nNORVI=1\r\nL=6\r\n";
    useFile(before);
    std::filesystem::permissions(folder.path, std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
    {
        testfiles::PermissionsEnforced enforced;
        EXPECT_FALSE(ini.writeInt("L", 8));
        EXPECT_FALSE(ini.writeString("NEW", "x"));
        EXPECT_EQ(ini.readInt("L"), 6);
    }
    EXPECT_EQ(readBytes(settingsPath()), before);
    EXPECT_EQ(testfiles::namesIn(folder.path), std::vector<std::string>{"Settei.ini"});
}

TEST_F(IniFileTest, WriteToAReadOnlyFileFailsAndKeepsIt) {
    const std::string before = "[DATA]\r\nNORVI=1\r\nL=6\r\n";
    useFile(before);
    std::filesystem::permissions(settingsPath(), std::filesystem::perms::owner_read);
    {
        testfiles::PermissionsEnforced enforced;
        EXPECT_FALSE(ini.writeInt("L", 8));
    }
    EXPECT_EQ(readBytes(settingsPath()), before);
    EXPECT_EQ(testfiles::namesIn(folder.path), std::vector<std::string>{"Settei.ini"});
}

TEST_F(IniFileTest, WriteToAnUnreadableFileDoesNotReplaceIt) {
    const std::string before = "[DATA]\r\nNORVI=1\r\nL=6\r\n";
    useFile(before);
    std::filesystem::permissions(settingsPath(), std::filesystem::perms::owner_write);
    {
        testfiles::PermissionsEnforced enforced;
        EXPECT_FALSE(ini.writeInt("L", 8));
    }
    std::filesystem::permissions(settingsPath(), std::filesystem::perms::owner_read);
    EXPECT_EQ(readBytes(settingsPath()), before);
}

TEST_F(IniFileTest, ReadAllTakesOneLookAtTheFile) {
    useFile("[DATA]\r\nL=6\r\nS=" + std::string(130, 's') + "\r\nK=1.5\r\n");
    const std::optional<SettingsValues> values = ini.readAll();
    ASSERT_TRUE(values);
    writeBytes(settingsPath(), "[DATA]\r\nL=8\r\n");
    // What the one look found, converted as the single reads convert.
    EXPECT_EQ(values->readInt("L"), 6);
    EXPECT_FLOAT_EQ(values->readReal("K"), 1.5f);
    EXPECT_EQ(values->readString("S"), std::string(127, 's'));
    EXPECT_FALSE(values->fitsWhole("S"));
    EXPECT_TRUE(values->fitsWhole("L"));
    EXPECT_TRUE(values->fitsWhole("MISSING"));
    EXPECT_EQ(values->keptValue("MISSING"), "#");
    // A later look sees the file as it is then, a value written meanwhile included.
    ASSERT_TRUE(ini.writeString("ERRORMSG", "画像ファイルが足りない"));
    EXPECT_EQ(ini.readAll()->readInt("L"), 8);
    EXPECT_EQ(ini.readAll()->readString("ERRORMSG"), "画像ファイルが足りない");
}

TEST_F(IniFileTest, WriteStoresManyKeysWithOneRewrite) {
    useFile("[DATA]\r\nNORVI=1\r\nF1W=4\r\nDZ=0\r\nKEIKA=7\r\n");
    SettingsChanges changes;
    changes.setInt("F1W", 800);
    changes.setReal("DZ", -3.5f);
    changes.setInt("F1H", 600);
    ASSERT_TRUE(changes.setString("ERRORMSG", "画"));
    EXPECT_FALSE(changes.setString("S", "한국어")) << "CP932 has no Hangul";
    ASSERT_TRUE(ini.write(changes));
    EXPECT_EQ(readBytes(settingsPath()), "[DATA]\r\nNORVI=1\r\nF1W=800\r\nDZ=-3.500000\r\n"
                                         "KEIKA=7\r\nF1H=600\r\nERRORMSG=\x89\xe6\r\n");
    EXPECT_EQ(testfiles::namesIn(folder.path), std::vector<std::string>{"Settei.ini"});
}

TEST_F(IniFileTest, WriteOfManyKeysWritesNoneWhenOneCannotStand) {
    const std::string before = "[DATA]\r\nNORVI=1\r\nL=6\r\n";
    useFile(before);
    SettingsChanges changes;
    changes.setInt("L", 8);
    changes.setInt("A=B", 1);
    EXPECT_FALSE(ini.write(changes));
    EXPECT_EQ(readBytes(settingsPath()), before);
}

// A settings file kept elsewhere and linked into the program folder stays linked: the
// rewrite happens in the folder of the file the link leads to.
TEST_F(IniFileTest, WritesGoThroughALinkToItsTargetAndKeepTheLink) {
    testfiles::TempFolder elsewhere;
    std::filesystem::create_directory(elsewhere / "deeper");
    const std::string target = elsewhere / "deeper/mine.ini";
    writeBytes(target, "[DATA]\r\nNORVI=1\r\nL=6\r\n");
    struct Case {
        const char* what;
        std::string link; // what the link at Settei.ini holds
    };
    const Case cases[] = {
        {"absolute", target},
        {"relative", std::filesystem::relative(target, folder.path).string()},
        {"a link to a link", elsewhere / "hop"},
    };
    std::filesystem::create_symlink(target, elsewhere / "hop");
    int32_t value = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(settingsPath());
        std::filesystem::create_symlink(c.link, settingsPath());
        ASSERT_TRUE(ini.open("Settei.ini"));
        ASSERT_TRUE(ini.writeInt("L", ++value));
        EXPECT_TRUE(std::filesystem::is_symlink(settingsPath()));
        EXPECT_EQ(std::filesystem::read_symlink(settingsPath()), c.link);
        EXPECT_EQ(readBytes(target), "[DATA]\r\nNORVI=1\r\nL=" + std::to_string(value) + "\r\n");
        EXPECT_EQ(ini.readInt("L"), value);
        EXPECT_EQ(testfiles::namesIn(folder.path), std::vector<std::string>{"Settei.ini"});
        EXPECT_EQ(testfiles::namesIn(elsewhere / "deeper"), std::vector<std::string>{"mine.ini"});
    }
}

TEST_F(IniFileTest, WriteThroughALinkThatLeadsNowhereFailsAndMakesNothing) {
    struct Case {
        const char* what;
        void (*make)(const std::string& folder);
    };
    const Case cases[] = {
        {"dangling",
         [](const std::string& f) {
             std::filesystem::create_symlink(f + "/gone.ini", f + "/Settei.ini");
         }},
        {"in a loop",
         [](const std::string& f) {
             std::filesystem::create_symlink(f + "/b", f + "/Settei.ini");
             std::filesystem::create_symlink(f + "/Settei.ini", f + "/b");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfiles::TempFolder place;
        platform.fake.exePath = place.path + "/norvi";
        c.make(place.path);
        const std::vector<std::string> before = testfiles::namesIn(place.path);
        EXPECT_FALSE(ini.open("Settei.ini"));
        EXPECT_FALSE(ini.writeInt("L", 8));
        SettingsChanges changes;
        changes.setInt("F1W", 800);
        EXPECT_FALSE(ini.write(changes));
        EXPECT_TRUE(std::filesystem::is_symlink(place / "Settei.ini"));
        EXPECT_EQ(testfiles::namesIn(place.path), before);
    }
}

// Beyond 1 MB the file is taken as broken: not read, and not rewritten either, as the
// rewrite would lose what could not be read.
TEST_F(IniFileTest, AFileOverOneMegabyteIsNeitherReadNorRewritten) {
    const std::string big = "[DATA]\r\nNORVI=1\r\nL=6\r\n;" + std::string(2 << 20, 'x') + "\r\n";
    useFile("[DATA]\r\nNORVI=1\r\n");
    writeBytes(settingsPath(), big);
    EXPECT_FALSE(ini.open("Settei.ini"));
    EXPECT_FALSE(ini.readAll());
    EXPECT_EQ(ini.readInt("L"), -9999);
    EXPECT_FALSE(ini.writeInt("L", 8));
    EXPECT_EQ(readBytes(settingsPath()), big);
}

// A pipe in the file's place would hold up every reader until someone writes into it.
TEST_F(IniFileTest, APipeInTheFilesPlaceIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(settingsPath().c_str(), 0600), 0);
    auto refused = std::async(std::launch::async, [this] {
        return !ini.open("Settei.ini") && !ini.readAll() && ini.readString("S") == std::nullopt &&
               !ini.writeInt("L", 8);
    });
    if (refused.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the settings file's reader waits on a pipe";
        // Lets each reader caught in the pipe go, with an end of file, so the test can end.
        while (refused.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            if (int writer = ::open(settingsPath().c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
                ::close(writer);
    }
    EXPECT_TRUE(refused.get());
    EXPECT_EQ(std::filesystem::status(settingsPath()).type(), std::filesystem::file_type::fifo);
}

} // namespace
