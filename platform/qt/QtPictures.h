// Cursors and icons of the window layer as Qt pictures.
#pragma once

#include "platform/win/Types.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

// The two masks of a cursor pixel, as the window system defines them: the screen is ANDed with
// the first and the result XORed with the second.
struct CursorMasks {
    bool andMask = true;
    bool xorMask = false;
};
// '.' transparent (1, 0), '#' black (0, 0), 'o' white (0, 1), '~' inverted (1, 1); anything else
// (a short row, an unknown mark) transparent.
CursorMasks CursorMasksOf(char mark);
// What a pixel with these masks shows: transparent, black, white; inverting the screen is not
// something every desktop can do with a colour cursor, so it shows black, where it stays visible
// on the light grounds the program draws under its cursors.
QRgb CursorPixel(CursorMasks masks);
// The program's cursor picture as an ARGB image, one image pixel for each picture pixel.
QImage CursorImage(const struct CursorPicture& picture);
// A stock cursor as Qt's own shape; the program's from its masks, one picture pixel on each
// device pixel whatever the scale factor.
QCursor CursorFor(HCURSOR cursor);
// The program's icon from its rows; a null pixmap for the stock icon or an unknown handle.
QPixmap PixmapFor(HICON icon);
