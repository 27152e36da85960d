// The idle time from a Wayland compositor's idle notifications, over a Wayland connection
// of Norvi's own (the toolkit stays an X client of XWayland). Offered by compositors that
// have no idle service on the session bus, such as sway and the other wlroots ones.
#pragma once

#include "platform/IdleSource.h"

#include <functional>

namespace platform {

// The notifications come after this long without input: the activation monitor's window
// for recent input (two ticks of 500 ms), which makes "not idle" mean "recent input".
constexpr uint32_t waylandIdleTimeoutMs = 1000;

// `clock` reads the monitor's clock; the compositor gets `timeoutMs` to answer when the
// connection is made. Connects on the first question, to the display WAYLAND_DISPLAY names.
std::unique_ptr<IdleSource> waylandIdleNotifications(std::function<uint32_t()> clock,
                                                     int timeoutMs);

} // namespace platform
