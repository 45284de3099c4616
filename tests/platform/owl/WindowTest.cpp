// A small window class with a response table, driven the way the program drives its windows:
// size, paint, mouse, timer and command messages, on the screenless host.
#include "platform/owl/TApplication.h"
#include "platform/owl/TWindow.h"
#include "platform/win/Gdi.h"
#include "platform/win/Host.h"
#include "platform/win/User.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Event {
    UINT message;
    int x;
    int y;
};

class TTestWindow : public TWindow {
public:
    TTestWindow(TWindow* parent, const char* title, HBRUSH brush)
        : TWindow(parent, title)
        , background(brush)
    {
    }

    void GetWindowClass(WNDCLASS& windowClass) override
    {
        TWindow::GetWindowClass(windowClass);
        windowClass.hbrBackground = background;
    }
    const char* GetClassName() override
    {
        return background == HBRUSH(GetStockObject(BLACK_BRUSH)) ? "TTestBlack" : "TTestWhite";
    }
    void SetupWindow() override { events.push_back(Event { 0, 0, 0 }); }
    void Paint(HDC dc, PAINTSTRUCT&) override
    {
        ++paints;
        RECT spot { 0, 0, 2, 2 };
        FillRect(dc, &spot, HBRUSH(GetStockObject(LTGRAY_BRUSH)));
    }

    void WMSize(TMessage& m) { events.push_back(Event { WM_SIZE, m.Lo(), m.Hi() }); }
    void WMMouse(TMessage& m)
    {
        events.push_back(
            Event { m.Message, static_cast<std::int16_t>(m.Lo()), static_cast<std::int16_t>(m.Hi()) });
        if (m.Message == WM_LBUTTONDOWN)
            SetCapture(HWindow);
        if (m.Message == WM_LBUTTONUP)
            ReleaseCapture();
    }
    void WMTimer(TMessage& m) { events.push_back(Event { WM_TIMER, m.WParam, 0 }); }
    void WMQueryNewPalette(TMessage&) { } // leaves the preset result
    void CMResize(TMessage& m)
    {
        // As a command that reuses the size response through the table.
        m.SetLo(41);
        m.SetHi(31);
        CallResponse(WM_SIZE, m);
    }

    const TResponseTable& GetResponseTable() const override
    {
        static const TResponseTable table(&TWindow::GetResponseTable(),
            {
                OnMessage<&TTestWindow::WMSize>(WM_SIZE),
                OnMessage<&TTestWindow::WMMouse>(WM_LBUTTONDOWN),
                OnMessage<&TTestWindow::WMMouse>(WM_MOUSEMOVE),
                OnMessage<&TTestWindow::WMMouse>(WM_LBUTTONUP),
                OnMessage<&TTestWindow::WMTimer>(WM_TIMER),
                OnMessage<&TTestWindow::WMQueryNewPalette>(WM_QUERYNEWPALETTE),
                OnCommand<&TTestWindow::CMResize>(100),
            });
        return table;
    }

    HBRUSH background;
    std::vector<Event> events;
    int paints = 0;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetUser();
        window = new TTestWindow(nullptr, "Test", HBRUSH(GetStockObject(BLACK_BRUSH)));
        window->Attr.X = 100;
        window->Attr.Y = 100;
        window->Attr.W = 64;
        window->Attr.H = 48;
        application.MainWindow = window;
        ASSERT_TRUE(window->Create());
    }
    void TearDown() override
    {
        delete application.MainWindow;
        application.MainWindow = nullptr;
        ResetUser();
    }

    std::uint32_t Pixel(int x, int y) { return GetWindowSurface(window->HWindow)->At(x, y); }

    TApplication application { "Test", HINSTANCE(1), HINSTANCE(), "", SW_SHOWNORMAL };
    TTestWindow* window = nullptr;
};

