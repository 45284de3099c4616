// Cursors and icons as Qt pictures. See QtPictures.h for the contract.
#include "platform/qt/QtPictures.h"

#include "platform/win/Resource.h"

#include <QBitmap>
#include <QImage>
#include <cstring>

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
    // Qt's bitmap cursors: bitmap 1 and mask 1 black, bitmap 0 and mask 1 white, bitmap 0 and
    // mask 0 transparent, bitmap 1 and mask 0 inverts the screen.
    QImage bits(picture->width, picture->height, QImage::Format_Mono);
    QImage mask(picture->width, picture->height, QImage::Format_Mono);
    bits.fill(0);
    mask.fill(0);
    for (int y = 0; y < picture->height && y < static_cast<int>(picture->rows.size()); ++y) {
        const char* row = picture->rows[static_cast<std::size_t>(y)];
        int length = row ? static_cast<int>(std::strlen(row)) : 0;
        for (int x = 0; x < picture->width && x < length; ++x) {
            char c = row[x];
            bits.setPixel(x, y, c == '#' || c == '~' ? 1u : 0u);
            mask.setPixel(x, y, c == '#' || c == 'o' ? 1u : 0u);
        }
    }
    return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), picture->hotX, picture->hotY);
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
