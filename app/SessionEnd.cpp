#include "app/SessionEnd.h"

#include "app/ProgramState.h"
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

// The handler only does an async-signal-safe write; the real work runs in the event loop.
void onSignal(int) {
    char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

// Norvi is started again at the next log-on only through its autostart entry, if the user
// asked for one. A session manager that also restarted it would start a second instance,
// which refuses to run.
void startOnlyFromAutostart(QSessionManager& manager) {
    manager.setRestartHint(QSessionManager::RestartNever);
}

void endSession(ProgramState& program, const SessionActions& actions) {
    if (actions.endSession)
        actions.endSession();
    program.requestQuit();
}

// The session manager's die message arrives as a quit of the application that no code here
// requested. If the toolkit handled it, it would only close the windows, and a running show
// does not let that end the event loop. So the quit takes the end-of-session path instead,
// like SIGTERM.
class SessionDieFilter : public QObject {
public:
    SessionDieFilter(QObject* owner, ProgramState& program, const SessionActions& actions)
        : QObject(owner), program_(program), actions_(actions) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != qGuiApp || event->type() != QEvent::Quit || program_.quitRequested())
            return false;
        endSession(program_, actions_);
        return true;
    }

private:
    ProgramState& program_;
    const SessionActions& actions_;
};

} // namespace

void watchSessionEnd(QObject* owner, ProgramState& program, const SessionActions& actions) {
    qGuiApp->installEventFilter(new SessionDieFilter(owner, program, actions));
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, owner,
                     [&actions](QSessionManager& manager) {
                         startOnlyFromAutostart(manager);
                         // A checkpoint, or a logout that may still be cancelled: the
                         // session ends only with the manager's die message, which quits
                         // the event loop.
                         if (actions.commitData)
                             actions.commitData();
                     });
    QObject::connect(qGuiApp, &QGuiApplication::saveStateRequest, owner, startOnlyFromAutostart);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [&program, &actions] {
        char byte;
        (void)!::read(signalPipe[0], &byte, 1);
        // Otherwise a box opened before the event loop runs would keep the program running.
        messages::withdrawAll();
        endSession(program, actions);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &action, nullptr);
}
