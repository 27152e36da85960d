// The activation monitor's rules, driven tick by tick with a scripted clock, input,
// process list and Shift key, and a fake show that only changes the display state.
#include "app/ActivationMonitor.h"
#include "app/ProgramState.h"
#include "platform/FakePlatform.h"
#include "render/InfoLog.h"
#include "settings/AppSettings.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

using enum DisplayStateValue;

class MonitorTest : public ::testing::Test {
protected:
    platform::ScopedFakePlatform scoped;
    platform::FakePlatform& fake = scoped.fake;
    AppSettings settings;
    ProgramState program;
    MonitorActions actions;
    int starts = 0, stops = 0, focuses = 0, captures = 0;

    void SetUp() override {
        settings.TIME1 = 2; // 2 s idle before a show
        settings.TIME2 = 5; // 5 s of show
        settings.KEISUU = 1000;
        fake.now = 100000;
        fake.lastInput = 100000;
        resetInfoPanel();
        infoLog.attach(nullptr, 9, 1, 8);
        markInfoPanelReady();
        program.shiftKey.start();
        program.startUpDone(fake.now);
        actions.capturePlacement = [this] { ++captures; };
        actions.focusDisplayWindow = [this] { ++focuses; };
        // What the show control does to the program state.
        actions.startShow = [this] {
            ++starts;
            program.beginShow(fake.now);
            program.firstBatchOnTracks();
        };
        actions.stopShow = [this](ShowEnd reason) {
            ++stops;
            program.requestStop(reason);
            program.endShow(fake.now, reason);
        };
    }

    // Advances the clock in 500 ms ticks.
    void tickFor(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += monitorIntervalMs) {
            fake.now += monitorIntervalMs;
            monitorTick(program, settings, actions);
        }
    }
    void input() { fake.lastInput = fake.now; }
    std::string lastLine() const { return infoLog.lines()[infoLog.cursor()].toStdString(); }
    // Ticks until the show starts, returning how long it took.
    uint32_t msUntilStart(uint32_t limit = 20000) {
        uint32_t waited = 0;
        int before = starts;
        while (starts == before && waited < limit) {
            tickFor(monitorIntervalMs);
            waited += monitorIntervalMs;
        }
        return waited;
    }
};

TEST_F(MonitorTest, StartsAfterIdleTimeAndNotEarlier) {
    EXPECT_EQ(msUntilStart(), 2000u);
    EXPECT_EQ(program.state(), Drawing);
    EXPECT_GT(captures, 0);
}

TEST_F(MonitorTest, InputDuringFirstTwoSecondsDoesNotStopButLaterInputDoes) {
    msUntilStart();
    for (int i = 0; i < 3; ++i) {
        input();
        tickFor(500);
    }
    EXPECT_EQ(stops, 0) << "the click that started the show must not end it";
    tickFor(500);
    input();
    tickFor(500);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(lastLine(), "操作を検知した");
}

TEST_F(MonitorTest, NextStartComesIdleTimeAfterTheLastInput) {
    msUntilStart();
    tickFor(2500);
    input();
    tickFor(500); // stops here
    ASSERT_EQ(stops, 1);
    tickFor(1000);
    input(); // more input after the stop
    uint32_t stoppedAt = fake.now;
    msUntilStart();
    EXPECT_EQ(fake.now - stoppedAt, 2000u);
}

TEST_F(MonitorTest, RunningTimeEndsShowAndBlocksRestartUntilInputAndIdle) {
    msUntilStart();
    tickFor(5000);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(lastLine(), "描画終了時刻");
    EXPECT_TRUE(program.autoStartBlocked());
    tickFor(10000);
    EXPECT_EQ(starts, 1) << "no restart while the user stays away";
    input();
    tickFor(500);
    EXPECT_FALSE(program.autoStartBlocked());
    uint32_t inputAt = fake.lastInput.value();
    msUntilStart();
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(fake.now - inputAt, 2000u);
}

