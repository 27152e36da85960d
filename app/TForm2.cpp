#include "app/TForm2.h"

#include "app/ActivationMonitor.h"
#include "app/Application.h"
#include "app/CAllocTex.h"
#include "app/DisplayState.h"
#include "app/TForm1.h"
#include "photos/ConvertNewPhotos.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "render/DesktopScreens.h"
#include "render/FrameRate.h"
#include "render/TForm3.h"
#include "settings/CIniFile.h"
#include "settings/LoadSettings.h"

#include <QLoggingCategory>

TForm2* Form2 = nullptr;

namespace {

// Silent unless switched on (QT_LOGGING_RULES="norvi.placement.info=true"): whenever the
// placements that the exit write-back would store have changed, a line with them in the
// settings file's form, so that someone watching from outside knows what an exit keeps.
Q_LOGGING_CATEGORY(placementLog, "norvi.placement", QtWarningMsg)

void reportPlacement(const AppSettings& s) {
    if (!placementLog().isInfoEnabled())
        return;
    static QString reported;
    const WindowPlacement& p = windowPlacement;
    QString report = QString::asprintf("F1LEFT=%d F1TOP=%d F1W=%d F1H=%d", p.form1Left, p.form1Top,
                                       p.form1Width, p.form1Height);
    if (s.F3DIALOG == 1)
        report += QString::asprintf(" F3LEFT=%d F3TOP=%d F3W=%d F3H=%d", p.form3Left, p.form3Top,
                                    p.form3Width, p.form3Height);
    report += QString::asprintf(" KAKUDO=%f DZ=%f DY=%f", static_cast<double>(s.KAKUDO),
                                static_cast<double>(s.DZ), static_cast<double>(s.DY));
    if (report == reported)
        return;
    reported = report;
    qCInfo(placementLog).noquote() << report;
}

} // namespace

std::string loadFailureMessage(const std::string& badKey) {
    std::string message = "設定ファイルがないか、壊れています。";
    if (!badKey.empty())
        message += "\nキー: " + badKey;
    return message;
}

TForm2::TForm2(CAllocTex& core) : core_(core) {
    Form2 = this;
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
    return AppContext(core_);
}

void TForm2::FormCreate() {
    std::string badKey;
    if (!loadSettings(core_.settings, frameRate.target, badKey)) {
        messages::showMessage(loadFailureMessage(badKey));
        requestQuit();
        return;
    }
    settingsFile.writeString("ERRORMSG", "");
    settingsLoaded = true;
    loaded_ = true;
    if (core_.settings.ANGSW == 1)
        convertNewPhotos(core_.settings.BMPWIDTH, core_.settings.BMPHEIGHT);
    settingsFile.writeString(
        "STARTUPFOLDER", platform::current().specialFolderPath(platform::SpecialFolder::Startup));
    settingsFile.writeString(
        "DESKTOPFOLDER", platform::current().specialFolderPath(platform::SpecialFolder::Desktop));
}

void TForm2::Timer1Timer() {
    MonitorActions actions;
    actions.capturePlacement = [this] {
        WindowPlacement& p = windowPlacement;
        const AppSettings& s = core_.settings;
        // In desktop pixels, like the keys; until the first capture the loaded keys are
        // the values a round trip through the scaled units keeps.
        if (Form1) {
            const PixelRect before = p.form1Height == 0 ? PixelRect{s.F1LEFT, s.F1TOP, s.F1W, s.F1H}
                                                        : PixelRect{p.form1Left, p.form1Top,
                                                                    p.form1Width, p.form1Height};
            Form1->capturePlacement(p);
            const PixelRect pixels =
                desktopPlacement(QRect(p.form1Left, p.form1Top, p.form1Width, p.form1Height),
                                 Form1->screen(), before);
            p.form1Left = pixels.left;
            p.form1Top = pixels.top;
            p.form1Width = pixels.width;
            p.form1Height = pixels.height;
        }
        if (Form3 && s.F3DIALOG == 1) {
            const PixelRect before = p.form3Height == 0 ? PixelRect{s.F3LEFT, s.F3TOP, s.F3W, s.F3H}
                                                        : PixelRect{p.form3Left, p.form3Top,
                                                                    p.form3Width, p.form3Height};
            const PixelRect pixels =
                desktopPlacement(QRect(Form3->x(), Form3->y(), Form3->width(), Form3->height()),
                                 Form3->screen(), before);
            p.form3Left = pixels.left;
            p.form3Top = pixels.top;
            p.form3Height = pixels.height;
            p.form3Width = pixels.width;
        }
        reportPlacement(core_.settings);
    };
    actions.focusDisplayWindow = [] {
        if (Form1)
            Form1->requestActivate();
    };
    // A show runs its own frame loop; started from inside this slot it would silence the
    // timer for the whole show, so it starts from the event loop instead.
    actions.startShow = [] {
        if (Form1)
            Form1->requestShowStart();
    };
    actions.stopShow = [] {
        if (Form1)
            Form1->stopShow();
    };
    monitorTick(core_.settings, actions);
}
