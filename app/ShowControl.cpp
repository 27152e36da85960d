// Starting and stopping a show, and the frame loop that runs it.
#include "app/Application.h"
#include "app/CAllocTex.h"
#include "app/DisplayState.h"
#include "app/PhotoSupply.h"
#include "app/ShiftKeyWatch.h"
#include "app/PhotoShortage.h"
#include "app/TForm1.h"
#include "photos/TextureBuilder.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/ProgressLog.h"
#include "render/CGL.h"
#include "render/RendererMemory.h"
#include "render/TForm3.h"
#include "settings/CIniFile.h"
#include "settings/ProgramFolder.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

#include <utility>

namespace {

const char* startFailureMessage(ShowStartResult result) {
    switch (result) {
    case ShowStartResult::NoContext:
        return "OpenGLの初期化(1)を失敗しました。";
    case ShowStartResult::NotPrepared:
        return "OpenGLの初期化(2)を失敗しました。";
    case ShowStartResult::TooFewPhotos: // told by tellTooFewPhotos
    case ShowStartResult::Started:
        break;
    }
    return nullptr;
}

} // namespace

void TForm1::tellTooFewPhotos() {
    const PhotoCatalogue& catalogue = core_.catalogue;
    ShortageReport report;
    report.cause = PhotoShortage::TooFew;
    report.folders = photoSupply ? photoSupply->photoFolders()
                                 : std::vector<std::string>{core_.settings.photoFolderPath};
    report.library = core_.settings.photoLibrary;
    report.ready = catalogue.photoFiles.size();
    report.setAside = catalogue.setAside.size();
    if (report.library) {
        // A library waits for photos to take the place of those that could not be read.
        if (photoSupply)
            photoSupply->tellShortage(report, false);
        return;
    }
    // As at the start-up, the settings file keeps why the program ends.
    settingsFile.writeString("ERRORMSG", "画像ファイルが足りない");
    messages::showMessage(failedStartText(
        shortageText(report, core_.settings.L, platform::joinPath(programFolder(), "import.log"))));
    requestQuit();
}

void TForm1::STARTDISPClick() {
    if (shiftKeyWatch.down)
        return;
    requestShowStart(true);
}

void TForm1::requestShowStart(bool askedByUser) {
    // A show runs its own frame loop for as long as it lasts. Started inside a timer's
    // or a menu's handler it would keep that handler busy (and a Qt timer silent) for the
    // whole show, so it starts from the event loop instead.
    showAskedByUser_ |= askedByUser;
    if (showStartPending_)
        return;
    showStartPending_ = true;
    QTimer::singleShot(0, this, [this] {
        showStartPending_ = false;
        const bool asked = std::exchange(showAskedByUser_, false);
        if (displayState.state == DisplayStateValue::Idle && !quitRequested())
            startShow(asked);
    });
}

void TForm1::startShow(bool askedByUser) {
    if (!beginShowSupply(core_, askedByUser))
        return;
    const AppSettings& s = core_.settings;
    core_.scene.fadeInPeak = 0;
    autoStartBlocked = true;
    setDisplayState(DisplayStateValue::Preparing);
    // On top of everything, where it stands, without taking the focus from the user.
    setFlag(Qt::WindowStaysOnTopHint, true);
    show();
    raise();
    // After the display window, whose transient the panel becomes.
    if (s.F3DIALOG == 1 && Form3)
        Form3->showOnTop(this);
    const ShowStartResult started = showRun_.begin(this);
    if (started == ShowStartResult::TooFewPhotos) {
        stopShow();
        endShowSupply();
        tellTooFewPhotos();
        return;
    }
    if (const char* failure = startFailureMessage(started)) {
        messages::showMessage(failure);
        releaseTextures(core_.pool);
        cgl.release();
        endShowSupply();
        requestQuit();
        return;
    }
    // A stop during the first batch's build has said its lines already.
    if (showRun_.running())
        addProgressLine("描画開始");
    // A stop during the first batch's build has already set the state, perhaps to that of
    // the settings dialog it opened; that state must stand until the dialog closes.
    if (displayState.state == DisplayStateValue::Preparing)
        setDisplayState(DisplayStateValue::Drawing);
    runFrameLoop();
    if (showRunning())
        setDisplayState(DisplayStateValue::Idle);
    endShowSupply();
}

void TForm1::stopShow() {
    showRun_.requestStop();
    addProgressLine("描画終了処理中");
    // Leave an empty frame behind rather than the last picture.
    cgl.showEmptyFrame();
    releaseTextures(core_.pool);
    hide();
    if (core_.settings.F3DIALOG == 1 && Form3) {
        Form3->Memo1->hide();
        Form3->hide();
    }
    setDisplayState(DisplayStateValue::Idle);
    cgl.release();
    giveBackShowMemory(); // once the context and the textures are gone
    autoStartBlocked = false;
    addProgressLine("描画停止");
}

void TForm1::stopShowForQuit() {
    showRun_.requestStop();
    releaseTextures(core_.pool);
}

void TForm1::releaseShow() {
    if (showRunning())
        stopShow();
    showRun_.requestStop();
    releaseTexturePool(core_.pool);
    cgl.release();
    hide();
}

void TForm1::runFrameLoop() {
    while (showRun_.step()) {
        // The flush hands the frame to the renderer. Swapping after the pause lets a
        // software renderer (Mesa's llvmpipe) draw during it, as a graphics card would;
        // swapping first would make every frame wait for its drawing and then pause.
        QThread::msleep(showRun_.pauseMs());
        cgl.swapBuffers();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (const std::optional<BuildResult> failure = showRun_.failure()) {
        stopShow();
        if (*failure == BuildResult::TooFewPhotos) {
            tellTooFewPhotos();
        } else {
            messages::showMessage("テクスチャの作成を失敗しました。");
        }
    }
}
