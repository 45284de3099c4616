// The Qt host on the offscreen platform: a real top-level window with its menu bar and surface,
// message boxes, a modal template dialog with scroll bars, the clipboard, timers, the file dialog,
// the colour chooser and help.
#include "HostFixture.h"

#include "platform/owl/TApplication.h"
#include "platform/owl/TDialog.h"
#include "platform/owl/TScrollBar.h"
#include "platform/owl/TStatic.h"
#include "platform/qt/QtClientWindow.h"
#include "platform/qt/QtFileDialog.h"
#include "platform/qt/QtHelpWindow.h"
#include "platform/qt/QtTopLevel.h"
#include "platform/win/Commdlg.h"
#include "platform/win/Faults.h"
#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"
#include "platform/win/User.h"
#include "platform/win/UserClipboard.h"
#include "platform/win/UserDialog.h"
#include "platform/win/UserMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace {

constexpr int IdMenu = 1;
constexpr int IdStopMenu = 2;
constexpr int IdDialog = 300;
constexpr int IdBar = 200;
constexpr int IdValue = 201;
constexpr int IdProbe = 202;

const ResourceTable& Resources()
{
    static const ResourceTable table {
        {
            { MAKEINTRESOURCE(IdMenu),
                { {
                    { "&File", 0, 0,
                        { { "&Open...", 102, 0, {} }, { nullptr, 0, MF_SEPARATOR, {} },
                            { "E&xit", 105, 0, {} } } },
                    { "&View", 0, 0, { { "&Animate", 307, 0, {} }, { "&Draw Lines", 309, 0, {} } } },
                    { "&Help", 0, MF_HELP, { { "&Help", 501, 0, {} } } },
                } } },
            { MAKEINTRESOURCE(IdStopMenu), { { { "&Stop!", 308, 0, {} } } } },
        },
        {
            { MAKEINTRESOURCE(IdDialog),
                { "Scrolls", 10, 10, 120, 60, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, "System",
                    10,
                    {
                        { "SCROLLBAR", "", IdBar, 4, 4, 80, 9, SBS_HORZ },
                        { "STATIC", "0", IdValue, 90, 4, 20, 9, SS_LEFT },
                        { "TProbe", "", IdProbe, 4, 20, 30, 20, 0 },
                        { "BUTTON", "&OK", IDOK, 40, 40, 30, 14, BS_PUSHBUTTON },
                        { "BUTTON", "&Cancel", IDCANCEL, 80, 40, 30, 14, BS_PUSHBUTTON },
                    } } },
        },
        {},
        {},
        { { "TEST.HLP",
            { { 0x4000, "Help", "How to use it." },
                { 0x4002, "File Format", "ATOM lines <b>and</b> LINE lines." } } } },
        {},
    };
    return table;
}

class QtHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hosts = &Hosts();
        SetHost(hosts->scripted);
        hosts->scripted->ClearRecords();
        ResetUser();
        ResetClipboard();
        SetResourceTable(&Resources());
    }
    void TearDown() override
    {
        ResetUser();
        ResetClipboard();
        hosts->qt->ProcessEvents(1);
        SetResourceTable(nullptr);
    }
    void Pump(int milliseconds = 30) { hosts->qt->ProcessEvents(milliseconds); }

    TestHosts* hosts = nullptr;
    TApplication application { "Test", HINSTANCE(1), HINSTANCE(), "", SW_SHOWNORMAL };
};

QAction* FindAction(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* a : actions) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* found = FindAction(a->menu()->actions(), text))
                return found;
    }
    return nullptr;
}

class TBlackWindow : public TWindow {
public:
    TBlackWindow()
        : TWindow(nullptr, "Black")
    {
        AssignMenu(MAKEINTRESOURCE(IdMenu));
    }
    void GetWindowClass(WNDCLASS& windowClass) override
    {
        TWindow::GetWindowClass(windowClass);
        windowClass.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    }
    const char* GetClassName() override { return "TBlackWindow"; }
    void WMSize(TMessage& m) { sizes.emplace_back(m.Lo(), m.Hi()); }
    const TResponseTable& GetResponseTable() const override
    {
        static const TResponseTable table(
            &TWindow::GetResponseTable(), { OnMessage<&TBlackWindow::WMSize>(WM_SIZE) });
        return table;
    }
    std::vector<std::pair<int, int>> sizes;
};

// A TBlackWindow created and shown, its first messages handled; nullptr when it was not created.
TBlackWindow* ShowBlackWindow()
{
    auto* window = new TBlackWindow;
    if (!window->Create()) {
        delete window;
        return nullptr;
    }
    ShowWindow(window->HWindow, SW_SHOWNORMAL);
    Hosts().qt->ProcessEvents(30);
    return window;
}

