// The tray's pictures and animation, and the fonts the dialogs name.
#include "shell/JapaneseFonts.h"
#include "shell/TAboutBox.h"
#include "shell/TrayAnimation.h"
#include "shell/TrayPictures.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QElapsedTimer>
#include <QThread>

#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

namespace {

// Runs the event loop until `done` holds or five seconds have passed.
template <typename Predicate> bool waitUntil(Predicate done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

QImage pictureOf(const QIcon& icon, int size) {
    return icon.pixmap(size, size).toImage();
}

// A panel at scale 1 up to one at scale 2 (a 22 to 32 pixel icon drawn at 44 to 64).
constexpr int kTraySizes[] = {16, 22, 24, 32, 48, 64};

TEST(TrayPictures, RestingStarComesInEveryTraySize) {
    testsupport::application();
    for (int size : kTraySizes)
        EXPECT_TRUE(starIcon().availableSizes().contains(QSize(size, size))) << size;
}

TEST(TrayPictures, AnimationFramesDifferAndComeInEveryTraySize) {
    testsupport::application();
    for (const auto& [frames, count] : {std::pair{imageList1(), 3}, std::pair{imageList2(), 14}}) {
        ASSERT_EQ(static_cast<int>(frames.size()), count);
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            for (int size : kTraySizes) {
                EXPECT_EQ(frames[i].pixmap(size, size).size(), QSize(size, size));
                // Drawn at the size, not scaled from a smaller one.
                EXPECT_TRUE(frames[i].availableSizes().contains(QSize(size, size))) << size;
            }
            // Neighbouring frames must look different, or the icon would not move.
            const QIcon& next = frames[(i + 1) % frames.size()];
            EXPECT_NE(pictureOf(frames[i], 22), pictureOf(next, 22));
        }
    }
}

TEST(TrayAnimation, StepsThroughTheFramesOnlyWhileOn) {
    testsupport::application();
    QSystemTrayIcon icon;
    TrayAnimation animation;
    const std::vector<QIcon> frames = imageList1();
    animation.setFrames(frames);
    animation.setRestingIcon(starIcon());
    animation.setInterval(20);
    animation.setTarget(&icon);
    EXPECT_EQ(pictureOf(icon.icon(), 22), pictureOf(starIcon(), 22));

    animation.setAnimate(true);
    EXPECT_TRUE(waitUntil([&] { return animation.frameIndex() == 2; }));
    EXPECT_EQ(pictureOf(icon.icon(), 22), pictureOf(frames[2], 22));
    EXPECT_TRUE(waitUntil([&] { return animation.frameIndex() == 0; })); // it wraps round

    animation.setAnimate(false);
    EXPECT_FALSE(animation.animating());
    EXPECT_EQ(pictureOf(icon.icon(), 22), pictureOf(starIcon(), 22));
    // A hand-edited interval of 0 must not make the timer spin.
    animation.setInterval(0);
    EXPECT_GE(animation.interval(), 10);
}

TEST(JapaneseFonts, DialogFontNamesReachAJapaneseFont) {
    testsupport::application();
    installFontFallbacks();
    for (const char* family : {"Tahoma", "ＪＳゴシック"}) {
        SCOPED_TRACE(family);
        QFontMetrics metrics{QFont(QString::fromUtf8(family))};
        for (char32_t letter : {U'保', U'ｷ', U'ン', U'＝'})
            EXPECT_TRUE(metrics.inFontUcs4(letter)) << static_cast<uint32_t>(letter);
    }
}

TEST(TAboutBox, ShowsTheNameVersionNoticeAndPicture) {
    testsupport::application();
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), "バージョン情報");
    EXPECT_EQ(box.size(), QSize(457, 201));
    QStringList texts;
    for (QLabel* label : box.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("ノルビ(norvi.exe)"));
    EXPECT_TRUE(texts.contains("ver 1.0"));
    EXPECT_TRUE(texts.join("").contains("フリーソフトウェア"));
    auto* image = box.findChild<QLabel*>("Image1");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->geometry(), QRect(19, 16, 90, 90));
    EXPECT_FALSE(image->pixmap().isNull());
}

} // namespace
