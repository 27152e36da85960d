// The idle time from a compositor's idle and resumed notifications, with scripted events
// and, against the activation monitor's rules, with a simulated seat.
#include "app/ActivationMonitor.h"
#include "platform/IdleNotifications.h"
#include "platform/IdleSource.h"
#include "platform/WaylandIdleSource.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using platform::IdleNotifications;

constexpr uint32_t timeoutMs = platform::waylandIdleTimeoutMs;

struct Event {
    enum Kind { Idle, Resumed } kind;
    uint32_t at;
};

struct Case {
    const char* name;
    std::vector<Event> events;
    uint32_t now;
    uint64_t idleMs;
};

TEST(IdleNotifications, IdleTimeFollowsTheNotifications) {
    const Case cases[] = {
        {"no notification yet: input counts as just now", {}, 5000, 0},
        {"idle: the last input was the timeout before the notification",
         {{Event::Idle, 5000}},
         5000,
         1000},
        {"idle: grows with the clock", {{Event::Idle, 5000}}, 7500, 3500},
        {"resumed: input just now", {{Event::Idle, 5000}, {Event::Resumed, 9000}}, 9400, 0},
        {"idle again counts from the new notification",
         {{Event::Idle, 5000}, {Event::Resumed, 9000}, {Event::Idle, 10200}},
         11000,
         1800},
        {"a repeated idle notification does not move the start",
         {{Event::Idle, 5000}, {Event::Idle, 6000}},
         7000,
         3000},
        {"across the wrap of the clock", {{Event::Idle, 0xFFFFFF00u}}, 0x100, 0x200 + 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdleNotifications state(timeoutMs);
        for (const Event& event : c.events) {
            if (event.kind == Event::Idle)
                state.idle(event.at);
            else
                state.resumed();
        }
        EXPECT_EQ(state.idleMilliseconds(c.now), c.idleMs);
    }
}

// A seat with scripted input times, the compositor's notifications for it, and the monitor
// reading them once per tick (events come to the program when it asks).
class SimulatedSeat {
public:
    explicit SimulatedSeat(std::vector<uint32_t> inputs) : inputs_(std::move(inputs)) {}

    // The true last input at or before `now`, if any.
    std::optional<uint32_t> lastInput(uint32_t now) const {
        std::optional<uint32_t> last;
        for (uint32_t at : inputs_)
            if (at <= now)
                last = at;
        return last;
    }

    // Delivers the notifications the compositor sent since the previous tick.
    void deliver(IdleNotifications& state, uint32_t now) {
        for (uint32_t t = delivered_ + 1; t <= now; ++t) {
            std::optional<uint32_t> last = lastInput(t);
            uint32_t base = last ? *last : 0; // the registration, when there was no input
            bool idleNow = t >= base + timeoutMs;
            if (idleNow && !idle_)
                state.idle(now);
            if (!idleNow && idle_)
                state.resumed();
            idle_ = idleNow;
        }
        delivered_ = now;
    }

private:
    std::vector<uint32_t> inputs_;
    uint32_t delivered_ = 0;
    bool idle_ = false;
};

// The monitor's window for recent input must be the notification timeout, or "not idle"
// would no longer mean "recent input".
TEST(IdleNotifications, RecentInputAndIdleStartHoldUnderTheMonitorsRules) {
    static_assert(2 * monitorIntervalMs == timeoutMs);
    const std::vector<std::vector<uint32_t>> scripts = {
        {},
        {300},
        {1200, 1300, 1700, 6100},
        {2000, 2900, 3800, 4700, 9999, 10000, 15123},
    };
    for (uint32_t phase : {0u, 137u, 499u}) {
        for (const std::vector<uint32_t>& inputs : scripts) {
            SCOPED_TRACE(testing::Message()
                         << "phase " << phase << ", " << inputs.size() << " inputs");
            SimulatedSeat seat(inputs);
            IdleNotifications state(timeoutMs);
            for (uint32_t now = phase + monitorIntervalMs; now < 20000; now += monitorIntervalMs) {
                seat.deliver(state, now);
                uint32_t truth = seat.lastInput(now).value_or(0);
                uint32_t seen = platform::lastInputFrom(now, state.idleMilliseconds(now));
                bool recentTruth = now < truth + 2 * monitorIntervalMs;
                bool recentSeen = now < seen + 2 * monitorIntervalMs;
                ASSERT_EQ(recentSeen, recentTruth) << "at " << now;
                // Never earlier than the true input, so that no show comes early, and at
                // most a tick later.
                ASSERT_GE(seen, truth) << "at " << now;
                if (!recentTruth) {
                    ASSERT_LE(seen - truth, monitorIntervalMs) << "at " << now;
                }
            }
        }
    }
}

} // namespace