// The window on the desktop: its client area shows the backing image at once, drawn through
// BeginPaint or GetDC; its menu bar follows the menu model; the close box asks the window.
TEST_F(QtHostTest, TopLevelWindowShowsSurfaceAndMenu)
{
    auto* window = ShowBlackWindow();
    ASSERT_NE(window, nullptr);
    HWND handle = window->HWindow;
    QtTopLevel* frame = hosts->qt->FrameOf(handle);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    ASSERT_FALSE(window->sizes.empty());
    EXPECT_EQ(window->sizes.front(), std::make_pair(640, 480));
    EXPECT_EQ(frame->Client()->size(), QSize(640, 480));

    HDC dc = GetDC(handle);
    RECT spot { 10, 10, 20, 20 };
    FillRect(dc, &spot, HBRUSH(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(handle, dc);
    Pump();
    // The client area is shown by a window of its own, from its store.
    ASSERT_NE(frame->Client()->OwnWindow(), nullptr);
    QPaintDevice* store = frame->Client()->OwnWindow()->Store().paintDevice();
    ASSERT_TRUE(store && store->devType() == QInternal::Image);
    QImage shown = static_cast<QImage*>(store)->copy();
    EXPECT_EQ(shown.pixel(15, 15) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shown.pixel(30, 30) & 0xFFFFFF, 0x000000u); // erased with the class brush

    QMenuBar* bar = frame->MenuBar();
    ASSERT_NE(FindAction(bar->actions(), "&Animate"), nullptr);
    HMENU main = GetMenu(handle);
    EnableMenuItem(main, 307, MF_GRAYED);
    CheckMenuItem(main, 309, MF_CHECKED);
    EXPECT_FALSE(FindAction(bar->actions(), "&Animate")->isEnabled());
    EXPECT_TRUE(FindAction(bar->actions(), "&Draw Lines")->isChecked());

    HMENU stop = LoadMenu(HINSTANCE(1), MAKEINTRESOURCE(IdStopMenu));
    SetMenu(handle, stop);
    EXPECT_EQ(FindAction(bar->actions(), "&Animate"), nullptr);
    QAction* stopAction = FindAction(bar->actions(), "&Stop!");
    ASSERT_NE(stopAction, nullptr);
    SetMenu(handle, main);
    EXPECT_FALSE(FindAction(bar->actions(), "&Animate")->isEnabled());
    DestroyMenu(stop);

    frame->resize(500, frame->height() - 100);
    Pump();
    EXPECT_EQ(window->sizes.back(), std::make_pair(500, 380));

    frame->close();
    Pump();
    EXPECT_FALSE(IsWindow(handle));
    delete window;
}

// Help is a title of the one menu bar, at its right end in every state of the menu; a change of an
// item's state or text updates the existing actions, only another menu builds the bar anew; each
// popup opens under its title; Alt alone and F10 select the bar, and the arrow keys reach Help.
TEST_F(QtHostTest, MenuBarKeepsHelpAtTheRightEndAndChangesInPlace)
{
    auto* window = ShowBlackWindow();
    ASSERT_NE(window, nullptr);
    HWND handle = window->HWindow;
    QtTopLevel* frame = hosts->qt->FrameOf(handle);
    ASSERT_NE(frame, nullptr);
    QMenuBar* bar = frame->MenuBar();
    auto title = [&](const char* text) {
        for (QAction* a : bar->actions())
            if (a->text() == text)
                return a;
        return static_cast<QAction*>(nullptr);
    };
    auto helpAtRightEnd = [&] {
        QAction* help = title("&Help");
        if (!help)
            return ::testing::AssertionFailure() << "no Help title on the bar";
        QRect place = bar->actionGeometry(help);
        QRect file = bar->actionGeometry(title("&File"));
        if (place.isEmpty() || place.right() < bar->width() - 12 || place.left() <= file.right() + 40)
            return ::testing::AssertionFailure() << "Help at " << place.left() << ".." << place.right()
                                                 << " on a bar " << bar->width() << " wide";
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(helpAtRightEnd()) << "at start";
    const int rebuilds = frame->MenuRebuilds();
    QAction* animate = FindAction(bar->actions(), "&Animate");
    QAction* lines = FindAction(bar->actions(), "&Draw Lines");
    ASSERT_NE(animate, nullptr);
    ASSERT_NE(lines, nullptr);

    HMENU main = GetMenu(handle);
    struct Change {
        const char* name;
        std::function<void()> make;
        std::function<bool()> shown;
    };
    const Change changes[] = {
        { "a check mark", [&] { CheckMenuItem(main, 309, MF_CHECKED); }, [&] { return lines->isChecked(); } },
        { "a grayed item", [&] { EnableMenuItem(main, 307, MF_GRAYED); },
            [&] { return !animate->isEnabled(); } },
        { "an item enabled again", [&] { EnableMenuItem(main, 307, MF_ENABLED); },
            [&] { return animate->isEnabled(); } },
        { "a new text", [&] { ModifyMenu(main, 307, MF_BYCOMMAND | MF_CHECKED, 307, "&Spin"); },
            [&] { return animate->text() == "&Spin" && animate->isChecked(); } },
        { "a check mark taken off", [&] { CheckMenuItem(main, 309, MF_UNCHECKED); },
            [&] { return !lines->isChecked() && !lines->isCheckable(); } },
        { "a redraw", [&] { DrawMenuBar(handle); }, [&] { return true; } },
    };
    for (const Change& change : changes) {
        change.make();
        Pump(5);
        EXPECT_TRUE(change.shown()) << change.name;
        EXPECT_EQ(frame->MenuRebuilds(), rebuilds) << change.name << " is shown in place";
        EXPECT_TRUE(helpAtRightEnd()) << "after " << change.name;
    }

    HMENU stop = LoadMenu(HINSTANCE(1), MAKEINTRESOURCE(IdStopMenu));
    SetMenu(handle, stop);
    EXPECT_EQ(frame->MenuRebuilds(), rebuilds + 1) << "another menu is built anew";
    EXPECT_EQ(title("&Help"), nullptr);
    SetMenu(handle, main);
    EXPECT_EQ(frame->MenuRebuilds(), rebuilds + 2);
    EXPECT_TRUE(helpAtRightEnd()) << "after the menu came back";
    EXPECT_EQ(FindAction(bar->actions(), "&Spin")->isEnabled(), true);
    DestroyMenu(stop);

    // Each popup opens under its own title, Help's too.
    for (const char* name : { "&File", "&Help" }) {
        QAction* t = title(name);
        bar->setActiveAction(t);
        Pump(5);
        QMenu* popup = t->menu();
        ASSERT_TRUE(popup && popup->isVisible()) << name;
        QRect place = bar->actionGeometry(t);
        QPoint under = bar->mapToGlobal(place.bottomLeft());
        EXPECT_NEAR(popup->geometry().top(), under.y(), 2) << name;
        EXPECT_GE(popup->geometry().right(), bar->mapToGlobal(place.topLeft()).x()) << name;
        EXPECT_LE(popup->geometry().left(), bar->mapToGlobal(place.topRight()).x()) << name;
        popup->hide();
        Pump(5);
    }

    // F10, then the arrow keys: left from File wraps round to Help, right from Help back to File.
    frame->activateWindow();
    frame->setFocus();
    Pump(5);
    auto key = [&](QWidget* to, int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &release);
        Pump(5);
    };
    key(frame, Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), title("&File")) << "F10 selects the first title";
    key(bar, Qt::Key_Left);
    EXPECT_EQ(bar->activeAction(), title("&Help"));
    key(bar, Qt::Key_Right);
    EXPECT_EQ(bar->activeAction(), title("&File"));
    key(bar, Qt::Key_Escape);

    frame->close();
    Pump();
    delete window;
}

// The scripted host answers and records; the Qt host's box shows the text as plain text, answers
// Cancel to its close box, and keeps delivering paints and ticks while it is open.
// What a main window gets of the keyboard and the wheel: the keys it takes as WM_KEYDOWN with the
// modifiers held, the wheel as WM_MOUSEWHEEL; Alt stays the menu bar's. A text list shows its lines
// and copies them, tab-separated as they are.
class TInputWindow : public TBlackWindow {
public:
    void WMKeyDown(TMessage& m) { keys.emplace_back(m.WParam, KeyModifiers(m.LParam)); }
    void WMMouseWheel(TMessage& m) { wheel.push_back(static_cast<std::int16_t>(m.WParam)); }
    const TResponseTable& GetResponseTable() const override
    {
        static const TResponseTable table(&TBlackWindow::GetResponseTable(),
            { OnMessage<&TInputWindow::WMKeyDown>(WM_KEYDOWN),
                OnMessage<&TInputWindow::WMMouseWheel>(WM_MOUSEWHEEL) });
        return table;
    }
    std::vector<std::pair<WPARAM, WORD>> keys;
    std::vector<int> wheel;
};

TEST_F(QtHostTest, MainWindowKeysWheelAndTextList)
{
    auto* window = new TInputWindow;
    ASSERT_TRUE(window->Create());
    ShowWindow(window->HWindow, SW_SHOWNORMAL);
    Pump();
    QtTopLevel* frame = hosts->qt->FrameOf(window->HWindow);
    ASSERT_NE(frame, nullptr);
    auto press = [&](int code, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        QCoreApplication::sendEvent(frame, &event);
    };
    press(Qt::Key_Left, Qt::NoModifier);
    press(Qt::Key_Plus, Qt::ShiftModifier);
    press(Qt::Key_Minus, Qt::KeypadModifier);
    press(Qt::Key_O, Qt::ControlModifier);
    press(Qt::Key_O, Qt::NoModifier); // a letter alone is no key of the window
    press(Qt::Key_F1, Qt::NoModifier);
    press(Qt::Key_Left, Qt::AltModifier); // the bar's
    Pump(5);
    const std::vector<std::pair<WPARAM, WORD>> expected { { VK_LEFT, 0 }, { VK_ADD, MK_SHIFT },
        { VK_SUBTRACT, 0 }, { WPARAM('O'), MK_CONTROL }, { VK_F1, 0 } };
    EXPECT_EQ(window->keys, expected);

    QWidget* client = frame->Client();
    QWheelEvent turn(QPointF(20, 20), client->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -60),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(client, &turn);
    Pump(5);
    EXPECT_EQ(window->wheel, (std::vector<int> { -60 }));

    hosts->scripted->ShowTextList(window->HWindow, "Picked", { "1\tC\tCA", "2\tN\tN" });
    Pump(5);
    ASSERT_TRUE(hosts->qt->TextListOpen(window->HWindow));
    QWidget* list = hosts->qt->TextList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), "Picked");
    for (QPushButton* button : list->findChildren<QPushButton*>())
        if (button->text() == "&Copy")
            button->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1\tC\tCA\n2\tN\tN");
    hosts->scripted->CloseTextList(window->HWindow);
    Pump(5);
    EXPECT_FALSE(hosts->qt->TextListOpen(window->HWindow));

    frame->close();
    Pump();
    delete window;
}