struct SaverCase {
    const char* name;
    std::vector<std::string> processes;
    bool displaySaver;
    bool running;
};

class ScreenSaverTest : public MonitorTest, public ::testing::WithParamInterface<SaverCase> {};

TEST_P(ScreenSaverTest, KeepsShowFromStartingAndStopsARunningOne) {
    const SaverCase& c = GetParam();
    fake.processes = c.processes;
    fake.displaySaver = c.displaySaver;
    msUntilStart(6000);
    EXPECT_EQ(starts, c.running ? 0 : 1);
    if (c.running) {
        // Start a show by hand; the saver stops it at once, even in the grace period.
        actions.startShow();
        tickFor(500);
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(lastLine(), "ｽｸﾘｰﾝｾｰﾊﾞｰ起動");
        EXPECT_FALSE(program.autoStartBlocked());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenSaverTest,
    ::testing::Values(SaverCase{"scr", {"bash", "Bubbles.scr", "Xorg"}, false, true},
                      SaverCase{"capital", {"bash", "BUBBLES.SCR"}, false, false},
                      SaverCase{"inName", {"my.scr.exe", "scr"}, false, false},
                      SaverCase{"display", {"bash"}, true, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(MonitorTest, UnreadableProcessListCountsAsNoSaver) {
    fake.processes = {"x.scr"};
    fake.processListWorks = false;
    EXPECT_EQ(msUntilStart(), 2000u);
}

// The program's log lines while a test runs.
class LogCapture {
public:
    LogCapture() : previous_(qInstallMessageHandler(record)) { lines().clear(); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    static std::vector<std::string>& lines() {
        static std::vector<std::string> recorded;
        return recorded;
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& text) {
        lines().push_back(text.toStdString());
    }
    QtMessageHandler previous_;
};

// Another program keeping the screen on: the desktop's idle inhibition, or its active
// window full screen.
class HoldTest : public MonitorTest {
protected:
    // How many times the monitor has checked for a hold. Every check asks at least one of
    // the two questions, so the larger count is the number of checks.
    int looks() const { return std::max(fake.inhibitionAsks, fake.fullScreenAsks); }
};

struct HoldCase {
    const char* name;
    bool inhibited;
    bool fullScreen;
    bool starts;
    const char* logged; // the log line of the hold, if any
};

class HoldCaseTest : public HoldTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldCaseTest, DecidesTheStartOnlyOnceTheIdleTimeIsUp) {
    const HoldCase& c = GetParam();
    LogCapture log;
    fake.inhibited = c.inhibited;
    fake.fullScreen = c.fullScreen;
    tickFor(1500);
    EXPECT_EQ(looks(), 0) << "asked while the idle time was not up";
    tickFor(500);
    EXPECT_EQ(looks(), 1);
    EXPECT_EQ(starts, c.starts ? 1 : 0);
    tickFor(10000);
    EXPECT_EQ(starts, c.starts ? 1 : 0);
    std::vector<std::string> expected;
    if (c.logged)
        expected.push_back(c.logged);
    EXPECT_EQ(LogCapture::lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldCaseTest,
    ::testing::Values(HoldCase{"neither", false, false, true, nullptr},
                      HoldCase{"inhibited", true, false, false,
                               "norvi: show held off: the desktop reports idleness inhibited"},
                      HoldCase{"fullScreen", false, true, false,
                               "norvi: show held off: another program's window is full screen"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(HoldTest, HoldIsLookedAtAgainEveryFewSecondsAndTheShowComesIdleTimeAfterIt) {
    LogCapture log;
    settings.TIME1 = 20; // longer than the hold's look interval
    fake.inhibited = true;
    tickFor(20000);
    ASSERT_EQ(looks(), 1);
    // Held for half a minute: one look per interval, none at the ticks between.
    for (int interval = 0; interval < 6; ++interval) {
        tickFor(ShowHold::recheckIntervalMs - monitorIntervalMs);
        EXPECT_EQ(looks(), 1 + interval);
        tickFor(monitorIntervalMs);
        EXPECT_EQ(looks(), 2 + interval);
    }
    uint32_t lastSighting = fake.now;
    fake.inhibited = false; // the film ends
    tickFor(ShowHold::recheckIntervalMs);
    EXPECT_EQ(looks(), 8);
    EXPECT_EQ(starts, 0) << "the show came at once after the hold";
    msUntilStart(30000);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(fake.now - lastSighting, 20000u);
    EXPECT_EQ(looks(), 9) << "asked again while waiting for the idle time";
    EXPECT_EQ(
        LogCapture::lines(),
        (std::vector<std::string>{"norvi: show held off: the desktop reports idleness inhibited",
                                  "norvi: show no longer held off"}));
}

TEST_F(HoldTest, InputForgetsAHoldAndTheNextLookComesTheIdleTimeAfterIt) {
    fake.fullScreen = true;
    tickFor(2000);
    ASSERT_EQ(looks(), 1);
    tickFor(1000);
    input();
    uint32_t inputAt = fake.now;
    tickFor(1500);
    EXPECT_EQ(looks(), 1);
    tickFor(500);
    EXPECT_EQ(looks(), 2) << "no look the idle time after the input";
    fake.fullScreen = false;
    msUntilStart();
    EXPECT_EQ(fake.now - inputAt, 2000u + ShowHold::recheckIntervalMs);
}

TEST_F(HoldTest, RunningShowGoesOnWhenAHoldAppears) {
    msUntilStart();
    fake.inhibited = true;
    fake.fullScreen = true;
    tickFor(4000); // within the show's running time
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(program.state(), Drawing);
    EXPECT_EQ(looks(), 1) << "looked for a hold during the show";
}

TEST_F(MonitorTest, ShiftHeldKeepsShowAndFocusesTheWindow) {
    settings.TIME2 = 60;
    msUntilStart();
    tickFor(2500);
    fake.shift = true;
    for (int i = 0; i < 4; ++i) {
        input();
        tickFor(500);
    }
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(focuses, 4);
    // Releasing Shift does not end the show by itself; input ends it only once the
    // release has been seen for more than a second.
    fake.shift = false;
    input();
    tickFor(500); // release seen here, elapsed 0
    input();
    tickFor(500); // 500
    input();
    tickFor(500); // 1000: not more than a second
    EXPECT_EQ(stops, 0);
    input();
    tickFor(500); // 1500
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(lastLine(), "操作を検知した");
}

TEST_F(MonitorTest, DialogStatesNeitherStartNorStopAndIdleCountsFromClose) {
    program.openSettings();
    tickFor(10000);
    EXPECT_EQ(starts, 0);
    program.closeDialog(fake.now);
    uint32_t closedAt = fake.now;
    msUntilStart();
    EXPECT_EQ(fake.now - closedAt, 2000u);

    program.openAbout();
    input();
    tickFor(5000);
    EXPECT_EQ(stops, 0);
}

TEST_F(MonitorTest, NoStartWithoutInfoPanelOrLastInputOrWhenInactive) {
    infoPanelReady = false;
    tickFor(5000);
    EXPECT_EQ(captures, 0);
    infoPanelReady = true;
    fake.lastInput.reset();
    tickFor(5000);
    EXPECT_EQ(starts, 0);
    // Before the display window has set up the catalogue the monitor does nothing.
    program = ProgramState{};
    fake.lastInput = 0u;
    captures = 0;
    tickFor(5000);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(captures, 0);
    program.startUpDone(fake.now);
    EXPECT_EQ(msUntilStart(), 2000u);
}

// A stop that was already requested (the frame loop ends the show when it returns) is not
// requested again, and the line giving the reason is logged once.
TEST_F(MonitorTest, AStopAlreadyAskedForIsNotAskedForAgain) {
    actions.stopShow = [this](ShowEnd reason) {
        ++stops;
        program.requestStop(reason);
    };
    msUntilStart();
    tickFor(2500);
    input();
    tickFor(500);
    ASSERT_EQ(stops, 1);
    EXPECT_TRUE(program.stopRequested());
    const QStringList lines = infoLog.lines();
    input();
    tickFor(2000);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(infoLog.lines(), lines);
}

TEST(ShiftKeyWatchTest, TracksPressAndReleaseTimes) {
    platform::ScopedFakePlatform scoped;
    scoped.fake.now = 1000;
    ShiftKeyWatch watch;
    watch.start();
    EXPECT_FALSE(watch.down);
    EXPECT_EQ(watch.releasedAt, 1000u);
    EXPECT_EQ(watch.pressedAt, 999u);
    scoped.fake.now = 1500;
    scoped.fake.shift = true;
    watch.update();
    EXPECT_TRUE(watch.down);
    EXPECT_EQ(watch.pressedAt, 1500u);
    scoped.fake.now = 2500;
    watch.update();
    EXPECT_EQ(watch.pressedAt, 1500u);
    EXPECT_EQ(watch.elapsed, 1000u);
    scoped.fake.now = 3000;
    scoped.fake.shift = false;
    watch.update();
    EXPECT_EQ(watch.releasedAt, 3000u);
    EXPECT_EQ(watch.elapsed, 0u);
}

// The show's phases: a show begins only from Idle, a change of batch keeps the show's
// start time, and its end returns to Idle with a fresh idle period.
TEST(ProgramStateTest, AShowGoesThroughItsPhasesAndStampsItsTimes) {
    ProgramState program;
    EXPECT_FALSE(program.beginShow(5)) << "no show before the start-up is done";
    program.startUpDone(10);
    EXPECT_EQ(program.state(), Idle);
    EXPECT_EQ(program.idleStartTime(), 10u);
    program.requestStop(ShowEnd::Stopped);
    EXPECT_FALSE(program.stopRequested()) << "a stop without a show is no request";

    ASSERT_TRUE(program.beginShow(20));
    EXPECT_EQ(program.state(), Preparing);
    EXPECT_FALSE(program.beginShow(25));
    program.firstBatchOnTracks();
    EXPECT_EQ(program.state(), Drawing);
    program.changingBatch();
    EXPECT_EQ(program.state(), Preparing) << "for the rest of the show";
    EXPECT_EQ(program.showStartTime(), 20u);
    EXPECT_TRUE(program.showGoesOn());

    program.requestStop(ShowEnd::TimeUp);
    program.requestStop(ShowEnd::Stopped);
    EXPECT_FALSE(program.showGoesOn());
    EXPECT_TRUE(program.showPhase()) << "the show ends only when its loop has returned";
    EXPECT_EQ(program.stopReason(), ShowEnd::TimeUp) << "the first reason counts";
    program.endShow(30, program.stopReason());
    EXPECT_EQ(program.state(), Idle);
    EXPECT_EQ(program.idleStartTime(), 30u);
    EXPECT_TRUE(program.autoStartBlocked());
    program.noteInput();
    EXPECT_FALSE(program.autoStartBlocked());
}

// The settings dialog opened during a show keeps its state when the show ends under it,
// until it closes.
TEST(ProgramStateTest, ADialogOpenedDuringAShowOutlastsTheShow) {
    ProgramState program;
    program.startUpDone(0);
    ASSERT_TRUE(program.beginShow(10));
    program.requestStop(ShowEnd::Stopped);
    program.openSettings();
    program.endShow(20, ShowEnd::Stopped);
    EXPECT_EQ(program.state(), SettingsOpen);
    EXPECT_FALSE(program.autoStartBlocked());
    EXPECT_FALSE(program.beginShow(30));
    program.closeDialog(40);
    EXPECT_EQ(program.state(), Idle);
    EXPECT_EQ(program.idleStartTime(), 40u);
}

} // namespace
