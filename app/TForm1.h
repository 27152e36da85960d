// The display window: hidden except during a show, when it carries the OpenGL picture.
// It also owns the tray icon and its popup menu.
#pragma once

#include "app/InstanceMutex.h"
#include "app/ShowRun.h"
#include "shell/TrayArrival.h"

#include <QIcon>
#include <QWindow>

#include <vector>

class AppContext;
class CAllocTex;
class QMenu;
class TrayAnimation;
class QAction;
class QSystemTrayIcon;
class QTimer;
struct WindowPlacement;
namespace platform {
class TrayHostWatch;
}

class TForm1 : public QWindow {
    Q_OBJECT
public:
    explicit TForm1(AppContext& context);
    ~TForm1() override;

    // The popup menu of the tray icon and of the window itself, in its order.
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
    // A show the user asked for (the menu) is told why it cannot start.
    void startShow(bool askedByUser = false);
    void stopShow();
    // The quit command's part: the frame loop ends and the textures go; the window and the
    // context stay until the program's shutdown releases them.
    void stopShowForQuit();
    // Everything a show holds, released whatever the state: for the program's shutdown.
    void releaseShow();
    // Gives up the single-instance lock if this instance holds it.
    void releaseInstanceMutex() { instanceMutex_.unlock(); }
    // Asks for a show to start from the event loop, outside the caller's handler.
    void requestShowStart(bool askedByUser = false);
    void capturePlacement(WindowPlacement& placement) const;
    void runFrameLoop();
    // Photos that could not be read left fewer than L: a library waits and says so once,
    // the program's own folder ends as at the start-up.
    void tellTooFewPhotos();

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
    // Makes the tray icon once a tray is there, and tells the user when none comes.
    void showTrayIcon();
    void lookForTray();
    void makeTrayIcon();
    void askFirstRunQuestions();

    CAllocTex& core_;
    ShowRun showRun_;
    InstanceMutex instanceMutex_;
    bool showStartPending_ = false;
    bool showAskedByUser_ = false;
    platform::TrayHostWatch* trayHosts_ = nullptr;
    TrayArrival trayArrival_;
    QTimer* trayLook_ = nullptr;
};

extern TForm1* Form1;
