#include "app/NorviMain.h"

#include "app/Application.h"
#include "app/CAllocTex.h"
#include "app/DisplayState.h"
#include "app/PhotoSupply.h"
#include "app/SessionEnd.h"
#include "app/ShiftKeyWatch.h"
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

namespace {

// The forms after the controller, in their fixed order, on the settings it loaded; then
// the event loop and the shutdown while the display still exists.
int runForms(AppContext& context) {
    // Imported pictures join the catalogue from the cache their photos are in.
    context.core.catalogue.cacheFolder = derivedCacheFolder();
    TForm1 form1(context);
    TForm3 form3(context.core.settings);
    Form3 = &form3;
    TForm4 form4(dialogValues);
    Form4 = &form4;
    // Closing the dialog returns the program to the idle state with a fresh idle period.
    QObject::connect(&form4, &TForm4::closed, [] { setDisplayState(DisplayStateValue::Idle); });

    // Pictures are imported and the folder watched once the tray icon is up.
    PhotoSupply supply(photoSupplySetup(context.core.settings, programFolder()));
    photoSupply = &supply;
    if (!quitRequested())
        supply.start();

    int result = quitRequested() ? 0 : QApplication::exec();
    finishAfterEventLoop();
    Form4 = nullptr;
    Form3 = nullptr;
    return result;
}

} // namespace

int runNorvi(int argc, char** argv) {
    platform::LinuxPlatform desktop;
    platform::install(&desktop);
    watchKey(VK_SHIFT);
    TDummy dummy; // runs the exit steps if nothing below has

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
    // Watched before anything is loaded, so that a SIGTERM during the start-up still takes
    // the orderly way out (it is handled as soon as events are processed).
    watchSessionEnd(&application);

    TForm2 form2(allocTex); // loads Settei.ini
    std::optional<AppContext> context = form2.context();
    // Without settings the failure has been shown; nothing else is started.
    if (!context)
        return 0;
    return runForms(*context);
}