TEST_F(QtHostTest, MessageBoxes)
{
    hosts->scripted->AnswerMessageBox(IDCANCEL);
    EXPECT_EQ(MessageBox(HWND(), "Could not open <b>x</b>.mol", "OrbiTrax", MB_OKCANCEL | MB_ICONEXCLAMATION),
        IDCANCEL);
    EXPECT_EQ(MessageBox(HWND(), "second", "T", MB_OK), IDOK);
    ASSERT_EQ(hosts->scripted->MessageBoxes().size(), 2u);
    EXPECT_EQ(hosts->scripted->MessageBoxes()[0].text, "Could not open <b>x</b>.mol");
    EXPECT_EQ(hosts->scripted->MessageBoxes()[0].flags, MB_OKCANCEL | MB_ICONEXCLAMATION);

    auto* window = ShowBlackWindow();
    ASSERT_NE(window, nullptr);
    std::size_t sizesBefore = window->sizes.size();
    SetTimer(window->HWindow, 1, 10, nullptr);
    // A size message and a paint are queued; they must arrive while the box waits.
    PostMessage(window->HWindow, WM_SIZE, 0, MAKELPARAM(7, 7));
    InvalidateRect(window->HWindow, nullptr, TRUE);
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    bool delivered = false;
    QTimer::singleShot(200, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                format = box->textFormat();
                text = box->text();
                delivered = window->sizes.size() > sizesBefore && !GetUpdateErase(window->HWindow);
                box->close();
            }
    });
    SetHost(hosts->qt);
    int answer = MessageBox(window->HWindow, "<b>x</b>", "Rich?", MB_OKCANCEL | MB_ICONHAND);
    SetHost(hosts->scripted);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(text, "<b>x</b>");
    EXPECT_TRUE(delivered);
    delete window;
}

