// The choice of the idle source and what the chosen one is asked, with scripted sources.
#include "platform/IdleSource.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using platform::IdleSource;
using platform::IdleTracker;

// Answers from a script, one per question; the last answer repeats.
class ScriptedSource : public IdleSource {
public:
    ScriptedSource(std::string name, std::deque<std::optional<uint64_t>> idle,
                   std::optional<bool> saver = std::nullopt)
        : name_(std::move(name)), idle_(std::move(idle)), saver_(saver) {}

    std::string name() const override { return name_; }
    std::optional<uint64_t> idleMilliseconds() override {
        ++asked;
        std::optional<uint64_t> answer = idle_.front();
        if (idle_.size() > 1)
            idle_.pop_front();
        return answer;
    }
    std::optional<bool> saverOn() override {
        ++saverAsked;
        return saver_;
    }

    int asked = 0;
    int saverAsked = 0;

private:
    std::string name_;
    std::deque<std::optional<uint64_t>> idle_;
    std::optional<bool> saver_;
};

struct Desk {
    std::vector<std::string> log;
    std::vector<std::string> panel;
    bool panelUp = true;
    bool desktopSaver = false;
    int desktopAsked = 0;

    IdleTracker::Hooks hooks() {
        return {[this] {
                    ++desktopAsked;
                    return desktopSaver;
                },
                [this](const std::string& line) { log.push_back(line); },
                [this](const std::string& line) {
                    if (panelUp)
                        panel.push_back(line);
                    return panelUp;
                }};
    }
};

// Builds a tracker over the sources and keeps pointers to them for the checks.
struct Trial {
    Desk desk;
    std::vector<ScriptedSource*> sources;
    std::unique_ptr<IdleTracker> tracker;

    explicit Trial(std::vector<std::unique_ptr<ScriptedSource>> list) {
        std::vector<std::unique_ptr<IdleSource>> owned;
        for (auto& source : list) {
            sources.push_back(source.get());
            owned.push_back(std::move(source));
        }
        tracker = std::make_unique<IdleTracker>(std::move(owned), desk.hooks());
    }
};

std::vector<std::unique_ptr<ScriptedSource>>
sources(std::initializer_list<std::pair<const char*, std::optional<uint64_t>>> answers) {
    std::vector<std::unique_ptr<ScriptedSource>> list;
    for (const auto& [name, idle] : answers)
        list.push_back(std::make_unique<ScriptedSource>(name, std::deque{idle}));
    return list;
}

