// The start-up order: the other forms are made from what the controller's settings load
// hands out, and a failed load is told to the user and ends the start.
#include "app/AppContext.h"
#include "app/Application.h"
#include "app/CAllocTex.h"
#include "app/DisplayState.h"
#include "app/TForm2.h"
#include "platform/FakePlatform.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// Only the controller makes a context, after the load: no form can be built before it.
static_assert(!std::is_constructible_v<AppContext, CAllocTex&>);
static_assert(!std::is_default_constructible_v<AppContext>);

TEST(StartUpTest, AFailedSettingsLoadIsShownAndHandsOutNoContext) {
    testsupport::application();
    testsupport::TempFolder root;
    platform::ScopedFakePlatform platform;
    platform.fake.exePath = root / "norvi"; // no Settei.ini beside it
    testsupport::ShownMessages shown;
    resetProgramState();
    resetQuitRequest();
    CAllocTex core;

    TForm2 controller(core);

    EXPECT_FALSE(controller.context().has_value());
    EXPECT_FALSE(settingsLoaded);
    EXPECT_TRUE(quitRequested());
    EXPECT_EQ(shown.texts, std::vector<std::string>{"設定ファイルがないか、壊れています。"});
    resetQuitRequest();
}

TEST(LoadFailureMessage, NamesTheKeyOnASecondLine) {
    EXPECT_EQ(loadFailureMessage(""), "設定ファイルがないか、壊れています。");
    std::string message = loadFailureMessage("ALPHAY");
    EXPECT_EQ(message.substr(0, message.find('\n')), "設定ファイルがないか、壊れています。");
    EXPECT_NE(message.find("\n"), std::string::npos);
    EXPECT_NE(message.find("ALPHAY", message.find('\n')), std::string::npos);
}

} // namespace
