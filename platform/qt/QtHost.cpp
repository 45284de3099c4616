// The Qt 6 Widgets host. See QtHost.h for the contract.
//
// Sections: set-up · views of windows · controls and their colours · loops and timers · cursor ·
// modal services · help and clipboard.
#include "platform/qt/QtHost.h"

#include "platform/qt/QtFileDialog.h"
#include "platform/qt/QtHelpWindow.h"
#include "platform/qt/QtPictures.h"
#include "platform/qt/QtSurfaceWidget.h"
#include "platform/qt/QtTextRenderer.h"
#include "platform/qt/QtTopLevel.h"
#include "platform/win/Gdi.h"
#include "platform/win/TextRenderer.h"
#include "platform/win/User.h"
#include "platform/win/UserDialog.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <strings.h>

// ---- Set-up ----

namespace {

QEvent::Type DispatchEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

QRect LogicalRect(const RECT& r)
{
    return QRect(ToLogical(r.left), ToLogical(r.top), ToLogical(Width(r)), ToLogical(Height(r)));
}

// The rectangle of a child in its parent's client coordinates, in device pixels.
RECT ChildRect(HWND window)
{
    RECT screen {};
    GetWindowRect(window, &screen);
    POINT origin {};
    ClientToScreen(GetParent(window), &origin);
    return RECT { screen.left - origin.x, screen.top - origin.y, screen.right - origin.x,
        screen.bottom - origin.y };
}

// A control's text without its mnemonic marks ("&&" stays one '&').
QString WithoutMnemonics(const std::string& text)
{
    QString result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        result += QChar::fromLatin1(text[i]);
    }
    return result;
}

bool ClassIs(HWND window, const char* name)
{
    return strcasecmp(GetWindowClassName(window).c_str(), name) == 0;
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

} // namespace

class QtDispatcher : public QObject {
public:
    explicit QtDispatcher(QtHost* owner)
        : host(owner)
    {
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != DispatchEventType())
            return QObject::event(e);
        host->Dispatch();
        return true;
    }

private:
    QtHost* host;
};

QtHost::QtHost(int& argc, char** argv)
{
    if (!QApplication::instance())
        ownApplication = std::make_unique<QApplication>(argc, argv);
    // Qt's own dialogs remember history and places in the user's settings: send them to a
    // directory of our own that goes away with the host, so that nothing persists.
    settingsDirectory = std::make_unique<QTemporaryDir>();
    if (settingsDirectory->isValid()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDirectory->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDirectory->path());
    }
    dispatcher = std::make_unique<QtDispatcher>(this);
    textRenderer = std::make_unique<QtTextRenderer>();
    SetTextRenderer(textRenderer.get());
    QScreen* screen = QGuiApplication::primaryScreen();
    SetDisplayFormat(1, screen ? screen->depth() : 24);
    SetDialogBaseUnits(ToDevice(8), ToDevice(16));
    SetHost(this);
}

QtHost::~QtHost()
{
    if (&GetHost() == this)
        SetHost(nullptr);
    if (GetTextRenderer() == textRenderer.get())
        SetTextRenderer(nullptr);
    timers.clear();
    helpWindow.reset();
    for (auto& [handle, view] : views)
        if (view.frame)
            delete view.frame;
    views.clear();
}

// ---- Views of windows ----

QtHost::View* QtHost::Find(HWND window)
{
    auto it = views.find(window.value);
    return it == views.end() ? nullptr : &it->second;
}

const QtHost::View* QtHost::Find(HWND window) const
{
    auto it = views.find(window.value);
    return it == views.end() ? nullptr : &it->second;
}

QWidget* QtHost::WidgetOf(HWND window) const
{
    const View* v = Find(window);
    return v ? v->widget.data() : nullptr;
}

QtTopLevel* QtHost::FrameOf(HWND window) const
{
    const View* v = Find(window);
    return v ? v->frame : nullptr;
}

QtSurfaceWidget* QtHost::SurfaceOf(HWND window) const
{
    const View* v = Find(window);
    return v ? v->surface : nullptr;
}

