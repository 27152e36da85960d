#include "app/ShowHold.h"

namespace {
// Clock times wrap modulo 2^32; of two recent times, this returns the later one.
bool later(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) > 0;
}
} // namespace

bool ShowHold::recheckDue(uint32_t now) const {
    return !lastSeen_ || now - *lastSeen_ >= recheckIntervalMs;
}

uint32_t ShowHold::idleBase(uint32_t base) const {
    return lastSeen_ && later(*lastSeen_, base) ? *lastSeen_ : base;
}

void ShowHold::noteInput(uint32_t lastInput) {
    if (lastSeen_ && later(lastInput, *lastSeen_)) {
        reason_ = HoldReason::None;
        lastSeen_.reset();
    }
}

bool ShowHold::look(HoldReason found, uint32_t now) {
    bool changed = found != reason_;
    reason_ = found;
    if (found != HoldReason::None)
        lastSeen_ = now;
    return changed;
}
