#include "platform/IdleNotifications.h"

namespace platform {

void IdleNotifications::idle(uint32_t at) {
    // A repeated notification does not move the start of the idle stretch.
    if (!idle_) {
        idle_ = true;
        idleSince_ = at;
    }
}

void IdleNotifications::resumed() {
    idle_ = false;
}

uint64_t IdleNotifications::idleMilliseconds(uint32_t now) const {
    if (!idle_)
        return 0;
    return static_cast<uint64_t>(static_cast<uint32_t>(now - idleSince_)) + timeoutMs_;
}

} // namespace platform
