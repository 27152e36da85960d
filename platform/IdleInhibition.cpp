// The desktop's idle inhibition, asked over the session bus. Browsers and many players keep
// the screen on only through org.freedesktop.ScreenSaver.Inhibit, which leaves the X idle
// time growing; that interface has no question to ask, so the services it passes the
// inhibition on to are asked instead.
#include "platform/LinuxPlatform.h"

#include "platform/SessionBusQuestion.h"

namespace platform {

namespace {

struct InhibitionQuestion {
    BusMethod method; // answers whether inhibitions of the kind in `flags` are in force
    uint32_t flags;   // the inhibition kind that a kept-on screen stands for
};

constexpr InhibitionQuestion questions[] = {
    // GNOME's settings daemon passes a screen-saver inhibition on as "idle" (8).
    {{"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
      "IsInhibited"},
     8},
    // KDE's screen locker passes it on to the power manager's policy agent as
    // ChangeScreenSettings (4). The power manager's org.freedesktop.PowerManagement.Inhibit
    // would not do: it reports only inhibitions of suspend, which a film player need not
    // take.
    {{"org.kde.Solid.PowerManagement.PolicyAgent", "/org/kde/Solid/PowerManagement/PolicyAgent",
      "org.kde.Solid.PowerManagement.PolicyAgent", "HasInhibition"},
     4},
};

} // namespace

bool desktopInhibitsIdle(int timeoutMs) {
    for (const InhibitionQuestion& question : questions)
        if (askSessionBus(question.method, {QVariant::fromValue(static_cast<uint>(question.flags))},
                          timeoutMs)
                .toBool())
            return true;
    return false;
}

} // namespace platform