void QtHost::WindowCreated(HWND window)
{
    View view;
    bool child = (static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & WS_CHILD) != 0;
    if (adopting) {
        view.widget = adopting;
        view.adopted = true;
        views[window.value] = view;
        return;
    }
    WNDCLASS windowClass;
    GetWindowClass(window, &windowClass);
    if (!child) {
        QtTopLevel* owner = FrameOf(GetParent(window));
        bool dialog = IsDialog(window) != FALSE;
        auto* frame = new QtTopLevel(window, dialog, owner);
        frame->setWindowTitle(QString::fromLatin1(GetWindowTextString(window).c_str()));
        QPixmap icon = PixmapFor(windowClass.hIcon);
        if (!icon.isNull())
            frame->setWindowIcon(QIcon(icon));
        if (windowClass.hCursor)
            frame->Client()->setCursor(CursorFor(windowClass.hCursor));
        frame->RebuildMenu();
        RECT client {};
        GetClientRect(window, &client);
        frame->SetClientSize(client.right, client.bottom);
        if (dialog) {
            frame->setFixedSize(frame->size());
            frame->Client()->beforePaint = [this, window] { ApplyControlColours(window); };
        }
        view.widget = frame;
        view.frame = frame;
        view.surface = frame->Client();
        views[window.value] = view;
        return;
    }
    QtSurfaceWidget* parent = SurfaceOf(GetParent(window));
    if (!parent)
        return;
    if (windowClass.lpfnWndProc && !ClassIs(window, "BUTTON") && !ClassIs(window, "STATIC")
        && !ClassIs(window, "SCROLLBAR") && !ClassIs(window, "EDIT") && !ClassIs(window, "LISTBOX")) {
        auto* surface = new QtSurfaceWidget(window, false, parent);
        if (windowClass.hCursor)
            surface->setCursor(CursorFor(windowClass.hCursor));
        view.widget = surface;
        view.surface = surface;
    } else {
        CreateControl(window, view, parent);
    }
    views[window.value] = view;
    UpdateControl(window, views[window.value]);
}

void QtHost::CreateControl(HWND window, View& view, QWidget* parent)
{
    auto style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
    QString text = WithoutMnemonics(GetWindowTextString(window));
    if (ClassIs(window, "BUTTON")) {
        auto* button = new QPushButton(QString::fromLatin1(GetWindowTextString(window).c_str()), parent);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button, [window] { HostButtonClicked(window); });
        view.widget = button;
        view.colourKind = CTLCOLOR_BTN;
    } else if (ClassIs(window, "STATIC")) {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        if ((style & 0xF) == SS_ICON) {
            label->setPixmap(PixmapFor(LoadIcon(HINSTANCE(1), GetWindowTextString(window).c_str())));
        } else {
            Qt::Alignment align = (style & 0xF) == SS_CENTER ? Qt::AlignHCenter
                : (style & 0xF) == SS_RIGHT                  ? Qt::AlignRight
                                                             : Qt::AlignLeft;
            label->setAlignment(align | Qt::AlignTop);
            label->setText(text);
        }
        view.widget = label;
        view.colourKind = CTLCOLOR_STATIC;
    } else if (ClassIs(window, "SCROLLBAR")) {
        auto* bar = new QScrollBar((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
        bar->setSingleStep(1);
        bar->setPageStep(10);
        // The window layer owns the position: after each action the bar goes back to it, and the
        // program moves it (SetScrollPos). Only a dragged thumb follows the mouse meanwhile.
        QObject::connect(bar, &QScrollBar::actionTriggered, bar, [window, bar](int action) {
            int model = GetScrollPos(window, SB_CTL);
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                HostScroll(window, SB_LINELEFT, model);
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                HostScroll(window, SB_LINERIGHT, model);
                break;
            case QAbstractSlider::SliderPageStepSub:
                HostScroll(window, SB_PAGELEFT, model);
                break;
            case QAbstractSlider::SliderPageStepAdd:
                HostScroll(window, SB_PAGERIGHT, model);
                break;
            case QAbstractSlider::SliderToMinimum:
                HostScroll(window, SB_TOP, model);
                break;
            case QAbstractSlider::SliderToMaximum:
                HostScroll(window, SB_BOTTOM, model);
                break;
            case QAbstractSlider::SliderMove:
                HostScroll(window, SB_THUMBTRACK, bar->sliderPosition());
                return;
            default:
                return;
            }
            if (IsWindow(window))
                bar->setSliderPosition(GetScrollPos(window, SB_CTL));
        });
        QObject::connect(bar, &QScrollBar::sliderReleased, bar, [window, bar] {
            HostScroll(window, SB_THUMBPOSITION, bar->sliderPosition());
            HostScroll(window, SB_ENDSCROLL, 0);
        });
        view.widget = bar;
        view.colourKind = CTLCOLOR_SCROLLBAR;
    } else if (ClassIs(window, "EDIT")) {
        auto* edit = new QLineEdit(text, parent);
        QObject::connect(edit, &QLineEdit::textEdited, edit,
            [window](const QString& value) { SetWindowText(window, value.toLatin1().constData()); });
        view.widget = edit;
        view.colourKind = CTLCOLOR_EDIT;
    } else {
        view.widget = new QListWidget(parent);
        view.colourKind = CTLCOLOR_LISTBOX;
    }
}

