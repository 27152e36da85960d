#include "unlink/TForm2.h"

#include "unlink/UnlinkShortcuts.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace remover {

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Form2"));
    resize(447, 202);
    FormCreate();
}

void TForm2::FormCreate() {
    unlinkShortcuts();
    // Posted, not called: quit() does nothing before the event loop runs.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

} // namespace remover
