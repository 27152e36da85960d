// What ends a decode before it is done: the caller's cancel flag (Norvi is ending), or the
// decoding thread's CPU time running past its allowance (a file made to keep a decoder
// busy for hours). Decoders check it between small steps of their work. Once the stop is
// reached, it stays reached.
#pragma once

#include <atomic>
#include <cstdint>

class DecodeStop {
public:
    enum class Reason { None, Cancelled, OutOfTime };

    // `cancel` may be null; the allowance counts from now, in CPU time of this thread.
    DecodeStop(const std::atomic<bool>* cancel, std::int64_t cpuAllowanceMs);

    // Asked on the thread that decodes: the flag each time, the clock every few times (a
    // read of the thread's CPU clock is a system call).
    bool reached();
    Reason reason() const { return reason_; }

private:
    const std::atomic<bool>* cancel_;
    std::int64_t deadlineNs_;
    unsigned asked_ = 0;
    Reason reason_ = Reason::None;
};
