// The controller: never shown. It loads the settings, converts new photos, records the
// special folders, and its timer drives the activation monitor.
#pragma once

#include <QTimer>
#include <QWidget>

class TForm2 : public QWidget {
    Q_OBJECT
public:
    TForm2();
    QTimer Timer1;

    void Timer1Timer();

private:
    void FormCreate();
};

extern TForm2* Form2;