// Dialogs and message boxes open centred on the window they belong to, also with no window manager
// to place them; a box is as wide as its longest line, so that its text breaks only at its own
// line breaks.
TEST_F(QtHostTest, DialogsAndBoxesOpenCentredOnTheirWindow)
{
    auto* window = ShowBlackWindow();
    ASSERT_NE(window, nullptr);
    QtTopLevel* frame = hosts->qt->FrameOf(window->HWindow);
    ASSERT_NE(frame, nullptr);
    frame->move(30, 20);
    Pump();
    const QPoint middle = frame->frameGeometry().center();
    auto shownCentre = [&](QWidget* shown) { return shown->frameGeometry().center(); };

    QPoint boxCentre;
    int labelHeight = 0;
    int lineHeight = 0;
    QTimer::singleShot(200, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                boxCentre = shownCentre(box);
                auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                labelHeight = label ? label->height() : 0;
                lineHeight = label ? QFontMetrics(label->font()).lineSpacing() : 0;
                box->close();
            }
    });
    SetHost(hosts->qt);
    MessageBox(window->HWindow,
        "The window is too large. This may cause the animation to be very slow.\nAre you sure you want "
        "to continue?",
        "Animate", MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_GE(labelHeight, 2 * lineHeight);
    EXPECT_LT(labelHeight, 3 * lineHeight) << "two lines, not three: the long one is kept whole";
    EXPECT_LE((boxCentre - middle).manhattanLength(), 4) << "the box is centred on its window";

    QPoint dialogCentre;
    QTimer::singleShot(200, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* shown = dynamic_cast<QtTopLevel*>(w); shown && shown != frame && shown->isVisible()) {
                dialogCentre = shownCentre(shown);
                EndDialog(shown->Window(), IDOK);
            }
    });
    // At (10, 10) dialog units by its template: it opens centred all the same.
    static const DialogTemplate plain { "Plain", 10, 10, 100, 50, WS_POPUP | WS_CAPTION | DS_MODALFRAME,
        "System", 10, { { "BUTTON", "OK", IDOK, 30, 20, 40, 14, BS_PUSHBUTTON } } };
    EXPECT_EQ(DialogBoxIndirectParam(HINSTANCE(1), &plain, window->HWindow, DefDlgProc, 0), IDOK);
    SetHost(hosts->scripted);
    EXPECT_LE((dialogCentre - middle).manhattanLength(), 4) << "the dialog is centred on its window";
    delete window;
}

