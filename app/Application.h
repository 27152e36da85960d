// How the program ends: the single shutdown sequence, the requests from the desktop
// session, and the exit steps that still run when the process ends inside the event loop.
#pragma once

class PhotoSupply;
class ProgramState;
class TForm1;
struct AppSettings;

class Shutdown {
public:
    // The objects that the shutdown ends. From construction on, the exit steps can find
    // this object.
    Shutdown(ProgramState& program, const AppSettings& settings, TForm1& display,
             PhotoSupply& supply);
    ~Shutdown();
    Shutdown(const Shutdown&) = delete;
    Shutdown& operator=(const Shutdown&) = delete;

    // Stops the photo supply, releases what a show holds while the display is still open,
    // writes the settings back and releases the single-instance lock. Each step does
    // nothing when there is nothing left to do, so it is safe to call again. It runs only
    // when no show is running: a show ends before its frame loop returns.
    void shutDown();
    // The session manager asks for the program's data: at a checkpoint, or at a logout
    // that another program may still cancel. The program keeps running, so only the
    // settings are written back; the show and the lock stay until the session really
    // ends.
    void commitSessionData();
    // The desktop session has ended (or SIGTERM, SIGHUP, SIGINT arrived). During a show,
    // the show is asked to stop and the shutdown runs after the event loop; otherwise it
    // runs now.
    void endOfSession();
    // The event loop has ended. The shutdown runs now, while the windows and the display
    // still exist, so the exit steps at the end of the process have nothing left to do.
    void finishAfterEventLoop();

    // Runs the exit steps if they have not run yet. Inside the event loop (Qt calls
    // exit() when the display goes away) they only write the settings back and release
    // the lock, because nothing may talk to the lost display any more.
    void runExitSteps();

private:
    void shutDownWithoutDisplay();
    void endNowIfImportLeftBehind(int exitCode);

    ProgramState& program_;
    const AppSettings& settings_;
    TForm1& display_;
    PhotoSupply& supply_;
    bool exitStepsDone_ = false;
    bool eventLoopEnded_ = false;
};

// Registers the exit steps with the C library once. A lost X server ends the program
// inside the event loop with exit(1), where no destructor on the stack runs, but the
// settings must still be written back.
class TDummy {
public:
    TDummy();
    TDummy(const TDummy&) = delete;
    TDummy& operator=(const TDummy&) = delete;
};
