// The idle time as far as a compositor's idle notifications tell it. They say only "no
// input for the last N ms" (idle) and "input again" (resumed), so the time is exact while
// the seat is idle and unknown between the resume and the next idle notification: input
// then is at most N ms old. With N equal to the monitor's window for recent input (two
// ticks), "not idle" means exactly "input within that window", so that stretch is
// reported as input just now: a show ends as on input, none starts, and once the idle
// notification comes the idle time counts from N ms before it, the true last input. An
// event is stamped when it is read, at most a tick late, which delays a start or an end
// by as much.
#pragma once

#include <cstdint>

namespace platform {

class IdleNotifications {
public:
    explicit IdleNotifications(uint32_t timeoutMs) : timeoutMs_(timeoutMs) {}

    uint32_t timeoutMs() const { return timeoutMs_; }
    // The notifications; an idle one stamped with the clock time at which it was read.
    void idle(uint32_t at);
    void resumed();
    // Milliseconds since the last input as of `now` (the clock wraps at 2^32).
    uint64_t idleMilliseconds(uint32_t now) const;

private:
    uint32_t timeoutMs_;
    bool idle_ = false;
    uint32_t idleSince_ = 0;
};

} // namespace platform