void QtHost::UpdateControl(HWND window, View& view)
{
    QWidget* widget = view.widget.data();
    if (!widget || view.adopted)
        return;
    widget->setGeometry(LogicalRect(ChildRect(window)));
    widget->setEnabled(IsWindowEnabled(window) != FALSE);
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(QString::fromLatin1(GetWindowTextString(window).c_str()));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->pixmap().isNull())
            label->setText(WithoutMnemonics(GetWindowTextString(window)));
    } else if (auto* bar = qobject_cast<QScrollBar*>(widget)) {
        int low = 0;
        int high = 0;
        GetScrollRange(window, SB_CTL, &low, &high);
        QSignalBlocker block(bar);
        bar->setRange(std::min(low, high), std::max(low, high));
        if (!bar->isSliderDown())
            bar->setValue(GetScrollPos(window, SB_CTL));
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QString text = QString::fromLatin1(GetWindowTextString(window).c_str());
        if (edit->text() != text)
            edit->setText(text);
    }
}

void QtHost::WindowDestroyed(HWND window)
{
    auto it = views.find(window.value);
    if (it == views.end())
        return;
    View view = it->second;
    views.erase(it);
    if (view.adopted || !view.widget)
        return;
    view.widget->hide();
    view.widget->deleteLater();
}

void QtHost::WindowShown(HWND window, int showCommand)
{
    View* v = Find(window);
    if (!v || !v->widget || v->adopted)
        return;
    if (!v->frame) {
        v->widget->setVisible(showCommand != SW_HIDE);
        return;
    }
    QtTopLevel* frame = v->frame;
    switch (showCommand) {
    case SW_HIDE:
        frame->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        frame->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        frame->showMaximized();
        break;
    default:
        if (IsDialog(window))
            frame->setWindowModality(Qt::ApplicationModal);
        if (frame->isMinimized())
            frame->showNormal();
        else
            frame->show();
        break;
    }
}

