/*
 * Answers how long the user has been idle, and whether a screen saver is on, by asking the X
 * server or a service on the session bus. Both idle classes implement IdleSource and are handed
 * out through the factory functions, so callers need not know the concrete types. Nothing is
 * cached here: each look asks again. An idle time that cannot be had comes back empty rather than
 * as 0, which would read as a user active this very moment.
 */
#include "platform/DesktopIdleSources.h"

// Qt before X: Xlib defines macros (Bool, Status) that Qt's headers use as names.
#include "platform/SessionBusQuestion.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <utility>

namespace platform {

namespace {

class XScreenSaverIdle : public IdleSource {
public:
    explicit XScreenSaverIdle(std::function<_XDisplay*()> display) : display_(std::move(display)) {}

    std::string name() const override { return "the X screen-saver extension"; }

    std::optional<uint64_t> idleMilliseconds() override {
        std::optional<uint64_t> idle;
        query([&](const XScreenSaverInfo& info) { idle = info.idle; });
        return idle;
    }

    // Unlike the idle time, a query that fails gives false here and not an empty result.
    std::optional<bool> saverOn() override {
        bool on = false;
        query([&](const XScreenSaverInfo& info) { on = info.state == ScreenSaverOn; });
        return on;
    }

private:
    // Hands `read` a fresh answer, or does not call it at all when there is no connection, no
    // memory or the query fails; callers therefore preset the result for that case. The info is
    // freed on return, so `read` must copy what it needs.
    template <typename Read> void query(Read read) {
        Display* d = display_();
        if (!d)
            return;
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        if (!info)
            return;
        if (XScreenSaverQueryInfo(d, DefaultRootWindow(d), info))
            read(*info);
        XFree(info);
    }

    std::function<_XDisplay*()> display_;
};

// A desktop service asked once per look; it answers a number of milliseconds.
class BusIdleSource : public IdleSource {
public:
    BusIdleSource(BusMethod method, int timeoutMs) : method_(method), timeoutMs_(timeoutMs) {}

    std::string name() const override { return method_.service; }

    std::optional<uint64_t> idleMilliseconds() override {
        QVariant answer = askSessionBus(method_, {}, timeoutMs_);
        // Stays false for an invalid answer or one that is not a number; the conversion alone
        // would give 0 then.
        bool ok = false;
        qulonglong idle = answer.toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        return static_cast<uint64_t>(idle);
    }

private:
    BusMethod method_;
    int timeoutMs_;
};

} // namespace

std::unique_ptr<IdleSource> xScreenSaverIdle(std::function<_XDisplay*()> display) {
    return std::make_unique<XScreenSaverIdle>(std::move(display));
}

std::unique_ptr<IdleSource> mutterIdleMonitor(int timeoutMs) {
    return std::make_unique<BusIdleSource>(BusMethod{"org.gnome.Mutter.IdleMonitor",
                                                     "/org/gnome/Mutter/IdleMonitor/Core",
                                                     "org.gnome.Mutter.IdleMonitor", "GetIdletime"},
                                           timeoutMs);
}

std::unique_ptr<IdleSource> freedesktopSessionIdle(int timeoutMs) {
    return std::make_unique<BusIdleSource>(
        BusMethod{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                  "org.freedesktop.ScreenSaver", "GetSessionIdleTime"},
        timeoutMs);
}

bool desktopScreenSaverActive(int timeoutMs) {
    constexpr BusMethod questions[] = {
        {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "GetActive"},
        {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
         "org.freedesktop.ScreenSaver", "GetActive"},
    };
    // Asked in turn until one says true, so two silent services can cost about twice timeoutMs. An
    // invalid answer converts to false and the next service is asked.
    for (const BusMethod& question : questions)
        if (askSessionBus(question, {}, timeoutMs).toBool())
            return true;
    return false;
}

} // namespace platform
