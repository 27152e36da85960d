// The desktop's watched start of a command or of an argument list: it returns while the
// program still runs, and the program's end reaches the event loop once, with its exit code.
#include "platform/ChildProcess.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestApplication.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;

class WatchedLaunch : public ::testing::Test {
protected:
    WatchedLaunch() { testsupport::application(); }

    // A shell script in the temporary folder; its path holds no blank.
    std::string script(const std::string& name, const std::string& body) {
        const std::string path = root / name;
        testsupport::writeFile(path, body + "\n");
        return "/bin/sh " + path;
    }

    // Runs the event loop until `done` or a generous deadline.
    template <typename Done> bool runEventsUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    }

    testsupport::TempFolder root;
};

TEST_F(WatchedLaunch, ReportsTheExitCodeOnceWhenTheCommandEnds) {
    struct Case {
        const char* label;
        const char* body;
        int expected;
    };
    const Case cases[] = {
        {"success", "exit 0", 0},
        {"failure", "exit 3", 3},
        {"no xdg-open", "exit 127", 127},
        {"killed", "kill -TERM $$", 128 + 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<int> reports;
        ASSERT_TRUE(platform::spawnWatched(script("case.sh", c.body),
                                           [&reports](int code) { reports.push_back(code); }));
        ASSERT_TRUE(runEventsUntil([&] { return !reports.empty(); }));
        // A later command's end has gone through the event loop too: no second report.
        bool laterEnded = false;
        ASSERT_TRUE(platform::spawnWatched(script("later.sh", "exit 0"),
                                           [&laterEnded](int) { laterEnded = true; }));
        ASSERT_TRUE(runEventsUntil([&] { return laterEnded; }));
        EXPECT_EQ(reports, std::vector<int>{c.expected});
    }
}

TEST_F(WatchedLaunch, ReturnsWhileTheCommandStillRuns) {
    const std::string go = root / "go";
    std::optional<int> ended;
    ASSERT_TRUE(platform::spawnWatched(
        script("waits.sh", "while [ ! -e " + go + " ]; do sleep 0.05; done\nexit 7"),
        [&ended](int code) { ended = code; }));
    // It waits for a file that only appears now, so the start cannot have waited for it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended.has_value());
    testsupport::writeFile(go);
    ASSERT_TRUE(runEventsUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(ended, 7);
}

// A message box about the end runs an event loop of its own, in which the end is still
// there to be seen; it is reported once, and the watch goes without harm.
TEST_F(WatchedLaunch, AnEndReportedWhileAnEventLoopRunsInsideIsReportedOnce) {
    const std::vector<std::string> arguments = {"/bin/sh", "-c", "exit 4"};
    std::vector<int> reports;
    ASSERT_TRUE(platform::spawnWatchedArguments(arguments, [&reports](int code) {
        reports.push_back(code);
        QEventLoop box;
        QTimer::singleShot(300, &box, &QEventLoop::quit);
        box.exec();
    }));
    ASSERT_TRUE(runEventsUntil([&] { return !reports.empty(); }));
    bool laterEnded = false;
    ASSERT_TRUE(
        platform::spawnWatchedArguments(arguments, [&laterEnded](int) { laterEnded = true; }));
    ASSERT_TRUE(runEventsUntil([&] { return laterEnded; }));
    EXPECT_EQ(reports, std::vector<int>{4});
}

// Each argument reaches the program as it is: blanks, quotes and an empty one included.
TEST_F(WatchedLaunch, ArgumentsReachTheProgramWhole) {
    const std::string out = root / "args";
    const std::vector<std::string> arguments = {
        "/bin/sh",
        "-c",
        "for a in \"$@\"; do printf '[%s]' \"$a\"; done >\"$0\"",
        out,
        "My Norvi.desktop",
        "",
        " a  b ",
        "it's \"quoted\" $HOME"};
    std::optional<int> ended;
    ASSERT_TRUE(platform::spawnWatchedArguments(arguments, [&ended](int code) { ended = code; }));
    ASSERT_TRUE(runEventsUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(testsupport::readBytes(out), "[My Norvi.desktop][][ a  b ][it's \"quoted\" $HOME]");
}

TEST_F(WatchedLaunch, AProgramThatCannotStartIsRefused) {
    bool called = false;
    EXPECT_FALSE(platform::spawnWatched(root / "no-such-program", [&](int) { called = true; }));
    EXPECT_FALSE(platform::spawnWatched("", [&](int) { called = true; }));
    EXPECT_FALSE(platform::spawnWatchedArguments({}, [&](int) { called = true; }));
    EXPECT_FALSE(platform::spawnWatchedArguments({root / "no such program", "x"},
                                                 [&](int) { called = true; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
