// Holds the start by idleness off while another program keeps the screen on (a film, a
// presentation), and decides when to look at the hold again.
#pragma once

#include <cstdint>
#include <optional>

enum class HoldReason { None, IdleInhibited, FullScreenWindow };

class ShowHold {
public:
    // A hold in force is looked at again this often, not at every tick: its questions go
    // to other processes, and a film lasts hours.
    static constexpr uint32_t recheckIntervalMs = 5000;

    // Whether the last look found a hold in force.
    bool holding() const { return reason_ != HoldReason::None; }
    // Whether a hold in force is due for another look.
    bool recheckDue(uint32_t now) const;
    // A hold counts as the person's presence: a person who watched a film to its end
    // expects the show the idle time after the film, as after the last input, not at once.
    // So idleness counts from the last sighting of a hold when that is later than `base`.
    uint32_t idleBase(uint32_t base) const;
    // Input after the last sighting: the person is back, and the hold is forgotten; the
    // next look comes once the idle time is up again.
    void noteInput(uint32_t lastInput);
    // Records what a look at `now` found. True when that differs from the last look (a
    // hold began, ended or changed its reason), which is worth a line in the log.
    bool look(HoldReason found, uint32_t now);

private:
    HoldReason reason_ = HoldReason::None;
    std::optional<uint32_t> lastSeen_; // when a hold was last found in force
};