// Set-up runs once the window exists; the first WM_SIZE comes with the first show, with the client
// size in the words; the size change repaints with the class brush first.
TEST_F(WindowTest, SetupThenSizeOnShowThenErasedPaint)
{
    ASSERT_EQ(window->events.size(), 1u);
    EXPECT_EQ(window->events[0].message, 0u); // SetupWindow, before any size
    ShowWindow(window->HWindow, SW_SHOWNORMAL);
    ASSERT_EQ(window->events.size(), 2u);
    EXPECT_EQ(window->events[1].message, WM_SIZE);
    EXPECT_EQ(window->events[1].x, 64);
    EXPECT_EQ(window->events[1].y, 48);

    EXPECT_TRUE(GetUpdateErase(window->HWindow));
    HostDispatchAll();
    EXPECT_EQ(window->paints, 1);
    EXPECT_EQ(Pixel(1, 1), 0xFFC0C0C0u); // drawn by Paint
    EXPECT_EQ(Pixel(10, 10), 0xFF000000u); // the black class brush

    // Without erase the old contents stay under the paint; several requests make one paint.
    HDC dc = GetDC(window->HWindow);
    RECT mark { 10, 10, 12, 12 };
    FillRect(dc, &mark, HBRUSH(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(window->HWindow, dc);
    InvalidateRect(window->HWindow, nullptr, FALSE);
    InvalidateRect(window->HWindow, nullptr, FALSE);
    HostDispatchAll();
    EXPECT_EQ(window->paints, 2);
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFFFu);
    InvalidateRect(window->HWindow, nullptr, TRUE);
    HostDispatchAll();
    EXPECT_EQ(Pixel(10, 10), 0xFF000000u);
}

// Minimise sends (0, 0), restore the size again; a new size gives its WM_SIZE once.
TEST_F(WindowTest, SizeMessagesOnMinimiseRestoreAndChange)
{
    ShowWindow(window->HWindow, SW_SHOWNORMAL);
    HostMinimized(window->HWindow);
    HostResized(window->HWindow, 64, 48);
    HostResized(window->HWindow, 80, 50);
    HostResized(window->HWindow, 80, 50);
    std::vector<std::pair<int, int>> sizes;
    for (const Event& e : window->events)
        if (e.message == WM_SIZE)
            sizes.emplace_back(e.x, e.y);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>> { { 64, 48 }, { 0, 0 }, { 64, 48 }, { 80, 50 } }));
    EXPECT_EQ(GetWindowSurface(window->HWindow)->width, 80);
}