void QtHost::WindowChanged(HWND window)
{
    View* v = Find(window);
    if (!v || v->adopted)
        return;
    if (!v->frame) {
        UpdateControl(window, *v);
        return;
    }
    v->frame->setWindowTitle(QString::fromLatin1(GetWindowTextString(window).c_str()));
    RECT client {};
    GetClientRect(window, &client);
    QtSurfaceWidget* surface = v->frame->Client();
    if (!IsIconic(window)
        && (ToDevice(surface->width()) != client.right || ToDevice(surface->height()) != client.bottom)) {
        bool fixed = IsDialog(window) != FALSE;
        if (fixed) {
            v->frame->setMinimumSize(0, 0);
            v->frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        v->frame->SetClientSize(client.right, client.bottom);
        if (fixed)
            v->frame->setFixedSize(v->frame->size());
    }
    // A disabled window loses its input, but its frame stays enabled: Qt disables every child of a
    // disabled widget, and the dialogs a window owns are its Qt children, so disabling the owner's frame
    // for a modal run would gray the very dialog the user must answer.
    bool enabled = IsWindowEnabled(window) != FALSE;
    v->frame->Client()->setEnabled(enabled);
    v->frame->MenuBar()->setEnabled(enabled);
}

void QtHost::SurfaceChanged(HWND window)
{
    if (window == painting)
        return;
    View* v = Find(window);
    if (v && v->surface)
        v->surface->update();
}

void QtHost::MenuChanged(HWND window)
{
    if (QtTopLevel* frame = FrameOf(window))
        frame->RebuildMenu();
}

POINT QtHost::ClientOrigin(HWND topLevel)
{
    QtTopLevel* frame = FrameOf(topLevel);
    if (!frame)
        return Host::ClientOrigin(topLevel);
    QPoint p = frame->Client()->mapToGlobal(QPoint(0, 0));
    return POINT { ToDevice(p.x()), ToDevice(p.y()) };
}

RECT QtHost::FrameRect(HWND topLevel)
{
    QtTopLevel* frame = FrameOf(topLevel);
    if (!frame)
        return Host::FrameRect(topLevel);
    QRect r = frame->frameGeometry();
    return RECT { ToDevice(r.left()), ToDevice(r.top()), ToDevice(r.left() + r.width()),
        ToDevice(r.top() + r.height()) };
}

POINT QtHost::DefaultClientSize() { return POINT { ToDevice(640), ToDevice(480) }; }

// ---- Controls and their colours ----

void QtHost::ApplyControlColours(HWND dialog)
{
    UpdateAdopted(dialog);
    HWND previous = painting;
    painting = dialog;
    for (HWND child : GetChildWindows(dialog)) {
        View* v = Find(child);
        if (!v || !v->widget || v->colourKind < 0)
            continue;
        ControlColours colours = HostControlColours(child, static_cast<WORD>(v->colourKind));
        v = Find(child);
        if (!v || !v->widget)
            continue;
        QWidget* widget = v->widget.data();
        // A brush colours the control's background (statics and the like); a text background
        // goes behind the text of lists. Only changes are applied, so painting stays quiet.
        if (colours.hasBrush && (!v->brushApplied || v->brush != colours.brush)
            && v->colourKind == CTLCOLOR_STATIC) {
            QPalette palette = widget->palette();
            palette.setColor(QPalette::Window, ToQColor(colours.brush));
            widget->setPalette(palette);
            widget->setAutoFillBackground(true);
            v->brushApplied = true;
            v->brush = colours.brush;
        }
        if (colours.textBackgroundSet
            && (!v->textBackgroundApplied || v->textBackground != colours.textBackground)
            && v->colourKind == CTLCOLOR_LISTBOX) {
            QPalette palette = widget->palette();
            palette.setColor(QPalette::Base, ToQColor(colours.textBackground));
            widget->setPalette(palette);
            v->textBackgroundApplied = true;
            v->textBackground = colours.textBackground;
        }
    }
    painting = previous;
}

HWND QtHost::Adopt(HWND dialog, QWidget* widget, const char* className, int id)
{
    QtSurfaceWidget* surface = SurfaceOf(dialog);
    if (!surface || !widget)
        return {};
    QPoint at = widget->mapTo(surface, QPoint(0, 0));
    adopting = widget;
    HWND child = CreateWindow(className, "", WS_CHILD | WS_VISIBLE, ToDevice(at.x()), ToDevice(at.y()),
        ToDevice(widget->width()), ToDevice(widget->height()), dialog,
        HMENU(static_cast<std::uint32_t>(id & 0xFFFF)), HINSTANCE(), nullptr);
    adopting = nullptr;
    if (View* v = Find(child)) {
        v->colourKind = ClassIs(child, "EDIT") ? CTLCOLOR_EDIT
            : ClassIs(child, "LISTBOX")        ? CTLCOLOR_LISTBOX
            : ClassIs(child, "STATIC")         ? CTLCOLOR_STATIC
            : ClassIs(child, "SCROLLBAR")      ? CTLCOLOR_SCROLLBAR
                                               : CTLCOLOR_BTN;
    }
    return child;
}

void QtHost::UpdateAdopted(HWND dialog)
{
    QtSurfaceWidget* surface = SurfaceOf(dialog);
    if (!surface)
        return;
    for (HWND child : GetChildWindows(dialog)) {
        View* v = Find(child);
        if (!v || !v->adopted || !v->widget)
            continue;
        QWidget* widget = v->widget.data();
        QPoint at = widget->mapTo(surface, QPoint(0, 0));
        RECT now = ChildRect(child);
        RECT wanted { ToDevice(at.x()), ToDevice(at.y()), ToDevice(at.x() + widget->width()),
            ToDevice(at.y() + widget->height()) };
        if (now.left != wanted.left || now.top != wanted.top || now.right != wanted.right
            || now.bottom != wanted.bottom)
            MoveWindow(child, wanted.left, wanted.top, Width(wanted), Height(wanted), FALSE);
        ShowWindow(child, widget->isVisible() ? SW_SHOW : SW_HIDE);
    }
}

// ---- Loops and timers ----

void QtHost::RequestDispatch()
{
    if (dispatchPending)
        return;
    dispatchPending = true;
    QCoreApplication::postEvent(dispatcher.get(), new QEvent(DispatchEventType()), Qt::LowEventPriority);
}

void QtHost::Dispatch()
{
    // Cleared first: a message box inside the step runs its own loop, which must see new work.
    dispatchPending = false;
    if (HostDispatchStep())
        RequestDispatch();
}

void QtHost::RunLoop()
{
    if (QuitRequested())
        return;
    QEventLoop loop;
    QEventLoop* outer = mainLoop;
    mainLoop = &loop;
    if (HostHasWork())
        RequestDispatch();
    loop.exec();
    mainLoop = outer;
}

void QtHost::RunModal(HWND dialog)
{
    if (DialogEnded(dialog, nullptr))
        return;
    QEventLoop loop;
    modalLoops.push_back(ModalLoop { dialog, &loop });
    if (HostHasWork())
        RequestDispatch();
    loop.exec();
    modalLoops.pop_back();
}

void QtHost::LoopStateChanged()
{
    for (const ModalLoop& m : modalLoops)
        if (DialogEnded(m.dialog, nullptr))
            m.loop->quit();
    if (QuitRequested() && mainLoop)
        mainLoop->quit();
}

bool QtHost::StartTimer(DWORD key, UINT milliseconds)
{
    auto& timer = timers[key];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [key] { HostTimerElapsed(key); });
    }
    timer->start(static_cast<int>(milliseconds));
    return true;
}

