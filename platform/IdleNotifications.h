// The idle time, worked out from a compositor's idle notifications. They say only "no
// input for the last N ms" (idle) and "input again" (resumed). So the time is exact while
// the seat is idle. Between a resume and the next idle notification it is unknown, but the
// last input is at most N ms old. N is the monitor's window for recent input (two ticks),
// so "not idle" means exactly "input within that window". That stretch is therefore
// reported as input just now: a show ends as on input, and none starts. Once the idle
// notification comes, the idle time counts from N ms before it, which is the true last
// input. An event gets its time stamp when it is read, at most a tick late, so a start or
// an end can come up to a tick late.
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
