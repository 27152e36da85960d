// The settings dialog: shows the eight dialog values, lets the user change them with the
// up-down controls and writes them to Settei.ini. The running program keeps the settings
// it loaded; the saved values count from the next start, as the dialog itself says.
#pragma once

#include "settings/AppSettings.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class QCloseEvent;

namespace Ui {
class TForm4;
}

// The controls keep their Designer names (Edit4 ... Edit9, RadioButton1 ... RadioButton4,
// OKButton, SaveButton, CancelButton) as object names, so tests can find them by name.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    // The dialog edits `values` (the program passes the process-wide dialogValues).
    explicit TForm4(DialogValues& values, QWidget* parent = nullptr);
    ~TForm4() override;

    // Switches SaveButton while the dialog is open; keeps running once started.
    QTimer Timer1;

    // What the tray's settings command does once it has set the display state.
    void openDialog();

    void showDialogValues();
    bool dialogUnchanged() const;
    // False when a box does not hold an integer; the user is told first. The values of
    // the boxes before it are taken, and the other values stay as they were.
    bool takeDialogValues();
    void saveDialogValues();

    void Timer1Timer();
    void OKButtonClick();
    void SaveButtonClick();
    void CancelButtonClick();
    // No Edit4Enter ... Edit9Enter: the boxes' text is read-only (UpDownEdit), so the focus
    // can stay in a box without letting anything be typed.

    // Esc closes through the same question as every other way of closing.
    void reject() override;

signals:
    // The dialog was closed (and hidden); the program returns to idle.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormCloseQuery(bool& canClose);
    void FormClose();
    void FormDestroy();

    std::unique_ptr<Ui::TForm4> ui_;
    DialogValues& values_;
};

// The settings dialog under its form name. It is made after the display window, whose menu
// opens it, in the forms' fixed order, so the menu reaches it here. Set while the dialog
// exists, null otherwise.
extern TForm4* Form4;
