// At a device pixel ratio of 2 the client area, the mouse, dialog units and text are in device
// pixels: the picture is made at the screen's own resolution.
#include "HostFixture.h"

#include "platform/qt/QtTextRenderer.h"
#include "platform/qt/QtTopLevel.h"
#include "platform/win/TextRenderer.h"
#include "platform/win/User.h"
#include "platform/win/UserDialog.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

std::vector<LPARAM> presses;

LRESULT Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN)
        presses.push_back(lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(HiDpi, DevicePixelsEverywhere)
{
    TestHosts& hosts = Hosts();
    SetHost(hosts.qt);
    ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), 2.0);
    WNDCLASS c;
    c.lpfnWndProc = Recorder;
    c.lpszClassName = "Recorder";
    ASSERT_TRUE(RegisterClass(&c));
    HWND window = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, HWND(), HMENU(), HINSTANCE(), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    hosts.qt->ProcessEvents(30);

    RECT client {};
    GetClientRect(window, &client);
    QtTopLevel* frame = hosts.qt->FrameOf(window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(client.right, 2 * frame->Client()->width());
    EXPECT_EQ(client.bottom, 2 * frame->Client()->height());
    EXPECT_EQ(GetWindowSurface(window)->width, client.right);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 5), QPointF(10, 5), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->Client(), &press);
    HostDispatchAll();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0], MAKELPARAM(20, 10));

    EXPECT_EQ(GetDialogBaseUnits(), MAKELPARAM(16, 32));
    int width = 0;
    int height = 0;
    GetTextRenderer()->Measure("Ag", 2, &width, &height);
    EXPECT_GE(height, 24); // a 24-pixel font: 12 at a ratio of 1
    DestroyWindow(window);
}

} // namespace
