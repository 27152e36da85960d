// Starting and ending a show, and the frame loop that runs it.
//
// A show runs inside startShow: its first batch is built, then the frame loop draws until
// the show is over, and endShow releases what the show held. The loop, and the build of each
// batch, process pending events (processEvents), so everything the event loop delivers
// may run in the middle of a show:
//   - monitor ticks, menu commands, the window's close, a signal or the session's end.
//     They only request the stop (ProgramState::requestStop), and the quit command and a
//     signal also request the program's end (ProgramState::requestQuit). Nothing they do
//     touches the context, the textures or the window: those change only in endShow,
//     after the loop has returned.
//   - the settings dialog, which opens at once and keeps its state; the show ends under it.
//   - the photo supply's reports from its worker, which only note what is ready; photos
//     join the catalogue between batches (ShowRun::setBeforeNextBatch), not during a build.
//   - a show start requested meanwhile, which finds the state Preparing or Drawing and
//     does nothing.
// During the show the menu sees Preparing (a batch is built) or Drawing; only the quit
// command is offered then.
#include "app/CAllocTex.h"
#include "app/FailurePolicy.h"
#include "app/PhotoSupply.h"
#include "app/TForm1.h"
#include "platform/Platform.h"
#include "platform/ProgressLog.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <utility>

void TForm1::requestShowStart(bool askedByUser) {
    // A show runs its own frame loop for as long as it lasts. If it were started inside a
    // timer's or a menu's handler, it would keep that handler busy (and a Qt timer silent)
    // for the whole show, so it starts from the event loop instead.
    showAskedByUser_ |= askedByUser;
    if (showStartPending_)
        return;
    showStartPending_ = true;
    QTimer::singleShot(0, this, [this] {
        showStartPending_ = false;
        const bool asked = std::exchange(showAskedByUser_, false);
        if (program_.state() == DisplayStateValue::Idle && !program_.quitRequested())
            startShow(asked);
    });
}

void TForm1::requestStop(ShowEnd reason) {
    program_.requestStop(reason);
}

void TForm1::startShow(bool askedByUser) {
    if (!beginShowSupply(supply_, core_, program_, askedByUser))
        return;
    program_.beginShow(platform::current().milliseconds());
    core_.scene.fadeInPeak = 0;
    const ShowStartResult started =
        stage_.open() ? showRun_.begin(*this) : ShowStartResult::NoContext;
    if (started == ShowStartResult::Started) {
        // A stop requested during the build of the first batch ends the show before any
        // frame is drawn.
        if (showRun_.running()) {
            addProgressLine("描画開始");
            program_.firstBatchOnTracks();
        }
        runFrameLoop();
    }
    endShow(started);
}

void TForm1::runFrameLoop() {
    while (showRun_.step()) {
        // The flush hands the frame to the renderer. Swapping after the pause lets a
        // software renderer (Mesa's llvmpipe) draw during the pause, as a graphics card
        // would; swapping first would make every frame wait for its drawing and then pause
        // as well.
        QThread::msleep(showRun_.pauseMs());
        stage_.swapBuffers();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void TForm1::endShow(ShowStartResult started) {
    const ShowEnd reason =
        started == ShowStartResult::Started ? program_.stopReason() : ShowEnd::Failed;
    stage_.end(reason);
    program_.endShow(platform::current().milliseconds(), reason);
    supply_.setPaused(false);
    tellShowFailure(supply_, core_, program_, started, showRun_.failure());
}
