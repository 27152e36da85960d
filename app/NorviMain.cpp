#include "app/NorviMain.h"

#include "app/Application.h"
#include "app/SessionEnd.h"
#include "app/ShiftKeyWatch.h"
#include "app/StarIcon.h"
#include "app/TForm1.h"
#include "app/TForm2.h"
#include "photos/CAllocTex.h"
#include "platform/LinuxPlatform.h"
#include "platform/MessageBox.h"
#include "render/TForm3.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int runNorvi(int argc, char** argv) {
    platform::LinuxPlatform desktop;
    platform::install(&desktop);
    watchKey(VK_SHIFT);
    TDummy dummy; // runs the exit steps after everything below has ended

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(starIcon());
    // Qt's own buttons and menus read in Japanese, like every text of the program.
    QTranslator qtJapanese;
    if (qtJapanese.load(QLocale(QLocale::Japanese), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);
    messages::setTitle("ノルビ(norvi.exe)");

    TForm2 form2;
    TForm1 form1;
    TForm3 form3(allocTex);
    Form3 = &form3;
    watchSessionEnd(&form2);

    int result = quitRequested() ? 0 : QApplication::exec();
    Form3 = nullptr;
    return result;
}
