// The display window's size and minimum from the settings: the show's frame buffer is as
// large as the window, so neither goes beyond the screens, and sizes they hold stay.
#include "app/CAllocTex.h"
#include "app/PhotoSupply.h"
#include "app/ProgramState.h"
#include "app/TForm1.h"
#include "platform/FakePlatform.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/AppContextForTests.h"
#include "tests/support/TestApplication.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>

namespace {

struct SizeCase {
    const char* what;
    int32_t width, height, minWidth, minHeight;
    QSize size;    // invalid: the screen's size is expected
    QSize minimum; // invalid: the screen's size is expected
};

TEST(ShowWindowSizeTest, FollowsTheSettingsWithinTheScreens) {
    testsupport::application();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    ASSERT_GE(screen.width(), 640);
    ASSERT_GE(screen.height(), 480);
    const SizeCase cases[] = {
        {"held by the screen", 640, 480, 200, 150, {640, 480}, {200, 150}},
        // A window smaller than its minimum grows to it when it is shown.
        {"a minimum as large as the screen",
         320,
         240,
         screen.width(),
         screen.height(),
         {320, 240},
         {}},
        {"a huge minimum", 640, 480, 100000, 100000, {640, 480}, {}},
        {"the largest minimum", 640, 480, INT32_MAX, INT32_MAX, {640, 480}, {}},
        {"a huge window", 100000, 100000, 200, 150, {}, {200, 150}},
        {"no minimum", 640, 480, -9999, -9999, {640, 480}, {0, 0}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder root;
        platform::ScopedFakePlatform platform;
        platform.fake.exePath = root / "norvi";
        // One batch of photos, so that creating the window runs to the end.
        std::filesystem::create_directories(root / "bmp");
        for (const char* name : {"1.dat", "2.dat", "3.dat", "4.dat", "5.dat", "6.dat"})
            testsupport::writeFile(root / "bmp" + "/" + name);
        testsupport::ShownMessages shown;
        ProgramState program;
        PhotoSupply supply{PhotoSupplySetup{}};
        CAllocTex core;
        AppSettings& s = core.settings;
        s.L = 6;
        s.photoFolderPath = root / "bmp";
        s.SHORTCUT = "Norvi_test.desktop";
        s.F1LEFT = 0;
        s.F1TOP = 0;
        s.F1W = c.width;
        s.F1H = c.height;
        s.F1MINW = c.minWidth;
        s.F1MINH = c.minHeight;
        AppContext context = AppContextForTests::make(core, program);
        auto form = std::make_unique<TForm1>(context, supply);
        ASSERT_TRUE(shown.texts.empty()) << shown.texts.front();
        EXPECT_EQ(form->minimumSize(), c.minimum.isValid() ? c.minimum : screen);
        const QSize expected = c.size.isValid() ? c.size : screen;
        EXPECT_EQ(form->size(), expected);
        form.reset();
    }
}

} // namespace
