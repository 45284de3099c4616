// Cursor pictures to Qt: the window system's mask table, the marks of the resource rows, and the
// cursor made from them (one picture pixel each device pixel, the hot spot where the picture has
// it).
#include "HostFixture.h"

#include "platform/qt/QtPictures.h"
#include "platform/win/Resource.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

constexpr QRgb Transparent = 0x00000000;
constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;

TEST(CursorMasks, TheWindowSystemTable)
{
    struct Case {
        char mark;
        bool andMask;
        bool xorMask;
        QRgb shown;
    };
    // AND 1 XOR 0 keeps the screen, AND 0 XOR 0 is black, AND 0 XOR 1 white, AND 1 XOR 1 inverts the
    // screen, which our hosts show as black.
    for (Case c : { Case { '.', true, false, Transparent }, Case { '#', false, false, Black },
             Case { 'o', false, true, White }, Case { '~', true, true, Black },
             Case { 'x', true, false, Transparent }, Case { '\0', true, false, Transparent } }) {
        CursorMasks masks = CursorMasksOf(c.mark);
        EXPECT_EQ(masks.andMask, c.andMask) << "mark '" << c.mark << "'";
        EXPECT_EQ(masks.xorMask, c.xorMask) << "mark '" << c.mark << "'";
        EXPECT_EQ(CursorPixel(masks), c.shown) << "mark '" << c.mark << "'";
    }
}

TEST(CursorMasks, PictureRowsShortOrMissingStayTransparent)
{
    CursorPicture picture { 4, 3, 1, 2, { "#o~.", "o", nullptr } };
    QImage image = CursorImage(picture);
    ASSERT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(image.pixel(0, 0), Black);
    EXPECT_EQ(image.pixel(1, 0), White);
    EXPECT_EQ(image.pixel(2, 0), Black);
    EXPECT_EQ(image.pixel(3, 0), Transparent);
    EXPECT_EQ(image.pixel(0, 1), White);
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(image.pixel(x, 1), Transparent) << "past the end of a short row";
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(image.pixel(x, 2), Transparent) << "a missing row";
    EXPECT_TRUE(CursorImage(CursorPicture { -1, 5, 0, 0, {} }).isNull());
}

TEST(CursorMasks, CursorKeepsPictureSizeAndHotSpot)
{
    Hosts();
    static const CursorPicture picture { 32, 32, 2, 7, std::vector<const char*>(32, "#o..") };
    static const ResourceTable table { {}, {}, {}, { { MAKEINTRESOURCE(5), picture } }, {}, {} };
    SetResourceTable(&table);
    HCURSOR handle = LoadCursor(HINSTANCE(1), MAKEINTRESOURCE(5));
    ASSERT_TRUE(handle);
    QCursor cursor = CursorFor(handle);
    QPixmap pixmap = cursor.pixmap();
    ASSERT_FALSE(pixmap.isNull());
    qreal ratio = qGuiApp->devicePixelRatio();
    EXPECT_EQ(pixmap.size(), QSize(32, 32)) << "device pixels at ratio " << ratio;
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
    EXPECT_EQ(cursor.hotSpot(), QPoint(2, 7));
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(0, 0), Black);
    EXPECT_EQ(image.pixel(1, 0), White);
    EXPECT_EQ(qAlpha(image.pixel(2, 0)), 0);
    SetResourceTable(nullptr);
}

} // namespace
