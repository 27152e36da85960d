// Keeps the idle start from happening while another program keeps the screen on (a film, a
// presentation), and decides when to check the hold again.
#pragma once

#include <cstdint>
#include <optional>

enum class HoldReason { None, IdleInhibited, FullScreenWindow };

class ShowHold {
public:
    // A hold in force is checked again at this interval, not at every tick: the checks ask
    // other processes, and a film lasts hours.
    static constexpr uint32_t recheckIntervalMs = 5000;

    // Whether the last check found a hold in force.
    bool holding() const { return reason_ != HoldReason::None; }
    // Whether a hold in force is due for another check.
    bool recheckDue(uint32_t now) const;
    // A hold counts as the person being present. A person who watched a film to its end
    // expects the show to come the idle time after the film, as after the last input, not
    // at once. So idleness counts from the last time a hold was seen, when that is later
    // than `base`.
    uint32_t idleBase(uint32_t base) const;
    // Input after the hold was last seen means the person is back, so the hold is
    // forgotten. The next check comes once the idle time is up again.
    void noteInput(uint32_t lastInput);
    // Records what a check at `now` found. True when the result differs from the last check
    // (a hold began, ended or changed its reason), which is worth a line in the log.
    bool look(HoldReason found, uint32_t now);

private:
    HoldReason reason_ = HoldReason::None;
    std::optional<uint32_t> lastSeen_; // when a hold was last found in force
};
