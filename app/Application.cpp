#include "app/Application.h"

#include "app/DisplayState.h"
#include "app/InstanceMutex.h"
#include "app/ShiftKeyWatch.h"
#include "app/TForm1.h"
#include "app/WriteBack.h"
#include "photos/CAllocTex.h"
#include "photos/TextureBuilder.h"
#include "platform/MessageBox.h"
#include "render/CGL.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {

bool quitting = false;
bool exitStepsDone = false;

void runExitSteps() {
    if (exitStepsDone)
        return;
    exitStepsDone = true;
    writeBackSettings();
    pixelBuffer.reset();
    releaseInstanceMutex(instanceMutexName, heldInstanceMutex);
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

void endOfSession() {
    if (displayState.state == Preparing || displayState.state == Drawing)
        if (Form1)
            Form1->stopShow();
    releaseTextures();
    cgl.release();
    writeBackSettings();
    pixelBuffer.reset();
    releaseInstanceMutex(instanceMutexName, heldInstanceMutex);
}

void quitApplication() {
    if (shiftKeyWatch.down)
        return;
    if (!messages::askYesNo("ノルビ(Norvi.exe)を終了します。", "確認"))
        return;
    allocTex.loopRunning = false;
    allocTex.stopRequested = true;
    releaseTextures();
    requestQuit();
}

TDummy::TDummy() {
    // A lost X server ends the program inside the event loop with exit(1): no destructor
    // of the stack runs then, but the settings must still be written back.
    std::atexit(runExitSteps);
}

TDummy::~TDummy() {
    runExitSteps();
}
