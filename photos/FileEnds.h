// Whether a file holds its image to the end. Qt's JPEG and GIF readers treat a file cut
// short as a warning and return the image with the missing part filled in; such a photo
// is refused instead.
#pragma once

#include <QByteArray>

// True when an end-of-image marker follows the first scan's header. Markers inside the
// headers (an embedded thumbnail ends with one too) are stepped over by segment length;
// inside the entropy-coded data a 0xFF byte is always followed by 0x00 or a restart
// marker, so 0xFF 0xD9 there is the real end. Bytes after it do not matter.
bool jpegHasEnd(const QByteArray& bytes);

// True when the first image of a GIF has all its data sub-blocks, up to the empty one
// that closes them. Extensions before it are stepped over the same way.
bool gifFirstFrameComplete(const QByteArray& bytes);