TEST(IdleArithmetic, LastInputLiesTheIdleTimeBeforeNowOnTheWrappingClock) {
    struct Case {
        uint32_t now;
        uint64_t idle;
        uint32_t last;
    };
    const Case cases[] = {
        {10'000, 0, 10'000},
        {10'000, 2'500, 7'500},
        {100, 300, 0xFFFF'FFFFu - 199},              // the clock wrapped since the input
        {5'000, (uint64_t{1} << 32) + 1'000, 4'000}, // beyond one lap of the clock
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::lastInputFrom(c.now, c.idle), c.last) << c.now << " " << c.idle;
}

TEST(IdleSourceChoice, TheFirstSourceThatAnswersWinsAndIsKept) {
    struct Case {
        const char* what;
        std::vector<std::optional<uint64_t>> answers;
        int winner;
    };
    const Case cases[] = {
        {"the first answers", {1'000, 2'000, 3'000}, 0},
        {"the first is silent", {std::nullopt, 2'000, 3'000}, 1},
        {"only the last answers", {std::nullopt, std::nullopt, 3'000}, 2},
        {"an idle time of zero is an answer", {std::nullopt, 0, 3'000}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<ScriptedSource>> list;
        const char* names[] = {"x", "mutter", "freedesktop"};
        for (size_t i = 0; i < c.answers.size(); ++i)
            list.push_back(std::make_unique<ScriptedSource>(names[i], std::deque{c.answers[i]}));
        Trial trial(std::move(list));

        std::optional<uint32_t> last = trial.tracker->lastInputTime(50'000);
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(*last, 50'000 - *c.answers[c.winner]);
        ASSERT_EQ(trial.tracker->chosen(), trial.sources[c.winner]);
        EXPECT_EQ(trial.desk.log, std::vector<std::string>{std::string("norvi: idle time from ") +
                                                           names[c.winner]});
        // Sources after the winner are never asked.
        for (size_t i = c.winner + 1; i < trial.sources.size(); ++i)
            EXPECT_EQ(trial.sources[i]->asked, 0);

        // Later looks ask only the chosen source.
        for (int tick = 0; tick < 3; ++tick)
            trial.tracker->lastInputTime(50'500);
        for (size_t i = 0; i < trial.sources.size(); ++i)
            EXPECT_EQ(trial.sources[i]->asked,
                      static_cast<int>(i) == c.winner ? 4 : (static_cast<int>(i) < c.winner));
        EXPECT_TRUE(trial.desk.panel.empty());
    }
}

TEST(IdleSourceChoice, ActivityReportedByTheChosenSourceMovesTheLastInput) {
    auto list = std::vector<std::unique_ptr<ScriptedSource>>{};
    list.push_back(std::make_unique<ScriptedSource>(
        "mutter", std::deque<std::optional<uint64_t>>{4'000, 4'500, 10, std::nullopt}));
    Trial trial(std::move(list));
    EXPECT_EQ(trial.tracker->lastInputTime(10'000), 6'000u);
    EXPECT_EQ(trial.tracker->lastInputTime(10'500), 6'000u);
    EXPECT_EQ(trial.tracker->lastInputTime(11'000), 10'990u); // input came
    // A chosen source that stops answering leaves the time unknown; it is not replaced.
    EXPECT_EQ(trial.tracker->lastInputTime(11'500), std::nullopt);
    EXPECT_EQ(trial.desk.log.size(), 1u);
}

TEST(IdleSourceChoice, NoSourceIsSaidOnceInTheLogAndOnceOnThePanelWhenItComes) {
    Trial trial(sources({{"x", std::nullopt}, {"mutter", std::nullopt}}));
    trial.desk.panelUp = false;
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(trial.tracker->lastInputTime(1'000 + 500 * tick), std::nullopt);
    ASSERT_EQ(trial.desk.log.size(), 1u);
    EXPECT_NE(trial.desk.log[0].find("no source of the idle time"), std::string::npos);
    EXPECT_TRUE(trial.desk.panel.empty());
    // The choice is made once: silent sources are not asked again every tick.
    EXPECT_EQ(trial.sources[0]->asked, 1);
    EXPECT_EQ(trial.sources[1]->asked, 1);

    trial.desk.panelUp = true;
    for (int tick = 0; tick < 3; ++tick)
        trial.tracker->lastInputTime(3'000 + 500 * tick);
    EXPECT_EQ(trial.desk.panel.size(), 1u);
    EXPECT_EQ(trial.desk.log.size(), 1u);
}

TEST(IdleSourceSaver, OnlyTheXSourceAnswersItselfOthersLeaveItToTheDesktopService) {
    struct Case {
        const char* what;
        std::optional<bool> sourceSaver; // what the chosen source knows of a saver
        bool desktopSaver;
        bool expected;
        bool desktopAsked;
    };
    const Case cases[] = {
        {"X saver on", true, false, true, false},
        {"X saver off, desktop service would say on", false, true, false, false},
        {"compositor source, desktop locked", std::nullopt, true, true, true},
        {"compositor source, desktop not locked", std::nullopt, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<ScriptedSource>> list;
        list.push_back(std::make_unique<ScriptedSource>(
            "chosen", std::deque<std::optional<uint64_t>>{100}, c.sourceSaver));
        Trial trial(std::move(list));
        trial.desk.desktopSaver = c.desktopSaver;
        trial.tracker->lastInputTime(1'000);
        EXPECT_EQ(trial.tracker->saverActive(), c.expected);
        EXPECT_EQ(trial.desk.desktopAsked, c.desktopAsked ? 1 : 0);
    }
}

TEST(IdleSourceSaver, WithoutAnyIdleSourceTheDesktopServiceIsAsked) {
    Trial trial(sources({{"x", std::nullopt}}));
    trial.desk.desktopSaver = true;
    EXPECT_TRUE(trial.tracker->saverActive());
    EXPECT_EQ(trial.desk.desktopAsked, 1);
    // The choice made on the way is not made again.
    trial.tracker->lastInputTime(1'000);
    EXPECT_EQ(trial.sources[0]->asked, 1);
    EXPECT_EQ(trial.desk.log.size(), 1u);
}

} // namespace
