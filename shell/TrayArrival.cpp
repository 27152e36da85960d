#include "shell/TrayArrival.h"

#include "platform/Platform.h"

bool trayPresent(const platform::TrayHosts& hosts) {
    return (hosts.statusNotifierWatcher && hosts.statusNotifierHost) || hosts.xembedTray;
}

void TrayArrival::start() {
    startedAt_ = platform::current().milliseconds();
    iconMade_ = false;
    told_ = false;
}

TrayStep TrayArrival::look(const platform::TrayHosts& hosts) {
    if (iconMade_)
        return TrayStep::Wait;
    if (trayPresent(hosts)) {
        iconMade_ = true;
        return TrayStep::MakeIcon;
    }
    // Unsigned difference: a wrap of the clock in between does not matter.
    if (!told_ && platform::current().milliseconds() - startedAt_ >= noticeAfterMs) {
        told_ = true;
        return TrayStep::TellNoTray;
    }
    return TrayStep::Wait;
}
