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
// through this pointer. It is set only while a Shutdown exists.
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
    // Normally done already; whatever path left runForms, the steps run once.
    finishAfterEventLoop();
    if (exitStepsOwner == this)
        exitStepsOwner = nullptr;
}

// An import still decoding on its thread may be using static objects of the libraries (Qt's
// image plugins, libheif's registry) that the normal end of the process destroys. Since
// everything has been saved, the process ends at once instead.
void Shutdown::endNowIfImportLeftBehind(int exitCode) {
    if (!supply_.workLeftBehind())
        return;
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

// The display is gone. Everything that lived in the X server went with it, and any call to
// the server could crash. The settings and the lock are all that is left to save.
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
    // Stop the supply before releasing the lock: a next instance must not find this one
    // still importing. The running import is cancelled and waited for at most a second.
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
        // We are inside the show's frame loop. The show ends when the loop returns, and the
        // end of the event loop then runs the shutdown.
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
