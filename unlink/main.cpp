// norvi-unlink: deletes norvi's shortcuts from the desktop and the autostart folder.
#include "platform/LinuxPlatform.h"
#include "platform/MessageBox.h"
#include "unlink/TForm2.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <exception>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTranslator qtTranslation;
    if (qtTranslation.load(QStringLiteral("qtbase_ja"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);

    platform::LinuxPlatform desktopPlatform;
    platform::install(&desktopPlatform);
    try {
        remover::TForm2 form;
        app.exec();
    } catch (const std::exception& error) {
        messages::showMessage(error.what());
    } catch (...) {
        messages::showMessage("");
    }
    platform::install(nullptr);
    return 0;
}
