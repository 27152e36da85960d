// The desktop's idle inhibition, asked over the session bus. Browsers and many players keep
// the screen on only through org.freedesktop.ScreenSaver.Inhibit, which leaves the X idle
// time growing; that interface has no question to ask, so the services it passes the
// inhibition on to are asked instead.
#include "platform/LinuxPlatform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>

namespace platform {

namespace {

struct InhibitionQuestion {
    const char* service;
    const char* path;
    const char* method;
    uint32_t flags; // the inhibition kind that a kept-on screen stands for
};

constexpr InhibitionQuestion questions[] = {
    // GNOME's settings daemon passes a screen-saver inhibition on as "idle" (8).
    {"org.gnome.SessionManager", "/org/gnome/SessionManager", "IsInhibited", 8},
    // KDE's screen locker passes it on to the power manager's policy agent as
    // ChangeScreenSettings (4). The power manager's org.freedesktop.PowerManagement.Inhibit
    // would not do: it reports only inhibitions of suspend, which a film player need not
    // take.
    {"org.kde.Solid.PowerManagement.PolicyAgent", "/org/kde/Solid/PowerManagement/PolicyAgent",
     "HasInhibition", 4},
};

bool answersInhibited(const QDBusConnection& bus, const InhibitionQuestion& question,
                      int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(question.service), QString::fromLatin1(question.path),
        QString::fromLatin1(question.service), QString::fromLatin1(question.method));
    call << QVariant::fromValue(static_cast<uint>(question.flags));
    // A desktop without the service answers at once that there is none; a question must
    // not start one.
    call.setAutoStartService(false);
    // Block, not BlockWithGui: the caller is the monitor's tick, which must not run the
    // event loop inside itself.
    QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toBool();
}

} // namespace

bool desktopInhibitsIdle(int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    for (const InhibitionQuestion& question : questions)
        if (answersInhibited(bus, question, timeoutMs))
            return true;
    return false;
}

} // namespace platform
