#include "render/TForm3.h"

#include "render/DesktopScreens.h"
#include "render/InfoLog.h"
#include "settings/AppSettings.h"

#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>
#include <QWindow>

TForm3* Form3 = nullptr;

namespace {
// The designed size: client 274 x 212 inside a fixed outer size of 280 x 240.
constexpr int designWidth = 280;
constexpr int designHeight = 240;
} // namespace

TForm3::TForm3(const AppSettings& settings)
    // A tool window with a title bar that the user can move. It never takes the focus, and
    // it stays above the display window because it is that window's transient.
    : QWidget(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus) {
    setObjectName("Form3");
    setWindowTitle(QStringLiteral("ノルビ(norvi.exe)"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::Base, Qt::black);
    black.setColor(QPalette::Text, Qt::white);
    setPalette(black);
    setAutoFillBackground(true);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setPalette(black);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font;
    // The designed face first, then the Japanese gothic faces a Linux desktop has.
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("monospace")});
    font.setPixelSize(21);
    font.setBold(true);
    Memo1->setFont(font);
    FormCreate(settings);
}

void TForm3::FormCreate(const AppSettings& s) {
    if (s.F3DIALOG == 1) {
        // The keys are in desktop pixels. A position off all present screens is moved onto
        // one, and no size is larger than the screens.
        const ScaledFit fit =
            scaledWindowFit({s.F3LEFT, s.F3TOP, s.F3W, s.F3H}, {s.F3MINW, s.F3MINH});
        move(fit.place.rect.topLeft());
        resize(fit.place.rect.size());
        // The minimum and maximum sizes fix the panel's size.
        setFixedSize(qMax(1, fit.minimum.width()), qMax(1, fit.minimum.height()));
    } else {
        move(0, 0);
        setFixedSize(designWidth, designHeight);
    }
    Memo1->setGeometry(0, 0, width(), height());
    infoLog.attach(Memo1, 9, 1, 8);
    markInfoPanelReady();
    hide();
}

void TForm3::showOnTop(QWindow* displayWindow) {
    Memo1->show();
    // As a transient of the display window, the panel is kept just above it by the window
    // manager, also when a click raises the display window. A full-screen video of another
    // program still covers both.
    winId();
    if (QWindow* own = windowHandle(); own && displayWindow)
        own->setTransientParent(displayWindow);
    show();
    raise();
}

// Ignore deactivation, so that a click elsewhere does not change the panel.
bool TForm3::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate)
        return true;
    return QWidget::event(event);
}
