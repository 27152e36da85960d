// The display window: hidden except during a show, when it carries the OpenGL picture.
// It also owns the tray icon and its popup menu.
#pragma once

#include <QWindow>

class QMenu;
class QAction;
class QSystemTrayIcon;
class QTimer;
struct WindowPlacement;

class TForm1 : public QWindow {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    QMenu* Popup = nullptr;
    QAction* STARTDISP = nullptr;
    QAction* QUIT = nullptr;
    QAction* N1 = nullptr;
    QAction* N3 = nullptr;
    QAction* N4 = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;

    void STARTDISPClick();
    void startShow();
    void stopShow();
    // Asks for a show to start from the event loop, outside the caller's handler.
    void requestShowStart();
    void capturePlacement(WindowPlacement& placement) const;
    void runFrameLoop();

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
    void showTrayIcon();
    void askFirstRunQuestions();

    bool showStartPending_ = false;
    QTimer* trayRetry_ = nullptr;
};

extern TForm1* Form1;
