#include "platform/WaylandIdleSource.h"

#include "platform/IdleNotifications.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <utility>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The globals the source needs, by their registry names (0: not offered).
struct Globals {
    uint32_t seat = 0;
    uint32_t notifier = 0; // ext_idle_notifier_v1
    uint32_t kdeIdle = 0;  // org_kde_kwin_idle, which older compositors offer instead
};

class WaylandIdle : public IdleSource {
public:
    WaylandIdle(std::function<uint32_t()> clock, int timeoutMs)
        : clock_(std::move(clock)), timeoutMs_(timeoutMs) {}
    ~WaylandIdle() override { disconnect(); }
    WaylandIdle(const WaylandIdle&) = delete;
    WaylandIdle& operator=(const WaylandIdle&) = delete;

    std::string name() const override {
        return std::string("the Wayland compositor's idle notifications (") + protocol_ + ")";
    }

    std::optional<uint64_t> idleMilliseconds() override {
        if (!display_ && (tried_ || !connect()))
            return std::nullopt;
        // The events that came since the last question; never waits.
        if (!pump(0)) {
            disconnect();
            return std::nullopt;
        }
        return state_.idleMilliseconds(clock_());
    }

private:
    bool connect() {
        tried_ = true;
        // Only the display the session names: the default socket may be another user's.
        const char* named = std::getenv("WAYLAND_DISPLAY");
        if (!named || !*named)
            return false;
        display_ = wl_display_connect(nullptr);
        if (!display_)
            return false;
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &registryListener, &globals_);
        if (!roundtrip() || !globals_.seat || !(globals_.notifier || globals_.kdeIdle)) {
            disconnect();
            return false;
        }
        seat_ = static_cast<wl_seat*>(
            wl_registry_bind(registry_, globals_.seat, &wl_seat_interface, 1));
        if (globals_.notifier) {
            protocol_ = "ext_idle_notifier_v1";
            notifier_ = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry_, globals_.notifier, &ext_idle_notifier_v1_interface, 1));
            notification_ =
                ext_idle_notifier_v1_get_idle_notification(notifier_, state_.timeoutMs(), seat_);
            ext_idle_notification_v1_add_listener(notification_, &notificationListener, this);
        } else {
            protocol_ = "org_kde_kwin_idle";
            kdeIdle_ = static_cast<org_kde_kwin_idle*>(
                wl_registry_bind(registry_, globals_.kdeIdle, &org_kde_kwin_idle_interface, 1));
            kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, state_.timeoutMs());
            org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &kdeTimeoutListener, this);
        }
        // Whether the compositor took the requests shows in its answer.
        if (!roundtrip()) {
            disconnect();
            return false;
        }
        return true;
    }

    void disconnect() {
        if (!display_)
            return;
        if (notification_)
            ext_idle_notification_v1_destroy(notification_);
        if (notifier_)
            ext_idle_notifier_v1_destroy(notifier_);
        if (kdeTimeout_)
            org_kde_kwin_idle_timeout_release(kdeTimeout_);
        if (kdeIdle_)
            org_kde_kwin_idle_destroy(kdeIdle_);
        if (seat_)
            wl_seat_destroy(seat_);
        if (registry_)
            wl_registry_destroy(registry_);
        wl_display_disconnect(display_);
        display_ = nullptr;
        notification_ = nullptr;
        notifier_ = nullptr;
        kdeTimeout_ = nullptr;
        kdeIdle_ = nullptr;
        seat_ = nullptr;
        registry_ = nullptr;
    }

    // Sends what is queued, reads what has come within `waitMs` and handles it. False once
    // the connection has failed (the compositor went, or it reported an error).
    bool pump(int waitMs) {
        while (wl_display_prepare_read(display_) != 0)
            if (wl_display_dispatch_pending(display_) < 0)
                return false;
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            return false;
        }
        pollfd socket{wl_display_get_fd(display_), POLLIN, 0};
        if (::poll(&socket, 1, waitMs) > 0) {
            if (wl_display_read_events(display_) < 0)
                return false;
        } else {
            wl_display_cancel_read(display_);
        }
        return wl_display_dispatch_pending(display_) >= 0 && wl_display_get_error(display_) == 0;
    }

    // Like wl_display_roundtrip, but a compositor that does not answer in time fails it
    // instead of freezing the tray.
    bool roundtrip() {
        bool done = false;
        wl_callback* callback = wl_display_sync(display_);
        wl_callback_add_listener(callback, &doneListener, &done);
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
        bool ok = true;
        while (!done && ok) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            ok = left.count() > 0 && pump(static_cast<int>(left.count()));
        }
        wl_callback_destroy(callback);
        return done;
    }

    static void global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t) {
        Globals& globals = *static_cast<Globals*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat)
            globals.seat = name;
        else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
            globals.notifier = name;
        else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
            globals.kdeIdle = name;
    }
    static void globalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener registryListener{global, globalRemove};

    static void callbackDone(void* data, wl_callback*, uint32_t) {
        *static_cast<bool*>(data) = true;
    }
    static constexpr wl_callback_listener doneListener{callbackDone};

    void onIdle() { state_.idle(clock_()); }
    void onResumed() { state_.resumed(); }

    static void notificationIdled(void* data, ext_idle_notification_v1*) {
        static_cast<WaylandIdle*>(data)->onIdle();
    }
    static void notificationResumed(void* data, ext_idle_notification_v1*) {
        static_cast<WaylandIdle*>(data)->onResumed();
    }
    static constexpr ext_idle_notification_v1_listener notificationListener{notificationIdled,
                                                                            notificationResumed};

    static void kdeIdled(void* data, org_kde_kwin_idle_timeout*) {
        static_cast<WaylandIdle*>(data)->onIdle();
    }
    static void kdeResumed(void* data, org_kde_kwin_idle_timeout*) {
        static_cast<WaylandIdle*>(data)->onResumed();
    }
    static constexpr org_kde_kwin_idle_timeout_listener kdeTimeoutListener{kdeIdled, kdeResumed};

    std::function<uint32_t()> clock_;
    int timeoutMs_;
    IdleNotifications state_{waylandIdleTimeoutMs};
    bool tried_ = false;
    const char* protocol_ = "not connected";
    Globals globals_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* notifier_ = nullptr;
    ext_idle_notification_v1* notification_ = nullptr;
    org_kde_kwin_idle* kdeIdle_ = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
};

} // namespace

std::unique_ptr<IdleSource> waylandIdleNotifications(std::function<uint32_t()> clock,
                                                     int timeoutMs) {
    return std::make_unique<WaylandIdle>(std::move(clock), timeoutMs);
}

} // namespace platform
