// Starting and stopping a show, and the frame loop that runs it.
#include "app/Application.h"
#include "app/DisplayState.h"
#include "app/ShiftKeyWatch.h"
#include "app/TForm1.h"
#include "photos/CAllocTex.h"
#include "photos/Catalogue.h"
#include "photos/TextureBuilder.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "render/CGL.h"
#include "render/FrameRate.h"
#include "render/InfoLog.h"
#include "render/Pacing.h"
#include "render/ShowGraphics.h"
#include "render/StripScene.h"
#include "render/TForm3.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

#include <GL/gl.h>

void TForm1::STARTDISPClick() {
    if (shiftKeyWatch.down)
        return;
    requestShowStart();
}

void TForm1::requestShowStart() {
    // A show runs its own frame loop for as long as it lasts. Started inside a timer's
    // or a menu's handler it would keep that handler busy (and a Qt timer silent) for the
    // whole show, so it starts from the event loop instead.
    if (showStartPending_)
        return;
    showStartPending_ = true;
    QTimer::singleShot(0, this, [this] {
        showStartPending_ = false;
        if (displayState.state == Idle && !quitRequested())
            startShow();
    });
}

void TForm1::startShow() {
    allocTex.fadeInPeak = 0;
    autoStartBlocked = true;
    setDisplayState(Preparing);
    if (allocTex.F3DIALOG == 1 && Form3)
        Form3->showOnTop();
    // On top of everything, where it stands, without taking the focus from the user.
    setFlag(Qt::WindowStaysOnTopHint, true);
    show();
    raise();
    if (allocTex.F3DIALOG == 1 && Form3)
        Form3->raise();
    if (!initShowGraphics(this)) {
        releaseTextures();
        cgl.release();
        requestQuit();
        return;
    }
    addProgressLine("描画開始");
    // A stop during the first batch's build has already set the state, perhaps to that of
    // the settings dialog it opened; that state must stand until the dialog closes.
    if (displayState.state == Preparing)
        setDisplayState(Drawing);
    runFrameLoop();
    if (displayState.state == Preparing || displayState.state == Drawing)
        setDisplayState(Idle);
}

void TForm1::stopShow() {
    allocTex.stopRequested = true;
    addProgressLine("描画終了処理中");
    if (cgl.ready) {
        // Leave an empty frame behind rather than the last picture.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFlush();
        cgl.swapBuffers();
    }
    releaseTextures();
    hide();
    if (allocTex.F3DIALOG == 1 && Form3) {
        Form3->Memo1->hide();
        Form3->hide();
    }
    setDisplayState(Idle);
    cgl.release();
    autoStartBlocked = false;
    addProgressLine("描画停止");
}

void TForm1::runFrameLoop() {
    CAllocTex& scene = allocTex;
    while (scene.loopRunning) {
        uint32_t t = platform::current().milliseconds();
        scene.P.frameTime = scene.Q.frameTime = t;
        countFrame(pacing, frameRate, t);

        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawTrack(scene.P);
        drawTrack(scene.Q);
        glFlush();
        // The flush hands the frame to the renderer. Swapping after the pause lets a
        // software renderer (Mesa's llvmpipe) draw during it, as a graphics card would;
        // swapping first would make every frame wait for its drawing and then pause.
        QThread::msleep(pacing.sleepMs);
        cgl.swapBuffers();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // A handler may have stopped the show: nothing may touch the textures now.
        if (!scene.loopRunning)
            break;

        if (scene.batchDone) {
            scene.batchDone = false;
            advanceBatch();
            releaseTextures();
            addProgressLine("描画停止");
            displayState.state = Preparing;
            if (buildBatch() != 0) {
                // The old textures are gone; drawing on would show released names.
                stopShow();
                messages::showMessage("テクスチャの作成を失敗しました。");
                break;
            }
            addProgressLine("描画開始");
        }
    }
}
