// The program's life: the quit request that closing the controller form stands for, the
// one shutdown sequence, and the exit steps.
#pragma once

// Ends the program: at once when the event loop runs, otherwise as soon as it would start.
void requestQuit();
bool quitRequested();
// Forgets a quit request (for tests).
void resetQuitRequest();

// Stops a running show, releases its textures and its OpenGL context while the display
// is still open, writes the settings back and gives up the single-instance lock. Each
// step does nothing when there is nothing left to do, so it is safe to call again and
// from any state (idle, building, drawing, a dialog open).
void shutDown();

// The session manager asks for the program's data: at a checkpoint, or at a logout that
// another program may still cancel. The program goes on, so only the settings are written
// back; the show and the lock stay until the session really ends.
void commitSessionData();

// The desktop session has ended (or SIGTERM, SIGHUP, SIGINT): the shutdown sequence.
void endOfSession();

// The quit command of the tray menu.
void quitApplication();

// The event loop has ended: the shutdown sequence runs now, while the windows and the
// display still exist, and the exit steps at the process's end have nothing left to do.
void finishAfterEventLoop();

// Its destructor runs the exit steps when they have not run yet. They also run when the
// process ends through exit() inside the event loop, as Qt ends it when the display goes
// away: then only the settings are written back and the lock is given up, since nothing
// may talk to the lost display any more.
class TDummy {
public:
    TDummy();
    ~TDummy();
    TDummy(const TDummy&) = delete;
    TDummy& operator=(const TDummy&) = delete;
};
