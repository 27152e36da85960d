// When the tray icon is made, and when the user is told that there is no tray. Qt decides
// only once per program, when the first tray icon is made, whether a StatusNotifier host
// shows it, and it keeps that answer. An icon made before a StatusNotifier panel exists
// would never show in that panel. So the icon waits until there is a tray of either kind.
// If no tray comes after a while, one notice tells the user how to reach the menu.
#pragma once

#include "platform/TrayHosts.h"

#include <cstdint>

enum class TrayStep {
    Wait,
    MakeIcon,   // a tray is there: make the icon now
    TellNoTray, // still no tray after the grace period: tell the user once
};

class TrayArrival {
public:
    static constexpr uint32_t noticeAfterMs = 10000;

    // Starts looking; the grace period counts from now on the platform's clock.
    void start();
    // What this look at the desktop asks for. MakeIcon and TellNoTray come at most once
    // each; after MakeIcon every look is Wait.
    TrayStep look(const platform::TrayHosts& hosts);
    bool iconMade() const { return iconMade_; }

private:
    uint32_t startedAt_ = 0;
    bool iconMade_ = false;
    bool told_ = false;
};

// A StatusNotifier panel counts once its watcher says a host is registered: Qt checks
// exactly that, and a watcher without a host shows nothing.
bool trayPresent(const platform::TrayHosts& hosts);
