// At the device pixel ratio the test is run with (QT_SCALE_FACTOR: 2, 1.5, 1.25) the client area,
// the mouse, dialog units and text are in device pixels: the picture is made at the screen's own
// resolution, and every pixel of it is on the screen once.
#include "HostFixture.h"

#include "platform/qt/QtClientWindow.h"
#include "platform/qt/QtSurfaceWidget.h"
#include "platform/qt/QtTextRenderer.h"
#include "platform/qt/QtTopLevel.h"
#include "platform/win/TextRenderer.h"
#include "platform/win/User.h"
#include "platform/win/UserDialog.h"
#include "platform/win/UserMenu.h"

#include <QApplication>
#include <QBackingStore>
#include <QMouseEvent>
#include <QWindow>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

std::vector<LPARAM> presses;

LRESULT Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN)
        presses.push_back(lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

double Ratio()
{
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    return factor ? std::atof(factor) : 1.0;
}

WORD Device(double logical) { return static_cast<WORD>(std::floor(logical * Ratio())); }
WORD Rounded(double logical) { return static_cast<WORD>(std::lround(logical * Ratio())); }

class HiDpi : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SetHost(Hosts().qt);
        WNDCLASS c;
        c.lpfnWndProc = Recorder;
        c.lpszClassName = "Recorder";
        ASSERT_TRUE(RegisterClass(&c));
    }
};

TEST_F(HiDpi, DevicePixelsEverywhere)
{
    TestHosts& hosts = Hosts();
    ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), Ratio());
    HWND window = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, HWND(), HMENU(), HINSTANCE(), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    hosts.qt->ProcessEvents(30);

    RECT client {};
    GetClientRect(window, &client);
    QtTopLevel* frame = hosts.qt->FrameOf(window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(client.right, frame->Client()->DeviceRect().width());
    EXPECT_EQ(client.bottom, frame->Client()->DeviceRect().height());
    EXPECT_NEAR(client.right, Ratio() * frame->Client()->width(), 1.0);
    EXPECT_EQ(GetWindowSurface(window)->width, client.right);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 5), QPointF(10, 5), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->Client(), &press);
    HostDispatchAll();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0], MAKELPARAM(Device(10), Device(5)));

    EXPECT_EQ(GetDialogBaseUnits(), MAKELPARAM(Rounded(8), Rounded(16)));
    int width = 0;
    int height = 0;
    GetTextRenderer()->Measure("Ag", 2, &width, &height);
    EXPECT_GE(height, 12 * Ratio()); // 12 pixels at a ratio of 1
    DestroyWindow(window);
}

// Below a menu bar the client does not start on a whole device pixel at a fractional ratio. At
// each size the window is given, the window layer's client size is the device pixels the client
// covers; the client's own window, whose store is the surface, starts on the client's first device
// row and reaches its last one.
TEST_F(HiDpi, WholePictureEachPixelOnce)
{
    TestHosts& hosts = Hosts();
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(file, MF_STRING, 102, "&Open..."));
    ASSERT_TRUE(AppendPopup(bar, MF_POPUP, file, "&File"));
    HWND window = CreateWindow(
        "Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 301, 203, HWND(), bar, HINSTANCE(), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    hosts.qt->ProcessEvents(30);
    QtTopLevel* frame = hosts.qt->FrameOf(window);
    ASSERT_NE(frame, nullptr);
    ASSERT_GT(frame->MenuBarHeight(), 0);

    for (int height : { 200, 201, 202, 203, 204, 205 }) {
        SCOPED_TRACE(height);
        MoveWindow(window, 0, 0, 301, height, FALSE);
        hosts.qt->ProcessEvents(20);
        RECT client {};
        GetClientRect(window, &client);
        QRect covered = frame->Client()->DeviceRect();
        EXPECT_EQ(client.right, covered.width());
        EXPECT_EQ(client.bottom, covered.height());
        EXPECT_LE(std::abs(client.bottom - height), 1);

        Surface* surface = GetWindowSurface(window);
        ASSERT_EQ(surface->width, client.right);
        ASSERT_EQ(surface->height, client.bottom);
        QtClientWindow* own = frame->Client()->OwnWindow();
        ASSERT_NE(own, nullptr);
        ASSERT_TRUE(surface->Lent());
        QPaintDevice* device = own->Store().paintDevice();
        ASSERT_EQ(device->devType(), QInternal::Image);
        const QImage& store = *static_cast<QImage*>(device);
        EXPECT_EQ(store.constBits(), reinterpret_cast<const uchar*>(surface->Row(0)));
        EXPECT_EQ(static_cast<std::size_t>(store.bytesPerLine()), surface->Stride() * 4);
        EXPECT_GE(store.width(), surface->width);
        EXPECT_GE(store.height(), surface->height);
        // A window's device rectangle: its logical corner and size, each scaled and rounded.
        const QRect placed = own->geometry();
        const QPoint inFrame = own->parent()->mapFromGlobal(own->mapToGlobal(QPoint(0, 0)));
        EXPECT_EQ(Rounded(inFrame.y()), covered.top());
        EXPECT_EQ(Rounded(inFrame.x()), covered.left());
        EXPECT_GE(Rounded(inFrame.y()) + Rounded(placed.height()), covered.bottom() + 1)
            << "the client's window reaches the client's last row";
        EXPECT_GE(Rounded(placed.width()), covered.width());
    }

    // A press on the picture's last device row lands on that row.
    presses.clear();
    RECT client {};
    GetClientRect(window, &client);
    QPointF last((client.right - 0.5) / Ratio(), frame->Client()->height() - 0.1);
    QMouseEvent press(QEvent::MouseButtonPress, last, last, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->Client(), &press);
    HostDispatchAll();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(
        presses[0], MAKELPARAM(static_cast<WORD>(client.right - 1), static_cast<WORD>(client.bottom - 1)));
    DestroyWindow(window);
}

} // namespace
