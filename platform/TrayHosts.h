// What the desktop offers a tray icon at one moment.
#pragma once

namespace platform {

struct TrayHosts {
    // org.kde.StatusNotifierWatcher has an owner on the session bus.
    bool statusNotifierWatcher = false;
    // That watcher says a host (a panel that shows the items) is registered with it.
    bool statusNotifierHost = false;
    // A window owns the XEmbed system tray selection of the screen.
    bool xembedTray = false;
};

} // namespace platform
