// The controller: never shown. It loads the settings, converts new photos, records the
// special folders, and its timer drives the activation monitor.
#pragma once

#include "app/ActivationMonitor.h"
#include "app/AppContext.h"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>

class CAllocTex;
class ProgramState;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // Loads Settei.ini into `core`. When context() is empty afterwards, the failure has
    // already been shown and the quit requested.
    TForm2(CAllocTex& core, ProgramState& program);
    QTimer Timer1;

    // What the other forms are made from; empty when the settings could not be loaded.
    std::optional<AppContext> context() const;
    // What the monitor's ticks act on, once the forms exist; until then, ticks do nothing.
    void watch(MonitorActions actions) { actions_ = std::move(actions); }

    void Timer1Timer();

private:
    void FormCreate();

    CAllocTex& core_;
    ProgramState& program_;
    std::optional<MonitorActions> actions_;
    bool loaded_ = false;
};

// The message shown when the settings cannot be loaded, with a second line naming the key
// at fault.
std::string loadFailureMessage(const std::string& badKey);
