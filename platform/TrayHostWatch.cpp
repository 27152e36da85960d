#include "platform/TrayHostWatch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include <string>

// X11 after Qt: its macros (None, Bool ...) would break Qt's headers.
#include <X11/Xlib.h>

namespace platform {

namespace {
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
} // namespace

TrayHostWatch::TrayHostWatch(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto* owners = new QDBusServiceWatcher(watcherService, bus,
                                           QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (!newOwner.isEmpty()) {
                    askWhetherHostRegistered();
                    return;
                }
                ++latestQuestion_;
                takeAnswer(false, false);
            });
    // A panel registers its host after taking the watcher's name, or restarts its host.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus.connect(QString(), watcherPath, watcherService, QLatin1String(signal), this,
                    SLOT(askWhetherHostRegistered()));
    askWhetherHostRegistered();
}

TrayHosts TrayHostWatch::hosts() const {
    return {watcherOwned_, hostRegistered_, xembedTrayPresent()};
}

void TrayHostWatch::askWhetherHostRegistered() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // Asking must not start a watcher that the bus knows how to launch.
    get.setAutoStartService(false);
    const unsigned question = ++latestQuestion_;
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (question != latestQuestion_)
                    return;
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // No owner, or one that does not answer, is no watcher.
                const bool owned = !reply.isError();
                takeAnswer(owned, owned && reply.value().variant().toBool());
            });
}

void TrayHostWatch::takeAnswer(bool watcherOwned, bool hostRegistered) {
    if (watcherOwned == watcherOwned_ && hostRegistered == hostRegistered_)
        return;
    watcherOwned_ = watcherOwned;
    hostRegistered_ = hostRegistered;
    emit changed();
}

bool xembedTrayPresent() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    return XGetSelectionOwner(display, selection) != None;
}

} // namespace platform