// A control of the program's own class, to see the order of its first messages.
std::vector<std::string>* probeLog = nullptr;

class TProbe : public TControl {
public:
    TProbe(TWindow* parent, int id)
        : TControl(parent, id)
    {
    }
    const char* GetClassName() override { return "TProbe"; }
    void WMSize(TMessage&) { probeLog->push_back("probe size"); }
    void Paint(HDC, PAINTSTRUCT&) override { probeLog->push_back("probe paint"); }
    const TResponseTable& GetResponseTable() const override
    {
        static const TResponseTable table(
            &TControl::GetResponseTable(), { OnMessage<&TProbe::WMSize>(WM_SIZE) });
        return table;
    }
};

class TScrollDialog : public TDialog {
public:
    TScrollDialog(TWindow* parent, std::vector<std::string>& log)
        : TDialog(parent, MAKEINTRESOURCE(IdDialog))
    {
        probeLog = &log;
        bar = new TScrollBar(this, IdBar);
        value = new TStatic(this, IdValue, 5);
        new TProbe(this, IdProbe);
    }
    void SetupWindow() override
    {
        TDialog::SetupWindow();
        probeLog->push_back("dialog setup");
        bar->SetRange(0, 255);
        bar->SetPosition(300);
    }
    void WMHScroll(TMessage& m)
    {
        TDialog::WMHScroll(m);
        value->SetText(std::to_string(bar->GetPosition()).c_str());
    }
    const TResponseTable& GetResponseTable() const override
    {
        static const TResponseTable table(
            &TDialog::GetResponseTable(), { OnMessage<&TScrollDialog::WMHScroll>(WM_HSCROLL) });
        return table;
    }
    TScrollBar* bar;
    TStatic* value;
};

