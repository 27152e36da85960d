// The program's life: the quit request that closing the controller form stands for, the
// end of the desktop session, and the exit steps after the event loop.
#pragma once

// Ends the program: at once when the event loop runs, otherwise as soon as it would start.
void requestQuit();
bool quitRequested();

// The desktop session is ending: stop a show, release what the show holds, write the
// settings back and give up the single-instance lock.
void endOfSession();

// The quit command of the tray menu.
void quitApplication();

// Its destructor runs the exit steps once the event loop has ended. They also run when
// the process ends through exit() before that, as Qt ends it when the display goes away
// with the desktop session.
class TDummy {
public:
    TDummy();
    ~TDummy();
    TDummy(const TDummy&) = delete;
    TDummy& operator=(const TDummy&) = delete;
};
