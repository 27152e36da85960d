// The program's end: the one shutdown sequence, the session's requests, and the exit
// steps that still run when the process ends inside the event loop.
#pragma once

class PhotoSupply;
class ProgramState;
class TForm1;
struct AppSettings;

class Shutdown {
public:
    // What the shutdown ends. The exit steps find this object from now on.
    Shutdown(ProgramState& program, const AppSettings& settings, TForm1& display,
             PhotoSupply& supply);
    ~Shutdown();
    Shutdown(const Shutdown&) = delete;
    Shutdown& operator=(const Shutdown&) = delete;

    // Stops the photo supply, releases what a show holds while the display is still
    // open, writes the settings back and gives up the single-instance lock. Each step
    // does nothing when there is nothing left to do, so it is safe to call again. It runs
    // when no show does: a show ends before its frame loop returns.
    void shutDown();
    // The session manager asks for the program's data: at a checkpoint, or at a logout
    // that another program may still cancel. The program goes on, so only the settings
    // are written back; the show and the lock stay until the session really ends.
    void commitSessionData();
    // The desktop session has ended (or SIGTERM, SIGHUP, SIGINT). During a show the show
    // is asked to stop and the shutdown follows the event loop; otherwise it runs now.
    void endOfSession();
    // The event loop has ended: the shutdown runs now, while the windows and the display
    // still exist, and the exit steps at the process's end have nothing left to do.
    void finishAfterEventLoop();

    // The exit steps, when they have not run yet. Inside the event loop (Qt calls exit()
    // when the display goes away) only the settings are written back and the lock is
    // given up, since nothing may talk to the lost display any more.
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

// Registers the exit steps with the C library once: a lost X server ends the program
// inside the event loop with exit(1), where no destructor of the stack runs, but the
// settings must still be written back.
class TDummy {
public:
    TDummy();
    TDummy(const TDummy&) = delete;
    TDummy& operator=(const TDummy&) = delete;
};
