// The exit write-back: what it stores, and the guards that keep it from storing
// placements that were never captured.
#include "app/ProgramState.h"
#include "app/WriteBack.h"
#include "platform/Cp932.h"
#include "platform/FakePlatform.h"
#include "platform/Files.h"
#include "render/InfoLog.h"
#include "settings/AppSettings.h"
#include "settings/CIniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string original = "; 設定\r\n[DATA]\r\nNORVI=1\r\nF1LEFT=1\r\nF1TOP=2\r\nF1H=3\r\n"
                             "F1W=4\r\nF3LEFT=5\r\nF3TOP=6\r\nF3H=7\r\nF3W=8\r\nKAKUDO=0.0\r\n"
                             "DZ=0\r\nDY=0\r\nANIMATION=1\r\nDESKTOP=0\r\nSTARTUP=0\r\n"
                             "FPS=20\r\n";

class WriteBackTest : public ::testing::Test {
protected:
    platform::ScopedFakePlatform scoped;
    std::string folder;
    AppSettings settings;
    ProgramState program;

    void SetUp() override {
        folder = (fs::temp_directory_path() / ("norvi-wb-" + std::to_string(::getpid()))).string();
        fs::create_directories(folder);
        scoped.fake.exePath = folder + "/norvi";
        platform::writeFileAtomically(folder + "/Settei.ini",
                                      platform::utf8ToCp932(original).value());
        ASSERT_TRUE(settingsFile.open("Settei.ini"));
        program = ProgramState{};
        program.displayWindowMade();
        infoPanelReady = true;
        program.placement = {{10, 20, 800, 600}, {30, 40, 280, 240}};
        settings.F3DIALOG = 1;
        settings.KAKUDO = 12.3f;
        settings.DZ = -3.5f;
        settings.DY = -0.04f;
        settings.ANIMATION = 0;
        settings.DESKTOP = 1;
        settings.STARTUP = 1;
    }
    void TearDown() override {
        fs::remove_all(folder);
        infoPanelReady = false;
    }
    std::string file() {
        return platform::cp932ToUtf8(platform::readFile(folder + "/Settei.ini", 1 << 20).value());
    }
};

TEST_F(WriteBackTest, StoresPlacementsSceneAndTrayChoicesKeepingOtherLines) {
    writeBackSettings(program, settings);
    EXPECT_EQ(file(), "; 設定\r\n[DATA]\r\nNORVI=1\r\nF1LEFT=10\r\nF1TOP=20\r\nF1H=600\r\n"
                      "F1W=800\r\nF3LEFT=30\r\nF3TOP=40\r\nF3H=240\r\nF3W=280\r\n"
                      "KAKUDO=12.300000\r\nDZ=-3.500000\r\nDY=-0.040000\r\nANIMATION=0\r\n"
                      "DESKTOP=1\r\nSTARTUP=1\r\nFPS=20\r\n");
}

TEST_F(WriteBackTest, InfoPanelOffLeavesItsPlacementAlone) {
    settings.F3DIALOG = 2;
    program.placement.form3.height = 0;
    writeBackSettings(program, settings);
    std::string text = file();
    EXPECT_NE(text.find("F1H=600"), std::string::npos);
    EXPECT_NE(text.find("F3LEFT=5\r\nF3TOP=6\r\nF3H=7\r\nF3W=8\r\n"), std::string::npos);
}

TEST_F(WriteBackTest, NothingIsWrittenBeforeThePlacementsWereCaptured) {
    struct Case {
        const char* why;
        void (*apply)(ProgramState&);
    };
    const Case cases[] = {
        {"display window not ready",
         [](ProgramState& p) {
             ProgramState before;
             before.placement = p.placement;
             p = before;
         }},
        {"no info panel", [](ProgramState&) { infoPanelReady = false; }},
        {"no monitor tick yet", [](ProgramState& p) { p.placement.form1.height = 0; }},
        {"panel placement not captured", [](ProgramState& p) { p.placement.form3.height = 0; }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.apply(program);
        writeBackSettings(program, settings);
        EXPECT_EQ(file(), original) << c.why;
    }
}

// Every key goes into the file with one rewrite: the folder sees one new file named
// Settei.ini, not one per key.
TEST_F(WriteBackTest, AllKeysGoInWithOneRewrite) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CREATE), 0);
    writeBackSettings(program, settings);
    int settingsArrivals = 0;
    alignas(inotify_event) char events[8192];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && std::string(event->name) == "Settei.ini")
                ++settingsArrivals;
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(settingsArrivals, 1);
    EXPECT_NE(file().find("F3W=280\r\nKAKUDO=12.300000\r\n"), std::string::npos);
}

// A settings file linked into the program folder is written where the link leads.
TEST_F(WriteBackTest, ALinkedSettingsFileIsWrittenThroughAndStaysLinked) {
    const std::string kept = folder + "/kept";
    fs::create_directory(kept);
    fs::rename(folder + "/Settei.ini", kept + "/Settei.ini");
    fs::create_symlink("kept/Settei.ini", folder + "/Settei.ini");
    writeBackSettings(program, settings);
    EXPECT_TRUE(fs::is_symlink(folder + "/Settei.ini"));
    EXPECT_EQ(fs::read_symlink(folder + "/Settei.ini"), "kept/Settei.ini");
    EXPECT_NE(file().find("F1LEFT=10\r\nF1TOP=20\r\nF1H=600\r\nF1W=800\r\n"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(kept), fs::directory_iterator()), 1);
}

} // namespace
