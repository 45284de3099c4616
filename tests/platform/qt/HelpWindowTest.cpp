// The help window on the Qt host: the program's icon and a title naming it and the topic; links
// followed from the keyboard, and back again; Esc and Ctrl+W close it; its size kept for the next
// run in the desktop state file.
#include "HostFixture.h"

#include "platform/qt/QtHelpWindow.h"
#include "platform/qt/QtState.h"
#include "platform/qt/QtTopLevel.h"
#include "platform/win/Profile.h"
#include "platform/win/User.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Builds one HTML text holding both topics, each behind an anchor named "context-" plus its number
// in hex, so 0x4002 in the table below matches "context-4002" in the link and the anchor.
std::string Document()
{
    std::string text = "<a name=\"context-4000\"></a><h1>Using it</h1><p>See <a href=\"#context-4002\">the "
                       "format</a>.</p>";
    // The filler pushes the second topic far down, so the scroll bar's value tells which topic is
    // in view: below 50 near the top, above 0 after the link.
    for (int i = 0; i < 200; ++i)
        text += "<p>More about using it.</p>";
    return text + "<a name=\"context-4002\"></a><h1>The format</h1><p>ATOM and LINE.</p>";
}

const ResourceTable& Resources()
{
    // Static, and ahead of the table, because the table keeps raw pointers into this string and is
    // itself handed out by address.
    static const std::string document = Document();
    static const ResourceTable table { {}, {}, {}, {},
        { { "VIEWER.HLP",
            { { 0x4000, "Using it", document.c_str() }, { 0x4002, "The format", document.c_str() } } } },
        {} };
    return table;
}

// sendEvent delivers straight to the target before returning, so a test can check the result on
// its next line without running the event loop.
void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
}

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hosts = &Hosts();
        SetHost(hosts->qt);
        ResetUser();
        SetResourceTable(&Resources());
        // A size saved by an earlier test would otherwise decide how the help window opens;
        // removing a file that isn't there is no error.
        std::filesystem::remove(ProfilePath(DesktopStateFile));
        WNDCLASS c;
        c.lpfnWndProc = DefWindowProc;
        c.lpszClassName = "HelpTestMain";
        RegisterClass(&c);
        main = CreateWindow("HelpTestMain", "Viewer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, HWND(), HMENU(),
            HINSTANCE(), nullptr);
        ShowWindow(main, SW_SHOWNORMAL);
        QPixmap picture(16, 16);
        picture.fill(Qt::red);
        // Kept as a member because copies of a QIcon share its cacheKey, which is how the test
        // recognises the icon on the help window.
        icon = QIcon(picture);
        hosts->qt->FrameOf(main)->setWindowIcon(icon);
        hosts->qt->ProcessEvents(20);
    }
    void TearDown() override
    {
        // Help is quit while its owner window still exists and the table is still set. After
        // SizeKeptForNextTime this is the second quit.
        WinHelp(main, "VIEWER.HLP", HELP_QUIT, 0);
        DestroyWindow(main);
        hosts->qt->ProcessEvents(1);
        SetResourceTable(nullptr);
        SetHost(nullptr);
        ResetUser();
    }

    TestHosts* hosts = nullptr;
    HWND main;
    QIcon icon;
};

TEST_F(HelpWindowTest, TitleIconLinksAndKeys)
{
    WinHelp(main, "VIEWER.HLP", HELP_CONTEXT, 0x4000);
    QtHelpWindow* help = hosts->qt->HelpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle().toStdString(), "Viewer Help \u2013 Using it");
    EXPECT_EQ(help->windowIcon().cacheKey(), icon.cacheKey());
    QTextBrowser* text = help->Browser();
    EXPECT_LT(text->verticalScrollBar()->value(), 50);

    // Tab reaches the link, Enter follows it to its topic; Alt+Left comes back.
    Key(text, Qt::Key_Tab);
    // QTextBrowser selects a link's text when Tab moves to it, so a selection shows that Enter has
    // a link to follow.
    EXPECT_TRUE(text->textCursor().hasSelection()) << "the link has the keyboard";
    Key(text, Qt::Key_Return);
    EXPECT_EQ(help->CurrentContext(), 0x4002u);
    EXPECT_EQ(help->windowTitle().toStdString(), "Viewer Help \u2013 The format");
    EXPECT_GT(text->verticalScrollBar()->value(), 0);
    Key(text, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(help->CurrentContext(), 0x4000u);
    EXPECT_LT(text->verticalScrollBar()->value(), 50);
    EXPECT_EQ(help->windowTitle().toStdString(), "Viewer Help \u2013 Using it");

    Key(text, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible()) << "Esc";
    // The browser pointer taken before Esc is used again below, so closing must hide the window
    // and not delete it.
    WinHelp(main, "VIEWER.HLP", HELP_CONTEXT, 0x4002);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle().toStdString(), "Viewer Help \u2013 The format");
    Key(text, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(help->isVisible()) << "Ctrl+W";
}

// The size a person gave the window is the one it opens with next time (a new window, as in a
// new run).
TEST_F(HelpWindowTest, SizeKeptForNextTime)
{
    WinHelp(main, "VIEWER.HLP", HELP_CONTEXT, 0x4000);
    QtHelpWindow* help = hosts->qt->HelpWindow();
    ASSERT_NE(help, nullptr);
    QSize first = help->size();
    // The odd offset from whatever size came first makes a saved size distinct from the default
    // one.
    help->resize(first + QSize(37, 23));
    hosts->qt->ProcessEvents(20);
    WinHelp(main, "VIEWER.HLP", HELP_QUIT, 0);
    EXPECT_EQ(LoadDesktopSize("Help"), first + QSize(37, 23));
    // Made directly, without WinHelp, so its size can only come from its own construction.
    QtHelpWindow next;
    EXPECT_EQ(next.size(), first + QSize(37, 23));
}

} // namespace
