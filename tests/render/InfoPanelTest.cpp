// The info panel's nine-line log and the panel window's placement.
#include "render/InfoLog.h"
#include "render/TForm3.h"
#include "settings/AppSettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QPlainTextEdit>

#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

QStringList memoLines(const QPlainTextEdit& memo) {
    return memo.toPlainText().split(QLatin1Char('\n'));
}

TEST(InfoLogTest, FillsEightLinesThenScrollsKeepingTheRateLine) {
    testsupport::application();
    QPlainTextEdit memo;
    InfoLog log;
    log.attach(&memo, 9, 1, 8);
    EXPECT_EQ(log.cursor(), 0);
    EXPECT_EQ(memoLines(memo), QStringList(9, QString()));

    log.setLine(0, "fps = 20.0");
    for (int i = 1; i <= 8; ++i)
        log.append(std::to_string(i) + "枚目…");
    EXPECT_EQ(log.cursor(), 8);
    EXPECT_EQ(memoLines(memo)[1], QStringLiteral("1枚目…"));
    EXPECT_EQ(memoLines(memo)[8], QStringLiteral("8枚目…"));

    log.append("描画開始");
    log.setLine(0, "fps = 29.9");
    QStringList expected{QStringLiteral("fps = 29.9")};
    for (int i = 2; i <= 8; ++i)
        expected << QString::number(i) + QStringLiteral("枚目…");
    expected << QStringLiteral("描画開始");
    EXPECT_EQ(memoLines(memo), expected);
    EXPECT_EQ(log.cursor(), 8);
}

TEST(InfoLogTest, AnUnchangedLineLeavesTheMemoAlone) {
    testsupport::application();
    QPlainTextEdit memo;
    InfoLog log;
    log.attach(&memo, 9, 1, 8);
    int changes = 0;
    QObject::connect(&memo, &QPlainTextEdit::textChanged, [&] { ++changes; });
    for (const char* rate : {"fps = 30.0", "fps = 30.0", "fps = 30.0", "fps = 29.9"})
        log.setLine(0, rate);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(memoLines(memo)[0], QStringLiteral("fps = 29.9"));
}

TEST(InfoLogTest, ProgressLinesBeforeThePanelExistsAreDropped) {
    resetInfoPanel();
    infoLog.attach(nullptr, 9, 1, 8);
    addProgressLine("描画開始");
    EXPECT_EQ(infoLog.cursor(), 0);
    EXPECT_FALSE(infoPanelReady);
    markInfoPanelReady();
    addProgressLine("描画停止");
    EXPECT_EQ(infoLog.lines()[1], QStringLiteral("描画停止"));
    resetInfoPanel();
}

TEST(InfoPanelTest, PlacementFollowsSettingsOnlyWhenThePanelIsOn) {
    testsupport::application();
    AppSettings s;
    s.F3DIALOG = 2;
    s.F3LEFT = 100;
    s.F3TOP = 50;
    {
        TForm3 panel(s);
        EXPECT_EQ(panel.pos(), QPoint(0, 0));
        EXPECT_EQ(panel.size(), QSize(280, 240));
        EXPECT_FALSE(panel.isVisible());
        EXPECT_TRUE(infoPanelReady);
        EXPECT_EQ(panel.Memo1->geometry(), QRect(0, 0, 280, 240));
        EXPECT_EQ(memoLines(*panel.Memo1).size(), 9);
    }
    s.F3DIALOG = 1;
    s.F3W = 500; // the fixed size wins over a stored one
    s.F3H = 500;
    s.F3MINW = 300;
    s.F3MINH = 260;
    TForm3 panel(s);
    EXPECT_EQ(panel.pos(), QPoint(100, 50));
    EXPECT_EQ(panel.size(), QSize(300, 260));
    EXPECT_EQ(panel.Memo1->size(), QSize(300, 260));
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
}

// The panel is drawn into a buffer of its size: minimums beyond the screens are cut to them.
TEST(InfoPanelTest, ThePanelNeverOutgrowsTheScreens) {
    testsupport::application();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    AppSettings s;
    s.F3DIALOG = 1;
    s.F3W = 100000;
    s.F3H = 100000;
    s.F3MINW = 100000;
    s.F3MINH = INT32_MAX;
    TForm3 panel(s);
    EXPECT_EQ(panel.size(), screen);
    EXPECT_EQ(panel.Memo1->size(), screen);
    EXPECT_EQ(panel.pos(), QPoint(0, 0));
}

} // namespace
