#include "app/TForm1.h"

#include "app/AppContext.h"
#include "app/CAllocTex.h"
#include "app/FailurePolicy.h"
#include "app/PhotoSupply.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "platform/TrayHostWatch.h"
#include "render/CGL.h"
#include "render/DesktopScreens.h"
#include "render/InfoLog.h"
#include "render/PlacementKeys.h"
#include "render/TForm3.h"
#include "settings/CIniFile.h"
#include "settings/ProgramFolder.h"
#include "shell/ScriptLauncher.h"
#include "shell/TrayMenuRules.h"
#include "shell/TrayAnimation.h"
#include "shell/TrayPictures.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTimer>

TForm1::TForm1(AppContext& context, PhotoSupply& supply)
    : core_(context.core), program_(context.program), supply_(supply),
      stage_(*this, context.core.pool, context.core.settings),
      showRun_(context.core, context.program, stage_.gl(), context.core.pacing,
               context.core.frameRate) {
    showRun_.setBeforeNextBatch([this] { supply_.joinDuringShow(core_); });
    // A StatusNotifier panel uses the application name as the tray item's title (Qt has no
    // title setting of its own for it). It is set before any window exists, so that the
    // windows' class name, which Qt takes from it once, is the same in every run.
    QCoreApplication::setApplicationName(QStringLiteral("ノルビ"));
    setObjectName("Form1");
    setSurfaceType(QSurface::OpenGLSurface);
    setTitle(QStringLiteral("ノルビ(norvi.exe)"));
    setIcon(starIcon());
    // Shown during a show without taking the focus from what the user was doing.
    setProperty("_q_showWithoutActivating", true);
    resize(666, 459);
    createPopup();
    FormCreate();
}

TForm1::~TForm1() {
    delete TrayIcon1;
    delete Popup;
}

void TForm1::FormCreate() {
    TrayIcon1 = nullptr;

    switch (instanceMutex_.tryLock()) {
    case platform::InstanceLockResult::Failed:
        // The box says what failed; the reason goes to the log, where a developer looks.
        qWarning("norvi: the instance lock cannot be made: %s", instanceMutex_.errorText().c_str());
        messages::showMessage("ミューテックスの作成を失敗しました。");
        program_.requestQuit();
        return;
    case platform::InstanceLockResult::AlreadyHeld:
        messages::showMessage("ノルビ(Norvi.exe)はすでに起動しています。");
        program_.requestQuit();
        return;
    case platform::InstanceLockResult::Acquired:
        break;
    }

    const AppSettings& s = core_.settings;
    // The keys count desktop pixels. A position off every present screen moves onto one,
    // and no size goes beyond what the screens can hold, because the show's frame buffer is
    // just as large.
    const ScaledFit fit = scaledWindowFit({s.F1LEFT, s.F1TOP, s.F1W, s.F1H}, {s.F1MINW, s.F1MINH});
    // Set the size first: a resize after the move would make Qt treat the position as the
    // client area's, and the frame would creep up and to the left with every write-back.
    resize(fit.place.rect.size());
    setFramePosition(fit.place.rect.topLeft());
    setMinimumSize(fit.minimum);

    ShortageReport why;
    if (!setUpCatalogue(core_, &why)) {
        endStartUp(program_, why, s.L, platform::joinPath(programFolder(), "import.log"));
        return;
    }
    program_.startUpDone(platform::current().milliseconds());
    hide();
    setUpTrayIcon();
    if (s.FIRST == 1)
        askFirstRunQuestions();
    showTrayIcon();
    program_.displayWindowMade();
}

void TForm1::askFirstRunQuestions() {
    // FIRST is cleared in the file before any question is asked, so ending the program
    // during the questions does not make them come again.
    AppSettings& s = core_.settings;
    s.FIRST = 0;
    settingsFile.writeInt("FIRST", 0);
    struct Question {
        const char* text;
        platform::SpecialFolder folder;
        QAction* item;
        int32_t& setting;
    };
    const Question questions[] = {
        {"スタートアップにノルビ(Norvi.exe)を登録しますか？", platform::SpecialFolder::Startup, N3,
         s.STARTUP},
        {"デスクトップにノルビ(Norvi.exe)のショートカットを作成しますか？",
         platform::SpecialFolder::Desktop, N4, s.DESKTOP},
    };
    for (const Question& q : questions) {
        if (!messages::askYesNo(q.text, "ノルビ(Norvi.exe)"))
            continue;
        // The result is reported only after the script has ended, before the next question
        // appears.
        const ShortcutCreateResult result = createShortcutAndWait(
            q.folder, s.SHORTCUT, [this] { return program_.quitRequested(); });
        const bool made = result == ShortcutCreateResult::Made;
        q.item->setChecked(made);
        q.setting = made ? 1 : 0;
        reportShortcutCreation(result, q.folder, s.SHORTCUT);
    }
    messages::showMessage("OKをクリックすると画面最下部（の右の方）に星の絵のアイコンが現れます。"
                          "このアイコンを右クリックしてみてください。");
}

namespace {
// Without a tray, the menu is only on the show window, which is visible only during a show.
const char* const noTrayNotice =
    "タスクトレイが見つからないため、星の絵のアイコンを表示できません。\n"
    "ノルビは動いています。しばらく操作しないと描画が始まり、描画中の画面を右クリックすると"
    "メニューが出ます。終了するときは、そのメニューの「アプリケーションの終了」を選んでください。\n"
    "タスクトレイが現れると、そこにアイコンも現れます。";
} // namespace

// Looks at the desktop whenever the session bus reports a StatusNotifier change, and every
// second for an XEmbed tray (which the bus does not report) and to time the notice.
void TForm1::showTrayIcon() {
    trayHosts_ = new platform::TrayHostWatch(this);
    trayArrival_.start();
    connect(trayHosts_, &platform::TrayHostWatch::changed, this, [this] { lookForTray(); });
    trayLook_ = new QTimer(this);
    connect(trayLook_, &QTimer::timeout, this, [this] { lookForTray(); });
    trayLook_->start(1000);
    lookForTray();
}

void TForm1::lookForTray() {
    switch (trayArrival_.look(trayHosts_->hosts())) {
    case TrayStep::Wait:
        return;
    case TrayStep::MakeIcon:
        trayLook_->stop();
        makeTrayIcon();
        return;
    case TrayStep::TellNoTray:
        messages::notify(noTrayNotice);
        return;
    }
}

void TForm1::makeTrayIcon() {
    TrayIcon1 = new QSystemTrayIcon(trayAnimation->currentIcon());
    TrayIcon1->setToolTip(QStringLiteral("ノルビ(norvi.exe)"));
    TrayIcon1->setContextMenu(Popup);
    trayAnimation->setTarget(TrayIcon1);
    TrayIcon1->show();
}

void TForm1::FormClose() {
    requestStop(ShowEnd::Stopped);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (int32_t key = virtualKeyOf(event->key()))
        FormKeyDown(core_.settings, key);
    QWindow::keyPressEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    FormResize();
    QWindow::resizeEvent(event);
}

void TForm1::FormResize() {
    applyProjection(stage_.gl(), width(), height());
}

void TForm1::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        Popup->popup(QCursor::pos());
    QWindow::mousePressEvent(event);
}

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::Close) {
        FormClose();
        return true;
    }
    return QWindow::event(event);
}
