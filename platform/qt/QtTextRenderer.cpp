// Glyphs for DrawText. See QtTextRenderer.h for the contract.
#include "platform/qt/QtTextRenderer.h"

#include "platform/qt/QtSurfaceWidget.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <cmath>

namespace {

// 12 pixels at a ratio of 1 gives a line of about 14 pixels, close to the 16-pixel text cells the
// layout assumes without a renderer.
constexpr int FontPixelSize = 12;

QString FontFamily()
{
    // The font file is looked up and registered with Qt only once; later calls return the
    // remembered name.
    static QString family;
    if (!family.isEmpty())
        return family;
    QString file
        = QStandardPaths::locate(QStandardPaths::GenericDataLocation, "fonts/truetype/dejavu/DejaVuSans.ttf");
    // An id of -1 stands for a file not found as well as one Qt could not load; both fall back to
    // asking for the family by name.
    int id = file.isEmpty() ? -1 : QFontDatabase::addApplicationFont(file);
    QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    family = families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.front();
    return family;
}

} // namespace

QtTextRenderer::QtTextRenderer()
    : font(FontFamily())
{
    // Surfaces are in device pixels, so the font is scaled here: at a ratio of 1.5 it is 12 * 1.5
    // = 18 pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(FontPixelSize * DevicePixelRatio()))));
    font.setHintingPreference(QFont::PreferFullHinting);
}

void QtTextRenderer::Measure(const char* utf8, int length, int* width, int* height)
{
    QFontMetrics metrics(font);
    QString text = QString::fromUtf8(utf8, length);
    if (width)
        *width = metrics.horizontalAdvance(text);
    if (height)
        *height = metrics.height();
}

void QtTextRenderer::Draw(Surface& target, int x, int y, const char* utf8, int length, COLORREF colour)
{
    if (target.width <= 0 || target.height <= 0)
        return;
    // The image wraps the surface's own memory without a copy, so the painter writes straight into
    // the target. Stride counts pixels, Qt wants bytes, hence the 4.
    QImage image(reinterpret_cast<uchar*>(target.Row(0)), target.width, target.height,
        static_cast<qsizetype>(target.Stride() * 4), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    QFontMetrics metrics(font);
    // drawText takes the baseline while y is the top of the line: with an ascent of 11, y = 20
    // draws at 31.
    painter.drawText(QPoint(x, y + metrics.ascent()), QString::fromUtf8(utf8, length));
}
