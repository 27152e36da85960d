/*
 * Turns window rectangles into the desktop pixels kept for the write-back, and logs those values
 * as one line of settings text.
 */
#include "app/PlacementCapture.h"

#include "app/ProgramState.h"
#include "render/DesktopScreens.h"
#include "settings/AppSettings.h"

#include <QLoggingCategory>
#include <QRect>
#include <QString>

namespace {
Q_LOGGING_CATEGORY(placementLog, "norvi.placement", QtWarningMsg)
} // namespace

void captureWindow(PixelRect& stored, const PixelRect& keys, const QRect& scaled,
                   const QScreen* screen) {
    // A height of 0 means no capture yet, so the loaded keys serve as the earlier value; later
    // calls pass the previous capture.
    const PixelRect before = stored.height == 0 ? keys : stored;
    stored = desktopPlacement(scaled, screen, before);
}

void reportPlacement(const WindowPlacement& p, const AppSettings& s) {
    if (!placementLog().isInfoEnabled())
        return;
    static QString reported;
    QString report = QString::asprintf("F1LEFT=%d F1TOP=%d F1W=%d F1H=%d", p.form1.left,
                                       p.form1.top, p.form1.width, p.form1.height);
    if (s.F3DIALOG == 1)
        report += QString::asprintf(" F3LEFT=%d F3TOP=%d F3W=%d F3H=%d", p.form3.left, p.form3.top,
                                    p.form3.width, p.form3.height);
    report += QString::asprintf(" KAKUDO=%f DZ=%f DY=%f", static_cast<double>(s.KAKUDO),
                                static_cast<double>(s.DZ), static_cast<double>(s.DY));
    // The formatted text is compared, not the numbers, so a change in KAKUDO beyond the six
    // decimals of %f logs nothing.
    if (report == reported)
        return;
    reported = report;
    qCInfo(placementLog).noquote() << report;
}
