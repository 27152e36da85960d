// The dialogs name the fonts of the Windows desktop they were laid out on (Tahoma,
// ＪＳゴシック); here those names lead to an installed Japanese gothic font, so that
// no text shows as empty boxes.
#pragma once

#include <QStringList>

// The families tried, in this order, for the names the dialogs use.
QStringList japaneseGothicFamilies();
// Installs the substitutions for the whole program; call once after QApplication exists.
void installFontFallbacks();
