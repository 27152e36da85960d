// The info panel: a small black window that stays on top during a show and lists what
// the program is doing, with the measured frame rate on its first line.
#pragma once

#include <QWidget>

class QPlainTextEdit;
struct AppSettings;

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(const AppSettings& settings);
    QPlainTextEdit* Memo1 = nullptr;

    // Shows the panel on top of every window without taking the focus.
    void showOnTop();

protected:
    bool event(QEvent* event) override;

private:
    void FormCreate(const AppSettings& settings);
};

extern TForm3* Form3;