// A modal dialog from a template: its scroll bar moves by line, page, thumb and ends, always
// clamped, the Qt scroll bar following; its own control gets its size before the dialog's set-up.
TEST_F(QtHostTest, ModalDialogWithScrollBar)
{
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> steps; // position after each notification
    std::vector<int> shown;
    hosts->scripted->DriveDialog([&](HWND dialog) {
        HWND barWindow = GetDlgItem(dialog, IdBar);
        steps.emplace_back(-1, GetScrollPos(barWindow, SB_CTL));
        const std::pair<WPARAM, int> script[] = {
            { SB_LINERIGHT, 0 },
            { SB_PAGERIGHT, 0 },
            { SB_THUMBTRACK, 100 },
            { SB_THUMBPOSITION, 120 },
            { SB_ENDSCROLL, 0 },
            { SB_BOTTOM, 0 },
            { SB_PAGERIGHT, 0 },
            { SB_LINERIGHT, 0 },
            { SB_TOP, 0 },
            { SB_LINELEFT, 0 },
            { SB_PAGELEFT, 0 },
            { SB_THUMBTRACK, 400 },
        };
        for (auto [code, position] : script) {
            ScriptedHost::Scroll(dialog, IdBar, code, position);
            steps.emplace_back(static_cast<int>(code), GetScrollPos(barWindow, SB_CTL));
        }
        hosts->scripted->Pump(30);
        shown.push_back(qobject_cast<QScrollBar*>(hosts->qt->WidgetOf(barWindow))->value());
        EXPECT_EQ(GetWindowTextString(GetDlgItem(dialog, IdValue)), "255");
        ScriptedHost::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(application.ExecDialog(new TScrollDialog(nullptr, log)), IDOK);
    std::vector<std::pair<int, int>> expected { { -1, 255 }, { 1, 255 }, { 3, 255 }, { 5, 100 }, { 4, 120 },
        { 8, 120 }, { 7, 255 }, { 3, 255 }, { 1, 255 }, { 6, 0 }, { 0, 0 }, { 2, 0 }, { 5, 255 } };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(shown, std::vector<int> { 255 });
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "probe size");
    EXPECT_EQ(log[1], "dialog setup");
    EXPECT_EQ(LiveWindows(), 0u);
}

// Every way of closing gives its code; a dialog nobody closes is cancelled; a missing template
// cannot be made.
TEST_F(QtHostTest, DialogCloseCodes)
{
    struct Case {
        const char* name;
        std::function<void(HWND)> close;
        int code;
    };
    const Case cases[] = {
        { "OK button", [](HWND d) { ScriptedHost::PressButton(d, IDOK); }, IDOK },
        { "Cancel button", [](HWND d) { ScriptedHost::PressButton(d, IDCANCEL); }, IDCANCEL },
        { "Enter", [](HWND d) { HostKey(d, VK_RETURN); }, IDOK },
        { "Esc", [](HWND d) { HostKey(d, VK_ESCAPE); }, IDCANCEL },
        { "close box", [](HWND d) { HostCloseRequested(d); }, IDCANCEL },
        { "nobody", [](HWND) {}, IDCANCEL },
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        hosts->scripted->DriveDialog(c.close);
        EXPECT_EQ(application.ExecDialog(new TScrollDialog(nullptr, log)), c.code) << c.name;
    }
    EXPECT_TRUE(hosts->scripted->Dialogs().back().leftOpen);
    EXPECT_EQ(application.ExecDialog(new TDialog(nullptr, MAKEINTRESOURCE(999))), -1);
}

// The clipboard keeps its formats in order and owns them; the desktop gets image/png, then
// image/bmp made of a file header and the DIB block byte for byte.
TEST_F(QtHostTest, ClipboardFormatsAndDesktopImage)
{
    HBITMAP bitmap = CreateSurfaceBitmap(3, 2);
    ASSERT_TRUE(bitmap);
    Surface* pixels = GetBitmapSurfaceForWriting(bitmap);
    pixels->Row(0)[0] = 0xFFFF0000u;
    pixels->Row(1)[2] = 0xFF0000FFu;

    // A 2 x 1 packed DIB, 8 bits, two colours.
    std::vector<BYTE> dib(40 + 2 * 4 + 4, 0);
    BITMAPINFOHEADER header;
    header.biSize = 40;
    header.biWidth = 2;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biClrUsed = 2;
    std::memcpy(dib.data(), &header, sizeof header);
    dib[42] = 255; // entry 0: red (blue, green, red, reserved)
    dib[48] = 1; // first pixel: entry 1
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(dib.size()));
    std::memcpy(GlobalLock(block), dib.data(), dib.size());
    GlobalUnlock(block);
    std::size_t blocks = LiveGlobalBlocks();

    ASSERT_TRUE(OpenClipboard(HWND()));
    EmptyClipboard();
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
    EXPECT_EQ(SetClipboardData(CF_DIB, block), block);
    EXPECT_FALSE(SetClipboardData(CF_PALETTE, HPALETTE()));
    CloseClipboard();
    EXPECT_EQ(ClipboardFormats(), (std::vector<UINT> { CF_BITMAP, CF_DIB }));
    EXPECT_EQ(ClipboardBytes(CF_DIB), dib);

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    QStringList formats = data->formats();
    ASSERT_GE(formats.size(), 2);
    EXPECT_EQ(formats[0], "image/png");
    EXPECT_EQ(formats[1], "image/bmp");
    QImage png = QImage::fromData(data->data("image/png"), "PNG");
    ASSERT_EQ(png.size(), QSize(3, 2));
    EXPECT_EQ(png.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(png.pixel(2, 1) & 0xFFFFFF, 0x0000FFu);
    QByteArray bmp = data->data("image/bmp");
    ASSERT_EQ(bmp.size(), static_cast<qsizetype>(14 + dib.size()));
    EXPECT_EQ(bmp.left(2), "BM");
    EXPECT_EQ(static_cast<BYTE>(bmp[10]), 14 + 40 + 8); // the pixels follow the two-entry table
    EXPECT_EQ(std::memcmp(bmp.constData() + 14, dib.data(), dib.size()), 0);

    // Emptying frees what the clipboard owned.
    OpenClipboard(HWND());
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(LiveGlobalBlocks(), blocks - 1);
    EXPECT_TRUE(ClipboardFormats().empty());
    const QMimeData* emptied = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!emptied || !emptied->hasFormat("image/png"));
}

// A slow timer handler slows the ticks instead of queuing them; a destroyed window gets none.
TEST_F(QtHostTest, TimerTicksDoNotPileUpAndDieWithTheWindow)
{
    static int ticks = 0;
    ticks = 0;
    WNDCLASS c;
    c.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_TIMER) {
            ++ticks;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    };
    c.lpszClassName = "SlowTicks";
    RegisterClass(&c);
    HWND window = CreateWindow(
        "SlowTicks", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, HWND(), HMENU(), HINSTANCE(), nullptr);
    ASSERT_EQ(SetTimer(window, 1, 5, nullptr), 1u);
    auto start = std::chrono::steady_clock::now();
    Pump(400);
    auto elapsed
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
              .count();
    EXPECT_GE(ticks, 2);
    EXPECT_LE(ticks, elapsed / 40 + 1);
    DestroyWindow(window);
    int after = ticks;
    Pump(60);
    EXPECT_EQ(ticks, after);
    EXPECT_EQ(LiveTimers(), 0u);
}

