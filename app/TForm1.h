// The display window: hidden except during a show, when it carries the OpenGL picture.
// It also owns the tray icon and its popup menu.
#pragma once

#include "app/InstanceMutex.h"
#include "app/ProgramState.h"
#include "app/ShowRun.h"
#include "app/ShowStage.h"
#include "shell/TrayArrival.h"

#include <QIcon>
#include <QWindow>

#include <vector>

class AppContext;
class CAllocTex;
class PhotoSupply;
class QMenu;
class TrayAnimation;
class QAction;
class QSystemTrayIcon;
class QTimer;
namespace platform {
class TrayHostWatch;
}

class TForm1 : public QWindow {
    Q_OBJECT
public:
    // `supply` keeps the photos coming; the window asks it for photos before each show and
    // between a library's batches.
    TForm1(AppContext& context, PhotoSupply& supply);
    ~TForm1() override;

    // The popup menu of the tray icon and of the window itself, with its items in order.
    QMenu* Popup = nullptr;
    QAction* STARTDISP = nullptr;
    QAction* SETTING = nullptr;
    QMenu* OPENHELP = nullptr;
    QAction* H1 = nullptr;
    QAction* BLOG = nullptr;
    QAction* VERINFO = nullptr;
    QAction* N2 = nullptr;
    QAction* QUIT = nullptr;
    QAction* OPENINI = nullptr;
    QAction* N1 = nullptr;
    QAction* N3 = nullptr;
    QAction* N4 = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    std::vector<QIcon> ImageList1;
    std::vector<QIcon> ImageList2;
    TrayAnimation* trayAnimation = nullptr;

    void PopupPopup();
    void enableMenuItems();
    void STARTDISPClick();
    void SETTINGClick();
    void H1Click();
    void BLOGClick();
    void VERINFOClick();
    void QUITClick();
    void OPENINIClick();
    void N1Click();
    void N3Click();
    void N4Click();
    // Asks for a show to start from the event loop, outside the caller's handler. When the
    // user asked for the show (from the menu) and it cannot start, a message explains why.
    void requestShowStart(bool askedByUser = false);
    // Asks the running show to stop; it ends once its frame loop has returned.
    void requestStop(ShowEnd reason);
    // Releases everything a show holds, whatever the state. Used for the program's
    // shutdown, when no frame loop runs any more, and after the display is lost.
    void releaseShow(ShowEnd how) { stage_.end(how); }
    // Releases the single-instance lock if this instance holds it.
    void releaseInstanceMutex() { instanceMutex_.unlock(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void FormResize();
    void createPopup();
    void setUpTrayIcon();
    // Makes the tray icon once a tray is available, and shows a message to the user when
    // none appears.
    void showTrayIcon();
    void lookForTray();
    void makeTrayIcon();
    void askFirstRunQuestions();
    void startShow(bool askedByUser);
    void runFrameLoop();
    // The single place where a show ends, whatever ended it.
    void endShow(ShowStartResult started);

    CAllocTex& core_;
    ProgramState& program_;
    PhotoSupply& supply_;
    ShowStage stage_;
    ShowRun showRun_;
    InstanceMutex instanceMutex_;
    bool showStartPending_ = false;
    bool showAskedByUser_ = false;
    platform::TrayHostWatch* trayHosts_ = nullptr;
    TrayArrival trayArrival_;
    QTimer* trayLook_ = nullptr;
};
