// The start-up order: the other forms are made from what the controller's settings load
// provides, and a failed load is shown to the user and ends the start-up.
#include "app/AppContext.h"
#include "app/CAllocTex.h"
#include "app/ProgramState.h"
#include "app/TForm2.h"
#include "platform/FakePlatform.h"
#include "settings/ProfileText.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <type_traits>

namespace {

// Only the controller makes a context, after the load: no form can be built before it.
static_assert(!std::is_constructible_v<AppContext, CAllocTex&, ProgramState&>);
static_assert(!std::is_default_constructible_v<AppContext>);

TEST(StartUpTest, AFailedSettingsLoadIsShownAndHandsOutNoContext) {
    testsupport::application();
    testsupport::TempFolder root;
    platform::ScopedFakePlatform platform;
    platform.fake.exePath = root / "norvi"; // no Settei.ini beside it
    testsupport::ShownMessages shown;
    ProgramState program;
    CAllocTex core;

    TForm2 controller(core, program);

    EXPECT_FALSE(controller.context().has_value());
    EXPECT_TRUE(program.quitRequested());
    EXPECT_EQ(shown.texts, std::vector<std::string>{"設定ファイルがないか、壊れています。"});
}

// The settings files that the loader refuses. Each is reported as a broken file (naming the
// key at fault when there is one) and left unchanged.
TEST(StartUpTest, ASettingsFileTheLoaderRefusesIsToldAsBroken) {
    const std::string shipped = testsupport::readBytes(NORVI_DIST_DIR "/Settei.ini");
    const std::string broken = "設定ファイルがないか、壊れています。";
    auto with = [&shipped](const char* key, const std::string& value) {
        return profile::withValue(shipped, "DATA", key, value).value();
    };
    struct Case {
        const char* what;
        std::string text; // empty: a pipe in the file's place
        std::string message;
    };
    const Case cases[] = {
        {"a pipe", "", broken},
        {"over 1 MB", shipped + ";" + std::string(2 << 20, 'x') + "\r\n", broken},
        {"a photo folder longer than the reader keeps", with("BMPFOLDER", std::string(128, 'f')),
         broken + "\nキー: BMPFOLDER"},
        {"a shortcut that is no desktop entry", with("SHORTCUT", "victim"),
         broken + "\nキー: SHORTCUT"},
    };
    testsupport::application();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder root;
        platform::ScopedFakePlatform platform;
        platform.fake.exePath = root / "norvi";
        if (c.text.empty())
            ASSERT_EQ(::mkfifo((root / "Settei.ini").c_str(), 0600), 0);
        else
            testsupport::writeBytes(root / "Settei.ini", c.text);
        testsupport::ShownMessages shown;
        ProgramState program;
        CAllocTex core;

        TForm2 controller(core, program);

        EXPECT_FALSE(controller.context().has_value());
        EXPECT_TRUE(program.quitRequested());
        EXPECT_EQ(shown.texts, std::vector<std::string>{c.message});
        if (!c.text.empty()) {
            EXPECT_EQ(testsupport::readBytes(root / "Settei.ini"), c.text);
        }
    }
}

TEST(LoadFailureMessage, NamesTheKeyOnASecondLine) {
    EXPECT_EQ(loadFailureMessage(""), "設定ファイルがないか、壊れています。");
    std::string message = loadFailureMessage("ALPHAY");
    EXPECT_EQ(message.substr(0, message.find('\n')), "設定ファイルがないか、壊れています。");
    EXPECT_NE(message.find("\n"), std::string::npos);
    EXPECT_NE(message.find("ALPHAY", message.find('\n')), std::string::npos);
}

} // namespace