// The open-file call: a path that does not fit gives 0x3003, a cancel gives error 0, a choice
// fills the buffer; the filter is passed in Qt's form.
TEST_F(QtHostTest, OpenFileOutcomes)
{
    char file[256] = "";
    OPENFILENAME record;
    record.lpstrFilter = "OrbiTrax model (*.mol)\0*.MOL\0";
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = sizeof file;
    record.lpstrTitle = "Open OrbiTrax Model";
    record.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;

    hosts->scripted->ChooseFile("/m/" + std::string(252, 'a')); // 255 characters: fits with its zero
    EXPECT_EQ(GetOpenFileName(&record), TRUE);
    EXPECT_EQ(std::strlen(file), 255u);
    EXPECT_EQ(record.nFileOffset, 3);
    hosts->scripted->ChooseFile("/m/" + std::string(253, 'a')); // 256: does not
    EXPECT_EQ(GetOpenFileName(&record), FALSE);
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    hosts->scripted->CancelFileDialog();
    EXPECT_EQ(GetOpenFileName(&record), FALSE);
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    const FileDialogRequest& asked = hosts->scripted->FileDialogs().back();
    EXPECT_EQ(asked.title, "Open OrbiTrax Model");
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(QtNameFilter(asked.filters[0]), "OrbiTrax model (*.mol)");
    EXPECT_EQ(QtNameFilter(FileDialogFilter { "Models", "*.MOL;*.M" }), "Models (*.MOL *.M)");
    EXPECT_EQ(asked.initialDirectory, std::filesystem::current_path().string());
}

std::set<WORD>* hookKinds = nullptr;
UINT CountingHook(HWND, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_CTLCOLOR && hookKinds)
        hookKinds->insert(HIWORD(static_cast<std::uint32_t>(lParam)));
    if (message == WM_CTLCOLOR && HIWORD(static_cast<std::uint32_t>(lParam)) == CTLCOLOR_DLG)
        return static_cast<UINT>(GetStockObject(LTGRAY_BRUSH).value & 0xFFFF);
    return 0;
}

// Qt's own file dialog inside the hook dialog: non-native, existing files, the hook coloured its
// parts, and nothing of it is written to the user's settings.
TEST_F(QtHostTest, RealFileDialogIsHookedAndKeepsNothing)
{
    std::filesystem::path directory = std::filesystem::path(hosts->configDirectory) / "models";
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "a.mol") << "ATOM 1 0 0 0 1 RED\n";
    std::string path = (directory / "a.mol").string();
    std::set<WORD> kinds;
    hookKinds = &kinds;
    bool nonNative = false;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QStringList filters;
    std::string directoryShown;
    QTimer::singleShot(400, [&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                nonNative = d->testOption(QFileDialog::DontUseNativeDialog);
                mode = d->fileMode();
                filters = d->nameFilters();
                directoryShown = d->directory().absolutePath().toStdString();
                // As a person types the name and presses Open.
                if (auto* name = d->findChild<QLineEdit*>("fileNameEdit"))
                    name->setText("a.mol");
                QMetaObject::invokeMethod(d, "accept");
            }
    });
    char file[256] = "";
    OPENFILENAME record;
    record.lpstrFilter = "OrbiTrax model (*.mol)\0*.MOL\0";
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = sizeof file;
    record.lpstrInitialDir = directory.c_str();
    record.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
    record.lpfnHook = MakeProcInstance(&CountingHook, HINSTANCE(1));
    SetHost(hosts->qt);
    BOOL chosen = GetOpenFileName(&record);
    SetHost(hosts->scripted);
    FreeProcInstance(record.lpfnHook);
    hookKinds = nullptr;
    Pump(50);

    EXPECT_EQ(chosen, TRUE);
    EXPECT_EQ(std::string(file), path);
    EXPECT_TRUE(nonNative);
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_EQ(directoryShown, directory.string());
    EXPECT_EQ(filters, QStringList { "OrbiTrax model (*.mol)" });
    for (WORD kind : { CTLCOLOR_EDIT, CTLCOLOR_LISTBOX, CTLCOLOR_DLG, CTLCOLOR_STATIC })
        EXPECT_TRUE(kinds.count(kind)) << "kind " << kind;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(hosts->configDirectory) / "QtProject.conf"));
    EXPECT_EQ(LiveProcInstances(), 0u);
    EXPECT_EQ(LiveWindows(), 0u);
}

