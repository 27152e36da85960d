// The program's picture: a five-pointed star, drawn crisply at any icon size.
#pragma once

#include <QIcon>

QIcon starIcon();
// The picture beside the menu command that starts a show: a photo with a play mark.
QIcon startDisplayBitmap();
