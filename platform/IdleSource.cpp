#include "platform/IdleSource.h"

#include <utility>

namespace platform {

namespace {

constexpr const char* noSourceLog =
    "norvi: no source of the idle time answers (no X screen-saver extension, no desktop "
    "idle service); the show will not start by itself";
constexpr const char* noSourcePanel = "無操作時間を取得できない";

} // namespace

uint32_t lastInputFrom(uint32_t now, uint64_t idleMs) {
    return now - static_cast<uint32_t>(idleMs);
}

IdleTracker::IdleTracker(std::vector<std::unique_ptr<IdleSource>> candidates, Hooks hooks)
    : candidates_(std::move(candidates)), hooks_(std::move(hooks)) {}

std::optional<uint64_t> IdleTracker::choose() {
    chose_ = true;
    for (const std::unique_ptr<IdleSource>& candidate : candidates_) {
        std::optional<uint64_t> idle = candidate->idleMilliseconds();
        if (idle) {
            chosen_ = candidate.get();
            hooks_.log("norvi: idle time from " + chosen_->name());
            return idle;
        }
    }
    hooks_.log(noSourceLog);
    panelLinePending_ = true;
    return std::nullopt;
}

// The panel may come up after the choice; the line waits for it.
void IdleTracker::tellPanel() {
    if (panelLinePending_ && hooks_.panel(noSourcePanel))
        panelLinePending_ = false;
}

std::optional<uint32_t> IdleTracker::lastInputTime(uint32_t now) {
    std::optional<uint64_t> idle;
    if (!chose_)
        idle = choose();
    else if (chosen_)
        idle = chosen_->idleMilliseconds();
    tellPanel();
    if (!idle)
        return std::nullopt;
    return lastInputFrom(now, *idle);
}

bool IdleTracker::saverActive() {
    if (!chose_)
        choose();
    if (chosen_)
        if (std::optional<bool> on = chosen_->saverOn())
            return *on;
    return hooks_.desktopSaverActive();
}

} // namespace platform
