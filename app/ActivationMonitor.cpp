#include "app/ActivationMonitor.h"

#include "platform/Platform.h"
#include "platform/ProgressLog.h"
#include "render/InfoLog.h"
#include "settings/AppSettings.h"

#include <QtGlobal>

#include <algorithm>
#include <optional>

bool isScreenSaverName(const std::string& name) {
    auto dot = name.rfind('.');
    return dot != std::string::npos && name.compare(dot, std::string::npos, ".scr") == 0;
}

bool screenSaverRunning() {
    platform::Platform& system = platform::current();
    if (system.displaySaverActive())
        return true;
    // A fresh list on every tick, discarded at the end of the tick.
    std::vector<std::string> names;
    if (!system.listProcessNames(names))
        return false;
    for (const std::string& name : names)
        if (isScreenSaverName(name))
            return true;
    return false;
}

namespace {

// What keeps the screen on for another program at this moment. The window check is a round
// trip to the X server; the desktop's answer comes over the session bus.
HoldReason holdReason() {
    platform::Platform& system = platform::current();
    if (system.otherWindowFullScreen())
        return HoldReason::FullScreenWindow;
    if (system.idleInhibited())
        return HoldReason::IdleInhibited;
    return HoldReason::None;
}

// Logged once per hold, so that someone who wonders why no show came can find the reason.
void reportHold(HoldReason reason) {
    switch (reason) {
    case HoldReason::IdleInhibited:
        qInfo("norvi: show held off: the desktop reports idleness inhibited");
        break;
    case HoldReason::FullScreenWindow:
        qInfo("norvi: show held off: another program's window is full screen");
        break;
    case HoldReason::None:
        qInfo("norvi: show no longer held off");
        break;
    }
}

// The idle start. It is checked only once the idle time is up (or, while a hold is in
// force, when the hold is due for another check).
void startWhenIdle(ProgramState& program, const AppSettings& s, const MonitorActions& actions,
                   uint32_t now, uint32_t lastInput) {
    ShowHold& hold = program.hold;
    hold.noteInput(lastInput);
    uint32_t base = hold.idleBase(std::max(lastInput, program.idleStartTime()));
    uint32_t idleLimit = static_cast<uint32_t>(s.TIME1) * static_cast<uint32_t>(s.KEISUU);
    bool idleUp = now >= base + idleLimit;
    // The process scan is most of what a tick costs, and the program spends nearly all its
    // time waiting in the tray. Until the idle time is up, the scan's answer would change
    // nothing, so it is done only then. The same applies to the checks for a film or a
    // presentation.
    if (hold.holding() ? !hold.recheckDue(now) : !idleUp)
        return;
    if (screenSaverRunning())
        return;
    HoldReason reason = holdReason();
    if (hold.look(reason, now))
        reportHold(reason);
    // A hold that has just ended counted as presence until it was last seen, so the show
    // comes the idle time after that.
    if (reason == HoldReason::None && idleUp) {
        hold = ShowHold{};
        actions.startShow();
    }
}

void superviseShow(const ProgramState& program, const AppSettings& s, const MonitorActions& actions,
                   uint32_t now, bool recentInput, bool saver) {
    const uint32_t running = now - program.showStartTime();
    const ShiftKeyWatch& shift = program.shiftKey;
    if (saver) {
        addProgressLine("ｽｸﾘｰﾝｾｰﾊﾞｰ起動");
        actions.stopShow(ShowEnd::Stopped);
    } else if (running < 2000) {
        // The click or key that started the show must not end it.
    } else if (recentInput && !shift.down && shift.elapsed > 1000) {
        addProgressLine("操作を検知した");
        actions.stopShow(ShowEnd::Stopped);
    } else if (running >= static_cast<uint32_t>(s.TIME2) * static_cast<uint32_t>(s.KEISUU)) {
        addProgressLine("描画終了時刻");
        actions.stopShow(ShowEnd::TimeUp);
    }
}

} // namespace

void monitorTick(ProgramState& program, const AppSettings& s, const MonitorActions& actions) {
    if (!program.monitoring())
        return;
    if (infoPanelReady)
        actions.capturePlacement();

    platform::Platform& system = platform::current();
    std::optional<uint32_t> lastInput = system.lastInputTime();
    uint32_t now = system.milliseconds();
    bool recentInput = lastInput && now < *lastInput + 2 * monitorIntervalMs;
    if (recentInput)
        program.noteInput();
    program.shiftKey.update();
    if (program.shiftKey.down && program.state() == DisplayStateValue::Drawing)
        actions.focusDisplayWindow();

    switch (program.state()) {
    case DisplayStateValue::Preparing:
    case DisplayStateValue::Drawing:
        // A stop that was already requested ends the show when the frame loop returns.
        if (program.showGoesOn())
            superviseShow(program, s, actions, now, recentInput, screenSaverRunning());
        break;
    case DisplayStateValue::Idle:
        // Without a last-input time the idle time is unknown, so no show starts by itself.
        // A show also waits until the info panel exists.
        if (lastInput && infoPanelReady && !program.autoStartBlocked())
            startWhenIdle(program, s, actions, now, *lastInput);
        break;
    default:
        break;
    }
}
