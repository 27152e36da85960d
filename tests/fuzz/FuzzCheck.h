// The one way a fuzz entry reports a broken promise: a message and abort(), which both
// libFuzzer and the replay driver take as a failed input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

inline void check(bool holds, const char* promise) {
    if (holds)
        return;
    std::fprintf(stderr, "broken: %s\n", promise);
    std::abort();
}

} // namespace fuzzsupport
