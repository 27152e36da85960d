// The exit write-back: what it stores, and the guards that keep it from storing
// placements that were never captured.
#include "app/DisplayState.h"
#include "app/WriteBack.h"
#include "platform/Cp932.h"
#include "platform/FakePlatform.h"
#include "platform/Files.h"
#include "render/InfoLog.h"
#include "settings/AppSettings.h"
#include "settings/CIniFile.h"

#include <gtest/gtest.h>

#include <filesystem>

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

    void SetUp() override {
        folder = (fs::temp_directory_path() / ("norvi-wb-" + std::to_string(::getpid()))).string();
        fs::create_directories(folder);
        scoped.fake.exePath = folder + "/norvi";
        platform::writeFileAtomically(folder + "/Settei.ini",
                                      platform::utf8ToCp932(original).value());
        ASSERT_TRUE(settingsFile.open("Settei.ini"));
        resetProgramState();
        displayWindowReady = settingsLoaded = true;
        infoPanelReady = true;
        windowPlacement = {20, 10, 600, 800, 40, 30, 240, 280};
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
        resetProgramState();
        infoPanelReady = false;
    }
    std::string file() {
        return platform::cp932ToUtf8(platform::readFile(folder + "/Settei.ini", 1 << 20).value());
    }
};

TEST_F(WriteBackTest, StoresPlacementsSceneAndTrayChoicesKeepingOtherLines) {
    writeBackSettings(settings);
    EXPECT_EQ(file(), "; 設定\r\n[DATA]\r\nNORVI=1\r\nF1LEFT=10\r\nF1TOP=20\r\nF1H=600\r\n"
                      "F1W=800\r\nF3LEFT=30\r\nF3TOP=40\r\nF3H=240\r\nF3W=280\r\n"
                      "KAKUDO=12.300000\r\nDZ=-3.500000\r\nDY=-0.040000\r\nANIMATION=0\r\n"
                      "DESKTOP=1\r\nSTARTUP=1\r\nFPS=20\r\n");
}

TEST_F(WriteBackTest, InfoPanelOffLeavesItsPlacementAlone) {
    settings.F3DIALOG = 2;
    windowPlacement.form3Height = 0;
    writeBackSettings(settings);
    std::string text = file();
    EXPECT_NE(text.find("F1H=600"), std::string::npos);
    EXPECT_NE(text.find("F3LEFT=5\r\nF3TOP=6\r\nF3H=7\r\nF3W=8\r\n"), std::string::npos);
}

TEST_F(WriteBackTest, NothingIsWrittenBeforeThePlacementsWereCaptured) {
    struct Case {
        const char* why;
        void (*apply)();
    };
    const Case cases[] = {
        {"display window not ready", [] { displayWindowReady = false; }},
        {"settings not loaded", [] { settingsLoaded = false; }},
        {"no info panel", [] { infoPanelReady = false; }},
        {"no monitor tick yet", [] { windowPlacement.form1Height = 0; }},
        {"panel placement not captured", [] { windowPlacement.form3Height = 0; }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.apply();
        writeBackSettings(settings);
        EXPECT_EQ(file(), original) << c.why;
    }
}

} // namespace
