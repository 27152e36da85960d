#include "app/TForm2.h"

#include "app/CAllocTex.h"
#include "app/ProgramState.h"
#include "photos/ConvertNewPhotos.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "settings/CIniFile.h"
#include "settings/LoadSettings.h"

std::string loadFailureMessage(const std::string& badKey) {
    std::string message = "設定ファイルがないか、壊れています。";
    if (!badKey.empty())
        message += "\nキー: " + badKey;
    return message;
}

TForm2::TForm2(CAllocTex& core, ProgramState& program) : core_(core), program_(program) {
    setObjectName("Form2");
    setWindowTitle(QStringLiteral("ノルビ(norvi.exe)"));
    Timer1.setInterval(static_cast<int>(monitorIntervalMs));
    connect(&Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
    Timer1.start();
    FormCreate();
}

std::optional<AppContext> TForm2::context() const {
    if (!loaded_)
        return std::nullopt;
    return AppContext(core_, program_);
}

void TForm2::FormCreate() {
    std::string badKey;
    if (!loadSettings(core_.settings, core_.frameRate.target, badKey)) {
        messages::showMessage(loadFailureMessage(badKey));
        program_.requestQuit();
        return;
    }
    settingsFile.writeString("ERRORMSG", "");
    loaded_ = true;
    if (core_.settings.ANGSW == 1)
        convertNewPhotos(core_.settings.BMPWIDTH, core_.settings.BMPHEIGHT);
    settingsFile.writeString(
        "STARTUPFOLDER", platform::current().specialFolderPath(platform::SpecialFolder::Startup));
    settingsFile.writeString(
        "DESKTOPFOLDER", platform::current().specialFolderPath(platform::SpecialFolder::Desktop));
}

void TForm2::Timer1Timer() {
    if (actions_)
        monitorTick(program_, core_.settings, *actions_);
}