// Our own chooser: it starts on the given colour with the sixteen custom colours shown, custom
// definition disabled; a click on a basic colour and OK give that colour; Cancel changes nothing.
TEST_F(QtHostTest, ColourChooser)
{
    COLORREF custom[16] = {};
    CHOOSECOLOR record;
    record.rgbResult = RGB(255, 0, 0);
    record.lpCustColors = custom;
    record.Flags = CC_RGBINIT | CC_PREVENTFULLOPEN | CC_ENABLEHOOK;
    record.lpfnHook = &CountingHook;
    std::set<WORD> kinds;
    hookKinds = &kinds;
    hosts->scripted->UseRealColourChooser(true);
    bool defineDisabled = false;
    hosts->scripted->DriveDialog([&](HWND dialog) {
        hosts->scripted->Pump(50);
        defineDisabled = !IsWindowEnabled(GetDlgItem(dialog, 719));
        HWND basic = GetDlgItem(dialog, 720);
        RECT cells {};
        GetClientRect(basic, &cells);
        // The second cell of the first row.
        HostMouse(basic, WM_LBUTTONDOWN, cells.right / 8 + cells.right / 16, cells.bottom / 12, MK_LBUTTON);
        HostDispatchAll();
        ScriptedHost::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(ChooseColor(&record), TRUE);
    EXPECT_EQ(record.rgbResult, BasicColours()[1]);
    EXPECT_TRUE(defineDisabled);
    EXPECT_TRUE(kinds.count(CTLCOLOR_DLG));
    EXPECT_TRUE(kinds.count(CTLCOLOR_STATIC));
    hookKinds = nullptr;

    hosts->scripted->DriveDialog([](HWND dialog) { ScriptedHost::PressButton(dialog, IDCANCEL); });
    COLORREF before = record.rgbResult;
    EXPECT_EQ(ChooseColor(&record), FALSE);
    EXPECT_EQ(record.rgbResult, before);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    hosts->scripted->UseRealColourChooser(false);

    ASSERT_EQ(hosts->scripted->ColourChoosers().size(), 2u);
    EXPECT_EQ(hosts->scripted->ColourChoosers()[0].initial, RGB(255, 0, 0));
    EXPECT_EQ(hosts->scripted->ColourChoosers()[0].customColours, std::vector<COLORREF>(16, 0));
}

// The chooser by keys alone: the basic colours take the focus first, the arrow keys move the mark
// (not past the grid's edges), Space chooses, Tab goes on to the custom colours and then to OK.
TEST_F(QtHostTest, ColourChooserByKeys)
{
    COLORREF custom[16] = {};
    CHOOSECOLOR record;
    record.rgbResult = RGB(255, 0, 0); // row 2, column 1 of the basic colours
    record.lpCustColors = custom;
    record.Flags = CC_RGBINIT | CC_PREVENTFULLOPEN;
    hosts->scripted->UseRealColourChooser(true);
    QWidget* firstFocus = nullptr;
    QWidget* basicWidget = nullptr;
    QWidget* okWidget = nullptr;
    QWidget* afterTabs = nullptr;
    hosts->scripted->DriveDialog([&](HWND dialog) {
        hosts->scripted->Pump(50);
        basicWidget = hosts->qt->WidgetOf(GetDlgItem(dialog, 720));
        okWidget = hosts->qt->WidgetOf(GetDlgItem(dialog, IDOK));
        hosts->qt->FrameOf(dialog)->activateWindow();
        hosts->scripted->Pump(20);
        firstFocus = QApplication::focusWidget();
        basicWidget->setFocus();
        auto key = [&](int code) {
            QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : basicWidget;
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
            QCoreApplication::sendEvent(to, &press);
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
            QCoreApplication::sendEvent(to, &release);
            HostDispatchAll();
        };
        for (int code : { Qt::Key_Left, Qt::Key_Down, Qt::Key_Right, Qt::Key_Space })
            key(code);
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        afterTabs = QApplication::focusWidget();
        key(Qt::Key_Space);
        hosts->scripted->Pump(20);
        if (!DialogEnded(dialog, nullptr))
            ScriptedHost::PressButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(ChooseColor(&record), TRUE) << "Space on OK";
    EXPECT_EQ(record.rgbResult, BasicColours()[17]) << "one row down, one column right";
    EXPECT_EQ(firstFocus, basicWidget) << "the basic colours take the focus first";
    EXPECT_EQ(afterTabs, okWidget) << "Tab: the custom colours, then OK";
    hosts->scripted->UseRealColourChooser(false);
}

// Help opens the help window at the topic's document and closes on HELP_QUIT; the calls are recorded.
TEST_F(QtHostTest, HelpWindow)
{
    ClearHelpCalls();
    WinHelp(HWND(), "TEST.HLP", HELP_CONTEXT, 0x4002);
    QtHelpWindow* help = hosts->qt->HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->CurrentContext(), 0x4002u);
    // The topic's own document is shown as HTML: the markup is rendered, not printed.
    EXPECT_TRUE(help->Browser()->toPlainText().contains("ATOM lines and LINE lines."))
        << help->Browser()->toPlainText().toStdString();
    WinHelp(HWND(), "ORBITRAX.HLP", HELP_QUIT, 0);
    EXPECT_FALSE(help->isVisible());
    ASSERT_EQ(HelpCalls().size(), 2u);
    EXPECT_EQ(HelpCalls()[1].command, HELP_QUIT);
}

} // namespace
