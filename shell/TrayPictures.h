// The program's pictures, all drawn here so that they stay crisp at every size: the star
// of the tray icon and its two animations, the bitmap of the show command and the
// version dialog's picture.
#pragma once

#include <QIcon>
#include <QPixmap>

#include <vector>

// The program icon: a five-pointed star.
QIcon starIcon();
// The picture beside the menu command that starts a show: a photo with a play mark.
QIcon startDisplayBitmap();
// The tray animation's frames: 3 twinkling stars (pattern 1, ImageList1) or 14 frames of a
// star turning once round its points (ImageList2). Each frame holds 16, 22, 24, 32, 48 and
// 64 pixels, drawn at each size.
std::vector<QIcon> imageList1();
std::vector<QIcon> imageList2();
// The version dialog's picture: the star on a night sky, `size` pixels square.
QPixmap aboutPicture(int size);