void QtHost::StopTimer(DWORD key) { timers.erase(key); }

void QtHost::ProcessEvents(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (clock.elapsed() < milliseconds);
}

// ---- Cursor ----

void QtHost::CursorChanged(HCURSOR cursor)
{
    // An override cursor takes effect on every window at once, without an event loop turn.
    if (!cursor) {
        if (cursorOverridden)
            QGuiApplication::restoreOverrideCursor();
        cursorOverridden = false;
        return;
    }
    if (cursorOverridden) {
        QGuiApplication::changeOverrideCursor(CursorFor(cursor));
    } else {
        QGuiApplication::setOverrideCursor(CursorFor(cursor));
        cursorOverridden = true;
    }
}

// ---- Modal services ----

int QtHost::MessageBox(HWND owner, const char* text, const char* title, UINT flags)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONEXCLAMATION:
        icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    bool okCancel = (flags & MB_TYPEMASK) == MB_OKCANCEL;
    QMessageBox box(icon, QString::fromLatin1(title), QString::fromLatin1(text),
        okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, FrameOf(owner));
    // Never rich text: the texts carry file names and values from outside.
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(okCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    int answer = box.exec();
    return answer == QMessageBox::Ok ? IDOK : (okCancel ? IDCANCEL : IDOK);
}

FileDialogAnswer QtHost::ChooseOpenFile(const FileDialogRequest& request)
{
    return RunQtFileDialog(*this, request);
}

int QtHost::ChooseColour(CHOOSECOLOR* record) { return RunColourChooser(record); }

// ---- Help and clipboard ----

QtHelpWindow* QtHost::HelpWindow() const { return helpWindow.get(); }

void QtHost::ShowHelp(const char* fileName, const HelpFile* file, DWORD context)
{
    if (!helpWindow)
        helpWindow = std::make_unique<QtHelpWindow>();
    helpWindow->ShowTopic(fileName, file, context);
}

void QtHost::CloseHelp()
{
    if (helpWindow)
        helpWindow->hide();
}

void QtHost::PublishClipboard(const Surface* picture, const std::vector<BYTE>& bmpFile)
{
    if (!picture && bmpFile.empty()) {
        QGuiApplication::clipboard()->clear();
        return;
    }
    auto* data = new QMimeData;
    if (picture && picture->width > 0 && picture->height > 0) {
        QImage image(reinterpret_cast<const uchar*>(picture->pixels.data()), picture->width, picture->height,
            static_cast<qsizetype>(picture->width) * 4, QImage::Format_RGB32);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        data->setData(QStringLiteral("image/png"), png);
    }
    if (!bmpFile.empty())
        data->setData(QStringLiteral("image/bmp"),
            QByteArray(
                reinterpret_cast<const char*>(bmpFile.data()), static_cast<qsizetype>(bmpFile.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}
