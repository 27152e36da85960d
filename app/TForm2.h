// The controller: never shown. It loads the settings, converts new photos, records the
// special folders, and its timer drives the activation monitor.
#pragma once

#include "app/AppContext.h"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>

class CAllocTex;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // Loads Settei.ini into `core`; a failure has been shown and the quit requested when
    // context() is empty.
    explicit TForm2(CAllocTex& core);
    QTimer Timer1;

    // What the other forms are made from; empty when the settings could not be loaded.
    std::optional<AppContext> context() const;

    void Timer1Timer();

private:
    void FormCreate();

    CAllocTex& core_;
    bool loaded_ = false;
};

extern TForm2* Form2;

// The message shown when the settings cannot be loaded, with a second line naming the key
// at fault.
std::string loadFailureMessage(const std::string& badKey);
