// Cursors and icons as Qt pictures. See QtPictures.h for the contract.
#include "platform/qt/QtPictures.h"

#include "platform/qt/QtSurfaceWidget.h"
#include "platform/win/Resource.h"

#include <QImage>
#include <algorithm>
#include <cstring>

CursorMasks CursorMasksOf(char mark)
{
    switch (mark) {
    case '#':
        return { false, false };
    case 'o':
        return { false, true };
    case '~':
        return { true, true };
    default:
        return { true, false };
    }
}

QRgb CursorPixel(CursorMasks masks)
{
    if (masks.andMask && !masks.xorMask)
        return qRgba(0, 0, 0, 0);
    if (!masks.andMask && masks.xorMask)
        return qRgba(255, 255, 255, 255);
    return qRgba(0, 0, 0, 255);
}

QImage CursorImage(const CursorPicture& picture)
{
    QImage image(std::max(picture.width, 0), std::max(picture.height, 0), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < image.height() && y < static_cast<int>(picture.rows.size()); ++y) {
        const char* row = picture.rows[static_cast<std::size_t>(y)];
        int length = row ? static_cast<int>(std::strlen(row)) : 0;
        for (int x = 0; x < image.width() && x < length; ++x)
            image.setPixel(x, y, CursorPixel(CursorMasksOf(row[x])));
    }
    return image;
}

QCursor CursorFor(HCURSOR cursor)
{
    switch (GetStockCursor(cursor)) {
    case StockCursor::Wait:
        return QCursor(Qt::WaitCursor);
    case StockCursor::Arrow:
        return QCursor(Qt::ArrowCursor);
    case StockCursor::None:
        break;
    }
    const CursorPicture* picture = GetCursorPicture(cursor);
    if (!picture || picture->width <= 0 || picture->height <= 0)
        return QCursor(Qt::ArrowCursor);
    // A colour cursor, not Qt's bitmap and mask pair: the pair's meaning differs between desktops.
    // At a device pixel ratio above 1 the pixmap says so, so that the desktop does not enlarge it;
    // the X desktop takes the hot spot in the pixmap's own pixels all the same.
    QPixmap pixmap = QPixmap::fromImage(CursorImage(*picture));
    pixmap.setDevicePixelRatio(DevicePixelRatio());
    return QCursor(pixmap, picture->hotX, picture->hotY);
}

QPixmap PixmapFor(HICON icon)
{
    const IconPicture* picture = GetIconPicture(icon);
    if (!picture || picture->width <= 0 || picture->height <= 0)
        return QPixmap();
    QImage image(picture->width, picture->height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < picture->height && y < static_cast<int>(picture->rows.size()); ++y) {
        const char* row = picture->rows[static_cast<std::size_t>(y)];
        int length = row ? static_cast<int>(std::strlen(row)) : 0;
        for (int x = 0; x < picture->width && x < length; ++x) {
            char c = row[x];
            int index = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
            if (index >= 0)
                image.setPixel(x, y, StandardColourPixel(index));
        }
    }
    return QPixmap::fromImage(image);
}
