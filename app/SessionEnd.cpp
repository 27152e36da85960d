#include "app/SessionEnd.h"

#include "app/Application.h"
#include "platform/MessageBox.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// Only an async-signal-safe write happens in the handler; the work runs in the event loop.
void onSignal(int) {
    char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

// Norvi comes back at the next log-on only through its autostart entry, when the user
// asked for one; a session manager that restarted it as well would start a second
// instance, which refuses to run.
void startOnlyFromAutostart(QSessionManager& manager) {
    manager.setRestartHint(QSessionManager::RestartNever);
}

// The session manager's die arrives as a quit of the application that nobody here asked
// for. Left to the toolkit it would only close the windows, which a running show does not
// let end the event loop: it takes the end-of-session path instead, like SIGTERM.
class SessionDieFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != qGuiApp || event->type() != QEvent::Quit || quitRequested())
            return false;
        endOfSession();
        requestQuit();
        return true;
    }
};

} // namespace

void watchSessionEnd(QObject* owner) {
    qGuiApp->installEventFilter(new SessionDieFilter(owner));
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, owner,
                     [](QSessionManager& manager) {
                         startOnlyFromAutostart(manager);
                         // A checkpoint or a logout still to be cancelled: the session
                         // ends only with the manager's die, which quits the event loop.
                         commitSessionData();
                     });
    QObject::connect(qGuiApp, &QGuiApplication::saveStateRequest, owner, startOnlyFromAutostart);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte;
        (void)!::read(signalPipe[0], &byte, 1);
        // A box open before the event loop runs would otherwise keep the program up.
        messages::withdrawAll();
        endOfSession();
        requestQuit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &action, nullptr);
}
