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

namespace {
bool quitting = false;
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

TDummy::~TDummy() {
    writeBackSettings();
    pixelBuffer.reset();
    releaseInstanceMutex(instanceMutexName, heldInstanceMutex);
}
