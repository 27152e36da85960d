// Watches for the trays a tray icon can live in: a StatusNotifier host on the session bus,
// followed through the bus's own notices, and an XEmbed system tray on the X screen, asked
// for on each look (one round trip).
#pragma once

#include "platform/TrayHosts.h"

#include <QObject>

namespace platform {

class TrayHostWatch : public QObject {
    Q_OBJECT
public:
    explicit TrayHostWatch(QObject* parent = nullptr);

    // The StatusNotifier side as last heard, the XEmbed side as it is now.
    TrayHosts hosts() const;

Q_SIGNALS:
    // The StatusNotifier side has changed.
    void changed();

private Q_SLOTS:
    void askWhetherHostRegistered();

private:
    void takeAnswer(bool watcherOwned, bool hostRegistered);

    bool watcherOwned_ = false;
    bool hostRegistered_ = false;
    // Only the answer to the latest question counts; an older one may predate a change.
    unsigned latestQuestion_ = 0;
};

// Whether a window owns the XEmbed system tray selection of the default screen; false off X11.
bool xembedTrayPresent();

} // namespace platform
