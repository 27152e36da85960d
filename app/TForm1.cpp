#include "app/TForm1.h"

#include "app/AppContext.h"
#include "app/Application.h"
#include "app/CAllocTex.h"
#include "app/DisplayState.h"
#include "platform/MessageBox.h"
#include "render/CGL.h"
#include "render/DesktopScreens.h"
#include "render/FrameRate.h"
#include "render/InfoLog.h"
#include "render/Pacing.h"
#include "render/PlacementKeys.h"
#include "render/TForm3.h"
#include "settings/CIniFile.h"
#include "shell/ScriptLauncher.h"
#include "shell/TrayAnimation.h"
#include "shell/TrayPictures.h"

#include <QCursor>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTimer>

TForm1* Form1 = nullptr;

TForm1::TForm1(AppContext& context)
    : core_(context.core), showRun_(context.core, cgl, pacing, frameRate) {
    Form1 = this;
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
    if (Form1 == this)
        Form1 = nullptr;
    delete TrayIcon1;
    delete Popup;
}

void TForm1::FormCreate() {
    TrayIcon1 = nullptr;
    displayState.state = DisplayStateValue::Starting;

    switch (instanceMutex_.tryLock()) {
    case platform::InstanceLockResult::Failed:
        // The box says what failed; why goes where a developer looks.
        qWarning("norvi: the instance lock cannot be made: %s", instanceMutex_.errorText().c_str());
        messages::showMessage("ミューテックスの作成を失敗しました。");
        requestQuit();
        return;
    case platform::InstanceLockResult::AlreadyHeld:
        messages::showMessage("ノルビ(Norvi.exe)はすでに起動しています。");
        requestQuit();
        return;
    case platform::InstanceLockResult::Acquired:
        break;
    }

    const AppSettings& s = core_.settings;
    // The keys count desktop pixels; a place off every present screen moves onto one.
    const ScaledPlace place = scaledPlacement({s.F1LEFT, s.F1TOP, s.F1W, s.F1H});
    // Size first: a resize after the position would make Qt take the position as the
    // client area's, and the frame would creep up and left with every write-back.
    resize(place.rect.size());
    setFramePosition(place.rect.topLeft());
    setMinimumSize(
        QSize(toScaledUnits(s.F1MINW, place.scale), toScaledUnits(s.F1MINH, place.scale)));

    if (!setUpCatalogue(core_)) {
        messages::showMessage("初期化を失敗しました。");
        requestQuit();
        return;
    }
    setDisplayState(DisplayStateValue::Idle);
    monitorActive = true;
    hide();
    setUpTrayIcon();
    if (s.FIRST == 1)
        askFirstRunQuestions();
    showTrayIcon();
    displayWindowReady = true;
}

void TForm1::askFirstRunQuestions() {
    // FIRST is cleared in the file before anything is asked, so ending the program
    // during the questions does not repeat them.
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
        bool made = createShortcut(q.folder, s.SHORTCUT);
        q.item->setChecked(made);
        q.setting = made ? 1 : 0;
        messages::showMessage(made ? "ショートカットを作成しました。"
                                   : "ショートカットの作成を失敗しました。");
    }
    messages::showMessage("OKをクリックすると画面最下部（の右の方）に星の絵のアイコンが現れます。"
                          "このアイコンを右クリックしてみてください。");
}

// Qt remembers that no tray host answered, so a host that appears later is only found
// by a new icon object; until then the icon is retried every second.
void TForm1::showTrayIcon() {
    auto makeIcon = [this] {
        trayAnimation->setTarget(nullptr);
        delete TrayIcon1;
        TrayIcon1 = new QSystemTrayIcon(trayAnimation->currentIcon());
        TrayIcon1->setToolTip(QStringLiteral("ノルビ(norvi.exe)"));
        TrayIcon1->setContextMenu(Popup);
        trayAnimation->setTarget(TrayIcon1);
        TrayIcon1->show();
    };
    makeIcon();
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return;
    trayRetry_ = new QTimer(this);
    connect(trayRetry_, &QTimer::timeout, this, [this, makeIcon] {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
        makeIcon();
        trayRetry_->stop();
    });
    trayRetry_->start(1000);
}

void TForm1::capturePlacement(WindowPlacement& placement) const {
    QPoint frame = framePosition();
    placement.form1Left = frame.x();
    placement.form1Top = frame.y();
    placement.form1Height = height();
    placement.form1Width = width();
}

void TForm1::FormClose() {
    stopShow();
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
    applyProjection(width(), height());
}

void TForm1::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        Popup->popup(QCursor::pos());
    QWindow::mousePressEvent(event);
}

bool TForm1::event(QEvent* event) {
    // A click that brings the display window forward must not bury the info panel; the
    // window manager restacks after this event, so the panel follows a moment later.
    if (event->type() == QEvent::WindowActivate && core_.settings.F3DIALOG == 1 && Form3 &&
        Form3->isVisible())
        QTimer::singleShot(100, Form3, [] {
            if (Form3->isVisible())
                Form3->raise();
        });
    if (event->type() == QEvent::Close) {
        FormClose();
        return true;
    }
    return QWindow::event(event);
}
