// When the tray icon is made and when the user is told there is no tray, on the fake clock.
#include "platform/FakePlatform.h"
#include "shell/TrayArrival.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::TrayHosts;

const TrayHosts noTray{};
const TrayHosts watcherWithoutHost{.statusNotifierWatcher = true};
const TrayHosts statusNotifierPanel{.statusNotifierWatcher = true, .statusNotifierHost = true};
const TrayHosts xembedTray{.xembedTray = true};

class TrayArrivalTest : public ::testing::Test {
protected:
    platform::ScopedFakePlatform scoped;
    platform::FakePlatform& fake = scoped.fake;
    TrayArrival arrival;

    void SetUp() override {
        fake.now = 50000;
        arrival.start();
    }

    // Looks once a second (as the program does) until `ms` have passed since the start;
    // returns the steps that were not Wait, with the time since the start of each.
    std::vector<std::pair<uint32_t, TrayStep>> lookUntil(uint32_t ms, const TrayHosts& hosts) {
        std::vector<std::pair<uint32_t, TrayStep>> steps;
        const uint32_t start = fake.now;
        for (uint32_t t = 0; t <= ms; t += 1000) {
            fake.now = start + t;
            if (TrayStep step = arrival.look(hosts); step != TrayStep::Wait)
                steps.emplace_back(t, step);
        }
        return steps;
    }
};

TEST_F(TrayArrivalTest, IconIsMadeAtOnceOnlyWhenATrayThatShowsItIsThere) {
    struct Case {
        const char* label;
        TrayHosts hosts;
        TrayStep expected;
    };
    const Case cases[] = {
        {"nothing", noTray, TrayStep::Wait},
        // Qt would take the missing host as its answer for good.
        {"a watcher whose panel has no host yet", watcherWithoutHost, TrayStep::Wait},
        {"a host heard of while its watcher has gone",
         {.statusNotifierHost = true},
         TrayStep::Wait},
        {"a StatusNotifier panel", statusNotifierPanel, TrayStep::MakeIcon},
        {"an XEmbed tray", xembedTray, TrayStep::MakeIcon},
        {"an XEmbed tray beside a watcher without host",
         {.statusNotifierWatcher = true, .xembedTray = true},
         TrayStep::MakeIcon},
        {"both kinds", {true, true, true}, TrayStep::MakeIcon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        arrival.start();
        EXPECT_EQ(arrival.look(c.hosts), c.expected);
        EXPECT_EQ(arrival.iconMade(), c.expected == TrayStep::MakeIcon);
    }
}

TEST_F(TrayArrivalTest, TheIconIsMadeOnceAndThenNothingIsAsked) {
    EXPECT_EQ(arrival.look(xembedTray), TrayStep::MakeIcon);
    // Another tray coming, the tray going and the grace period passing change nothing.
    EXPECT_EQ(lookUntil(60000, statusNotifierPanel),
              (std::vector<std::pair<uint32_t, TrayStep>>{}));
    EXPECT_EQ(lookUntil(60000, noTray), (std::vector<std::pair<uint32_t, TrayStep>>{}));
    EXPECT_TRUE(arrival.iconMade());
}

TEST_F(TrayArrivalTest, WithoutATrayTheUserIsToldOnceAfterTheGracePeriod) {
    struct Case {
        const char* label;
        TrayHosts hosts;
    };
    // A watcher without host shows the icon nowhere, so it counts as no tray.
    for (const Case& c : {Case{"nothing", noTray}, Case{"a watcher only", watcherWithoutHost}}) {
        SCOPED_TRACE(c.label);
        arrival.start();
        const auto steps = lookUntil(120000, c.hosts);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].first, TrayArrival::noticeAfterMs);
        EXPECT_EQ(steps[0].second, TrayStep::TellNoTray);
        EXPECT_FALSE(arrival.iconMade());
    }
}

TEST_F(TrayArrivalTest, NotTellingEvenAMillisecondBeforeTheGracePeriodEnds) {
    fake.now += TrayArrival::noticeAfterMs - 1;
    EXPECT_EQ(arrival.look(noTray), TrayStep::Wait);
    fake.now += 1;
    EXPECT_EQ(arrival.look(noTray), TrayStep::TellNoTray);
}

TEST_F(TrayArrivalTest, ATrayAfterTheNoticeStillGetsTheIcon) {
    lookUntil(15000, noTray);
    EXPECT_EQ(arrival.look(statusNotifierPanel), TrayStep::MakeIcon);
    EXPECT_TRUE(arrival.iconMade());
}

TEST_F(TrayArrivalTest, ATrayWithinTheGracePeriodMeansNoNotice) {
    lookUntil(9000, noTray);
    EXPECT_EQ(arrival.look(statusNotifierPanel), TrayStep::MakeIcon);
    EXPECT_EQ(lookUntil(60000, noTray), (std::vector<std::pair<uint32_t, TrayStep>>{}));
}

TEST_F(TrayArrivalTest, GracePeriodSpansAWrapOfTheClock) {
    fake.now = 0xFFFFF000u; // 4096 ms before the wrap
    arrival.start();
    const auto steps = lookUntil(20000, noTray);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].first, TrayArrival::noticeAfterMs);
}

} // namespace
