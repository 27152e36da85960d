// The idle sources of the desktops Norvi runs on: the X server's screen-saver extension,
// GNOME's idle monitor and the freedesktop screen-saver service, plus the screen-saver
// question a Wayland desktop answers over the session bus.
#pragma once

#include "platform/IdleSource.h"

#include <functional>

struct _XDisplay;

namespace platform {

// `display` gives the connection to ask, or null when that server has no screen-saver
// extension.
std::unique_ptr<IdleSource> xScreenSaverIdle(std::function<_XDisplay*()> display);
// Ask the session bus; each question gets `timeoutMs` to be answered.
std::unique_ptr<IdleSource> mutterIdleMonitor(int timeoutMs);
std::unique_ptr<IdleSource> freedesktopSessionIdle(int timeoutMs);

// Whether GNOME's or the freedesktop screen-saver service reports the screen saver (or
// the lock) on.
bool desktopScreenSaverActive(int timeoutMs);

} // namespace platform
