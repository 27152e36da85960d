#include "app/NorviMain.h"

#include "app/Application.h"
#include "app/CAllocTex.h"
#include "app/PhotoSupply.h"
#include "app/PlacementCapture.h"
#include "app/ProgramState.h"
#include "app/SessionEnd.h"
#include "app/TForm1.h"
#include "app/TForm2.h"
#include "photos/DerivedCache.h"
#include "platform/LinuxPlatform.h"
#include "platform/MessageBox.h"
#include "render/TForm3.h"
#include "settings/LoadSettings.h"
#include "settings/ProgramFolder.h"
#include "settings/TForm4.h"
#include "shell/JapaneseFonts.h"
#include "shell/TrayPictures.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

// What the monitor's ticks do, acting on the forms made in runForms.
MonitorActions monitorActions(ProgramState& program, const AppSettings& s, TForm1& form1,
                              TForm3& form3) {
    MonitorActions actions;
    actions.capturePlacement = [&program, &s, &form1, &form3] {
        WindowPlacement& p = program.placement;
        captureWindow(p.form1, {s.F1LEFT, s.F1TOP, s.F1W, s.F1H},
                      QRect(form1.framePosition(), form1.size()), form1.screen());
        if (s.F3DIALOG == 1)
            captureWindow(p.form3, {s.F3LEFT, s.F3TOP, s.F3W, s.F3H},
                          QRect(form3.x(), form3.y(), form3.width(), form3.height()),
                          form3.screen());
        reportPlacement(p, s);
    };
    actions.focusDisplayWindow = [&form1] { form1.requestActivate(); };
    actions.startShow = [&form1] { form1.requestShowStart(); };
    actions.stopShow = [&form1](ShowEnd reason) { form1.requestStop(reason); };
    return actions;
}

// Makes the forms after the controller, in their fixed order, on the settings the
// controller loaded; then runs the event loop, and the shutdown while the display still
// exists. Everything is wired here, where the forms are in scope.
int runForms(AppContext& context, TForm2& form2, SessionActions& session) {
    ProgramState& program = context.program;
    const AppSettings& settings = context.core.settings;
    // Imported pictures join the catalogue from the cache that holds their photos.
    context.core.catalogue.cacheFolder = derivedCacheFolder();
    // Pictures are imported and the folder is watched once the tray icon is up.
    PhotoSupply supply(photoSupplySetup(settings, programFolder()));
    TForm1 form1(context, supply);
    TForm3 form3(settings);
    Form3 = &form3;
    TForm4 form4(dialogValues);
    Form4 = &form4;
    // Closing the dialog returns the program to the idle state with a fresh idle period.
    QObject::connect(&form4, &TForm4::closed,
                     [&program] { program.closeDialog(platform::current().milliseconds()); });
    form2.watch(monitorActions(program, settings, form1, form3));

    Shutdown shutdown(program, settings, form1, supply);
    session.commitData = [&shutdown] { shutdown.commitSessionData(); };
    session.endSession = [&shutdown] { shutdown.endOfSession(); };
    if (!program.quitRequested())
        supply.start();

    int result = program.quitRequested() ? 0 : QApplication::exec();
    shutdown.finishAfterEventLoop();
    session = SessionActions{};
    form2.watch({});
    Form4 = nullptr;
    Form3 = nullptr;
    return result;
}

} // namespace

int runNorvi(int argc, char** argv) {
    platform::LinuxPlatform desktop;
    platform::install(&desktop);
    TDummy dummy; // the exit steps run even when Qt ends the process with exit()
    ProgramState program;
    program.shiftKey.start();

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(starIcon());
    installFontFallbacks();
    // Qt's own buttons and menus read in Japanese, like every text of the program.
    QTranslator qtJapanese;
    if (qtJapanese.load(QLocale(QLocale::Japanese), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);
    messages::setTitle("ノルビ(norvi.exe)");
    // Watch for the session's end before anything is loaded, so that a SIGTERM during
    // start-up still takes the orderly way out (it is handled as soon as events are
    // processed).
    SessionActions session;
    watchSessionEnd(&application, program, session);

    // The show's data lives for the whole run; it is on the heap because of its size.
    auto core = std::make_unique<CAllocTex>();
    TForm2 form2(*core, program); // loads Settei.ini
    std::optional<AppContext> context = form2.context();
    // Without settings the failure has already been shown, and nothing else is started.
    if (!context)
        return 0;
    return runForms(*context, form2, session);
}
