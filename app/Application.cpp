#include "app/Application.h"

#include "app/PhotoSupply.h"
#include "app/ProgramState.h"
#include "app/TForm1.h"
#include "app/WriteBack.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// The exit hook registered with atexit() takes no argument, so it finds the shutdown
// here. Set only while a Shutdown exists.
Shutdown* exitStepsOwner = nullptr;

void runRegisteredExitSteps() {
    if (exitStepsOwner)
        exitStepsOwner->runExitSteps();
}

} // namespace

Shutdown::Shutdown(ProgramState& program, const AppSettings& settings, TForm1& display,
                   PhotoSupply& supply)
    : program_(program), settings_(settings), display_(display), supply_(supply) {
    exitStepsOwner = this;
}

Shutdown::~Shutdown() {
    eventLoopEnded_ = true;
    runExitSteps();
    if (exitStepsOwner == this)
        exitStepsOwner = nullptr;
}

// An import left decoding on its thread may still be using static objects of the libraries
// (Qt's image plugins, libheif's registry) that the process's normal end destroys. With
// everything saved, the process ends at once instead.
void Shutdown::endNowIfImportLeftBehind(int exitCode) {
    if (!supply_.workLeftBehind())
        return;
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

// The display is gone: what lived in the X server went with it, and any call to it could
// crash. The settings and the lock are all that is left to save.
void Shutdown::shutDownWithoutDisplay() {
    supply_.stop();
    display_.releaseShow(ShowEnd::DisplayLost);
    writeBackSettings(program_, settings_);
    display_.releaseInstanceMutex();
    // Qt has called exit(1) for the lost display.
    endNowIfImportLeftBehind(1);
}

void Shutdown::runExitSteps() {
    if (exitStepsDone_)
        return;
    exitStepsDone_ = true;
    if (!eventLoopEnded_ && QCoreApplication::instance())
        shutDownWithoutDisplay();
    else
        shutDown();
}

void Shutdown::shutDown() {
    // Before the lock goes: a next instance must not find this one still importing. The
    // import under way is cancelled and waited for a second at most.
    supply_.stop();
    display_.releaseShow(ShowEnd::Quit);
    writeBackSettings(program_, settings_);
    display_.releaseInstanceMutex();
    endNowIfImportLeftBehind(0);
}

void Shutdown::commitSessionData() {
    writeBackSettings(program_, settings_);
}

void Shutdown::endOfSession() {
    if (program_.showPhase()) {
        // Inside the show's frame loop: the show ends when the loop returns, and the
        // event loop's end then runs the shutdown.
        display_.requestStop(ShowEnd::Quit);
        return;
    }
    shutDown();
}

void Shutdown::finishAfterEventLoop() {
    eventLoopEnded_ = true;
    runExitSteps();
}

TDummy::TDummy() {
    static const bool registered = std::atexit(runRegisteredExitSteps) == 0;
    (void)registered;
}
