// Cursors and icons of the window layer as Qt pictures.
#pragma once

#include "platform/win/Types.h"

#include <QCursor>
#include <QPixmap>

// A stock cursor as Qt's own shape; the program's from its rows ('~' pixels invert the screen).
QCursor CursorFor(HCURSOR cursor);
// The program's icon from its rows; a null pixmap for the stock icon or an unknown handle.
QPixmap PixmapFor(HICON icon);
