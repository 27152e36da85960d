// What a show that ended by a failure means for the program: which message, whether
// Settei.ini keeps why, and whether the program ends.
#include "app/CAllocTex.h"
#include "app/FailurePolicy.h"
#include "app/PhotoSupply.h"
#include "app/ProgramState.h"
#include "platform/FakePlatform.h"
#include "settings/CIniFile.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// ERRORMSG starts out empty, so any text read from it later was written by the code under test.
const std::string kSettings = "[DATA]\r\nNORVI=1\r\nERRORMSG=\r\n";

class FailurePolicyTest : public testing::Test {
protected:
    void SetUp() override {
        // Comes before the open below, which names Settei.ini without a folder, so that the file
        // meant is the one in the temporary folder.
        platform.fake.exePath = program / "norvi";
        testsupport::writeBytes(program / "Settei.ini", kSettings);
        ASSERT_TRUE(settingsFile.open("Settei.ini"));
        core.settings.L = 6;
        core.settings.photoFolderPath = program / "bmp";
        // Four usable photos and two set aside against a batch of six (L): these are the 4, 6 and
        // 2 in the message that the second test expects.
        core.catalogue.photoFiles = {"1.dat", "2.dat", "3.dat", "4.dat"};
        core.catalogue.setAside = {"5.dat", "6.dat"};
    }
    // The tests never start a supply made from this, so no import runs and the photo counts come
    // from the catalogue filled in SetUp.
    PhotoSupplySetup setup(bool library) const {
        PhotoSupplySetup s;
        s.folder = core.settings.photoFolderPath;
        s.library = library;
        s.batchSize = core.settings.L;
        s.logPath = program / "import.log";
        return s;
    }

    testsupport::TempFolder program;
    platform::ScopedFakePlatform platform;
    testsupport::ShownMessages shown;
    CAllocTex core;
    ProgramState state;
};

TEST_F(FailurePolicyTest, EachFailureHasItsMessageAndOnlyTheStartsEndTheProgram) {
    // A failure is set only when the show had started and a later batch failed; a row with Started
    // and no failure is an ordinary stop.
    struct Case {
        const char* what;
        ShowStartResult started;
        std::optional<BuildResult> failure;
        std::vector<std::string> messages;
        bool ends;
    };
    const Case cases[] = {
        {"no context",
         ShowStartResult::NoContext,
         std::nullopt,
         {"OpenGLの初期化(1)を失敗しました。"},
         true},
        {"no first batch",
         ShowStartResult::NotPrepared,
         std::nullopt,
         {"OpenGLの初期化(2)を失敗しました。"},
         true},
        {"no next batch",
         ShowStartResult::Started,
         BuildResult::NotPrepared,
         {"テクスチャの作成を失敗しました。"},
         false},
        {"a stop", ShowStartResult::Started, std::nullopt, {}, false},
    };
    PhotoSupply supply(setup(false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.texts.clear();
        // A quit requested in one of the first two rows would otherwise still be set in the rows
        // that expect none.
        state = ProgramState{};
        tellShowFailure(supply, core, state, c.started, c.failure);
        EXPECT_EQ(shown.texts, c.messages);
        EXPECT_EQ(state.quitRequested(), c.ends);
        // The file is not rewritten between rows, so a reason stored by one row would also show up
        // in the rows after it.
        EXPECT_EQ(settingsFile.readString("ERRORMSG"), "");
    }
}

// Photos that could not be read left four of six: the program's own folder ends as at the
// start-up and keeps why; a library says so and waits for others.
TEST_F(FailurePolicyTest, TooFewReadablePhotosEndTheProgramsFolderButALibraryWaits) {
    const std::string folder = core.settings.photoFolderPath;
    const std::string cause = "写真のフォルダ「" + folder +
                              "」で表示できる写真は4枚です。1回の表示に6枚必要です。"
                              "表示中に読み込めなかった写真が2枚あります。";
    {
        PhotoSupply supply(setup(false));
        // The show had started here, so the shortage arrives as a build result; the library below
        // gets it as a start result.
        tellShowFailure(supply, core, state, ShowStartResult::Started, BuildResult::TooFewPhotos);
        EXPECT_EQ(shown.texts, std::vector<std::string>{"初期化を失敗しました。\n" + cause});
        EXPECT_TRUE(state.quitRequested());
        EXPECT_EQ(settingsFile.readString("ERRORMSG"), "画像ファイルが足りない");
    }
    // Only the messages and the state are reset; the catalogue keeps its four and two photos, so
    // the library's text has the same numbers, without the line about the initialisation.
    shown.texts.clear();
    state = ProgramState{};
    // The library choice is held twice, in the settings and in the supply's setup, and both must
    // agree.
    core.settings.photoLibrary = true;
    PhotoSupply library(setup(true));
    tellShowFailure(library, core, state, ShowStartResult::TooFewPhotos, std::nullopt);
    tellShowFailure(library, core, state, ShowStartResult::TooFewPhotos, std::nullopt);
    EXPECT_EQ(shown.texts, std::vector<std::string>{cause}) << "said once";
    EXPECT_FALSE(state.quitRequested());
}

} // namespace
