#include "photos/DecodeStop.h"

#include <ctime>

namespace {

// The clock is read on every this many questions.
constexpr unsigned kClockEvery = 16;

std::int64_t threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

DecodeStop::DecodeStop(const std::atomic<bool>* cancel, std::int64_t cpuAllowanceMs)
    : cancel_(cancel), deadlineNs_(threadCpuNs() + cpuAllowanceMs * 1'000'000) {}

bool DecodeStop::reached() {
    if (reason_ != Reason::None)
        return true;
    if (cancel_ && cancel_->load(std::memory_order_relaxed))
        reason_ = Reason::Cancelled;
    else if (asked_++ % kClockEvery == 0 && threadCpuNs() >= deadlineNs_)
        reason_ = Reason::OutOfTime;
    return reason_ != Reason::None;
}
