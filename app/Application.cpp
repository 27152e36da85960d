#include "app/Application.h"

#include "app/CAllocTex.h"
#include "app/DisplayState.h"
#include "app/PhotoSupply.h"
#include "app/ShiftKeyWatch.h"
#include "app/TForm1.h"
#include "app/WriteBack.h"
#include "photos/TextureBuilder.h"
#include "platform/MessageBox.h"
#include "render/CGL.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

bool quitting = false;
bool exitStepsDone = false;
bool eventLoopEnded = false;

// An import left decoding on its thread may still be using static objects of the libraries
// (Qt's image plugins, libheif's registry) that the process's normal end destroys: with
// everything saved, the process ends at once instead.
void endNowIfImportLeftBehind(int exitCode) {
    if (!photoSupply || !photoSupply->workLeftBehind())
        return;
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

// The display is gone: what lives in the X server went with it, and any call to it could
// crash. The settings and the lock are all that is left to save.
void shutDownWithoutDisplay() {
    if (photoSupply)
        photoSupply->stop();
    abandonTextures(allocTex.pool);
    cgl.abandon();
    writeBackSettings(allocTex.settings);
    if (Form1)
        Form1->releaseInstanceMutex();
    // Qt has called exit(1) for the lost display.
    endNowIfImportLeftBehind(1);
}

void runExitSteps() {
    if (exitStepsDone)
        return;
    exitStepsDone = true;
    if (!eventLoopEnded && QCoreApplication::instance())
        shutDownWithoutDisplay();
    else
        shutDown();
}

} // namespace

void requestQuit() {
    quitting = true;
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

bool quitRequested() {
    return quitting;
}

void resetQuitRequest() {
    quitting = false;
}

void shutDown() {
    // Before the lock goes: a next instance must not find this one still importing. The
    // import under way is cancelled and waited for a second at most.
    if (photoSupply)
        photoSupply->stop();
    // The display window holds the show; without it no show was ever started.
    if (Form1)
        Form1->releaseShow();
    writeBackSettings(allocTex.settings);
    if (Form1)
        Form1->releaseInstanceMutex();
    endNowIfImportLeftBehind(0);
}

void commitSessionData() {
    writeBackSettings(allocTex.settings);
}

void endOfSession() {
    shutDown();
}

void quitApplication() {
    if (shiftKeyWatch.down)
        return;
    if (!messages::askYesNo("ノルビ(Norvi.exe)を終了します。", "確認"))
        return;
    if (Form1)
        Form1->stopShowForQuit();
    requestQuit();
}

void finishAfterEventLoop() {
    eventLoopEnded = true;
    runExitSteps();
}

TDummy::TDummy() {
    // A lost X server ends the program inside the event loop with exit(1): no destructor
    // of the stack runs then, but the settings must still be written back.
    std::atexit(runExitSteps);
}

TDummy::~TDummy() {
    eventLoopEnded = true;
    runExitSteps();
}
