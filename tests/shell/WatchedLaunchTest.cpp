// The desktop's watched start of a command: it returns while the command still runs, and
// the command's end reaches the event loop once, with its exit code.
#include "platform/ChildProcess.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestApplication.h"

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

TEST_F(WatchedLaunch, AProgramThatCannotStartIsRefused) {
    bool called = false;
    EXPECT_FALSE(platform::spawnWatched(root / "no-such-program", [&](int) { called = true; }));
    EXPECT_FALSE(platform::spawnWatched("", [&](int) { called = true; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