// Mouse positions are signed 16-bit client coordinates; with the capture a move over another
// window arrives in the capturing window's coordinates, negative ones included.
TEST_F(WindowTest, MouseCoordinatesAndCapture)
{
    HWND other = CreateWindow(
        "TTestBlack", "Other", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, HWND(), HMENU(), HINSTANCE(), nullptr);
    ASSERT_TRUE(other);
    HostMouse(window->HWindow, WM_LBUTTONDOWN, 10, 20, MK_LBUTTON);
    HostDispatchAll();
    EXPECT_EQ(GetCapture(), window->HWindow);
    HostMouse(other, WM_MOUSEMOVE, 5, 5, MK_LBUTTON);
    HostMouse(window->HWindow, WM_MOUSEMOVE, 40000, -40000, MK_LBUTTON); // coalesces with the one before
    HostMouse(other, WM_LBUTTONUP, 5, 5, 0);
    HostDispatchAll();
    ASSERT_EQ(window->events.size(), 4u);
    EXPECT_EQ(window->events[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(window->events[2].message, WM_MOUSEMOVE);
    EXPECT_EQ(window->events[2].x, 32767);
    EXPECT_EQ(window->events[2].y, -32768);
    EXPECT_EQ(window->events[3].message, WM_LBUTTONUP);
    EXPECT_EQ(window->events[3].x, -95);
    EXPECT_EQ(window->events[3].y, -95);
    EXPECT_FALSE(GetCapture());
    DestroyWindow(other);
}

// A command can call another response through the table; a response that sets no result answers 1,
// an unmapped message gets the default answer.
TEST_F(WindowTest, CommandsAndResults)
{
    PostMessage(window->HWindow, WM_COMMAND, 100, 0);
    HostDispatchAll();
    ASSERT_EQ(window->events.size(), 2u);
    EXPECT_EQ(window->events[1].message, WM_SIZE);
    EXPECT_EQ(window->events[1].x, 41);
    EXPECT_EQ(window->events[1].y, 31);
    EXPECT_EQ(SendMessage(window->HWindow, WM_QUERYNEWPALETTE, 0, 0), 1);
    EXPECT_EQ(SendMessage(window->HWindow, WM_PALETTECHANGED, 0, 0), 0);
}

// Posted messages come before paints, paints before timer ticks; a timer has one tick pending at
// most, refused timers give 0, and a window's timers go with it.
TEST_F(WindowTest, QueueOrderAndTimers)
{
    ShowWindow(window->HWindow, SW_SHOWNORMAL);
    window->events.clear();
    EXPECT_EQ(SetTimer(window->HWindow, 1, 100, nullptr), 1u);
    DWORD key = (window->HWindow.value << 16) | 1u;
    HostTimerElapsed(key);
    HostTimerElapsed(key);
    HostTimerElapsed(key);
    PostMessage(window->HWindow, WM_LBUTTONDOWN, 0, 0);
    HostDispatchStep();
    EXPECT_EQ(window->events.back().message, WM_LBUTTONDOWN);
    HostDispatchStep();
    EXPECT_EQ(window->paints, 1);
    HostDispatchAll();
    int ticks = 0;
    for (const Event& e : window->events)
        ticks += e.message == WM_TIMER ? 1 : 0;
    EXPECT_EQ(ticks, 1);

    SetTimerFailure(true);
    EXPECT_EQ(SetTimer(window->HWindow, 2, 100, nullptr), 0u);
    SetTimerFailure(false);
    HostTimerElapsed(key);
    EXPECT_EQ(LiveTimers(), 1u);
    DestroyWindow(window->HWindow);
    EXPECT_EQ(LiveTimers(), 0u);
    EXPECT_FALSE(HostHasWork());
    EXPECT_TRUE(QuitRequested()); // the main window's default WM_DESTROY
}

// Messages posted from other threads wait until the next dispatch step and keep each thread's
// order; the host is woken once a message; a message for a window gone by then is dropped.
TEST_F(WindowTest, MessagesPostedFromOtherThreads)
{
    struct CountingHost : Host {
        std::atomic<int> wakeUps { 0 };
        void WakeUp() override { ++wakeUps; }
    } counting;
    SetHost(&counting);
    window->events.clear();
    constexpr int threads = 4;
    constexpr int each = 50;
    HWND gone = CreateWindow(
        "TTestWhite", "Gone", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, HWND(), HMENU(), HINSTANCE(1), nullptr);
    {
        std::vector<std::thread> posters;
        for (int t = 0; t < threads; ++t)
            posters.emplace_back([&, t] {
                for (int i = 0; i < each; ++i)
                    EXPECT_TRUE(PostMessage(window->HWindow, WM_TIMER, static_cast<WPARAM>(t * 1000 + i), 0));
                EXPECT_TRUE(PostMessage(gone, WM_TIMER, 0, 0));
            });
        for (std::thread& poster : posters)
            poster.join();
    }
    EXPECT_EQ(counting.wakeUps.load(), threads * (each + 1));
    EXPECT_TRUE(window->events.empty()) << "nothing is delivered on the posting threads";
    DestroyWindow(gone);
    EXPECT_TRUE(HostHasWork());
    HostDispatchAll();
    SetHost(nullptr);
    ASSERT_EQ(window->events.size(), static_cast<std::size_t>(threads * each));
    int next[threads] = {};
    for (const Event& e : window->events) {
        ASSERT_EQ(e.message, static_cast<UINT>(WM_TIMER));
        const int t = e.x / 1000;
        ASSERT_TRUE(t >= 0 && t < threads) << e.x;
        EXPECT_EQ(e.x % 1000, next[t]++) << "thread " << t << " out of order";
    }
    EXPECT_FALSE(HostHasWork());
}

// SetCursor answers the cursor before and changes the current one at once.
TEST_F(WindowTest, CursorSwap)
{
    HCURSOR wait = LoadCursor(HINSTANCE(), IDC_WAIT);
    ASSERT_TRUE(wait);
    EXPECT_EQ(GetStockCursor(wait), StockCursor::Wait);
    HCURSOR previous = SetCursor(wait);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(SetCursor(previous), wait);
    EXPECT_EQ(GetCursor(), previous);
}

} // namespace
