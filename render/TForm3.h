// The info panel: a small black window that stays on top during a show and lists what
// the program is doing, with the measured frame rate on its first line.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QWindow;
struct AppSettings;

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(const AppSettings& settings);
    QPlainTextEdit* Memo1 = nullptr;

    // Shows the panel above the display window without taking the focus.
    void showOnTop(QWindow* displayWindow);

protected:
    bool event(QEvent* event) override;

private:
    void FormCreate(const AppSettings& settings);
};

// The panel under its form name. The forms are made in a fixed order and the panel comes
// after the display window, which shows it with each show, so the window reaches it here.
// Set while the panel exists, null otherwise.
extern TForm3* Form3;
