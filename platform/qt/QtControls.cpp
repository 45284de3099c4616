// Dialog controls as Qt widgets, and the colours the dialog answers for them. See QtHost.h.
#include "platform/qt/QtHost.h"

#include "platform/qt/QtHostInternal.h"
#include "platform/qt/QtPictures.h"
#include "platform/qt/QtSurfaceWidget.h"
#include "platform/qt/QtTopLevel.h"
#include "platform/win/Gdi.h"
#include "platform/win/User.h"
#include "platform/win/UserDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

using namespace qt_host_internal;

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

QRect LogicalRect(const RECT& r)
{
    return QRect(ToLogical(r.left), ToLogical(r.top), ToLogical(Width(r)), ToLogical(Height(r)));
}

// The rectangle of a child in its parent's client coordinates, in device pixels.
RECT ChildRect(HWND window)
{
    // Both corners are taken in screen coordinates and the parent's client origin is subtracted: a
    // left edge at 130 with the origin at 100 gives 30.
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
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A mark is skipped and the character after it copied unseen, so "&Save && Exit" becomes
        // "Save & Exit". A lone '&' at the very end is kept. Going byte by byte is right for
        // UTF-8, where '&' never occurs inside a longer character.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        result += text[i];
    }
    return QString::fromUtf8(result);
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

} // namespace

// Chooses the widget by window class and records it in the view with the colour kind that
// ApplyControlColours asks for later. Position, enabled state and scroll range are left to
// UpdateControl. Each connection has the widget as its context, so it ends with the widget.
void QtHost::CreateControl(HWND window, View& view, QWidget* parent)
{
    auto style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
    QString text = WithoutMnemonics(GetWindowTextString(window));
    if (ClassIs(window, "BUTTON")) {
        // The button gets the raw text, marks included, because QPushButton reads '&' as a
        // mnemonic itself.
        auto* button = new QPushButton(QString::fromUtf8(GetWindowTextString(window)), parent);
        // In a QDialog, push buttons are otherwise auto-default, and Enter would press one.
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button, [window] { HostButtonClicked(window); });
        view.widget = button;
        view.colourKind = CTLCOLOR_BTN;
    } else if (ClassIs(window, "STATIC")) {
        auto* label = new QLabel(parent);
        // QLabel would otherwise guess the format and could render text that looks like HTML as
        // rich text.
        label->setTextFormat(Qt::PlainText);
        // The low four bits of the style hold the kind of static. For SS_ICON the window text is
        // the icon's resource name, not something to show.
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
            // The codes named for left and right have the same values as those for up and down, so
            // one switch serves both orientations.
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
            // Qt emits actionTriggered after moving the slider position but before taking it as
            // the value, so a position set here is the one that counts. If the model is at 20 and
            // the program ignores a step to 21, the bar returns to 20. HostScroll may have
            // destroyed the window, hence the check.
            if (IsWindow(window))
                bar->setSliderPosition(GetScrollPos(window, SB_CTL));
        });
        QObject::connect(bar, &QScrollBar::sliderReleased, bar, [window, bar] {
            // The final position goes out before SB_ENDSCROLL, which closes the scroll and carries
            // no position.
            HostScroll(window, SB_THUMBPOSITION, bar->sliderPosition());
            HostScroll(window, SB_ENDSCROLL, 0);
        });
        view.widget = bar;
        view.colourKind = CTLCOLOR_SCROLLBAR;
    } else if (ClassIs(window, "EDIT")) {
        auto* edit = new QLineEdit(text, parent);
        // textEdited reports typing only, not setText, so the text UpdateControl puts in does not
        // come back here as a change.
        QObject::connect(edit, &QLineEdit::textEdited, edit,
            [window](const QString& value) { SetWindowText(window, value.toUtf8().constData()); });
        view.widget = edit;
        view.colourKind = CTLCOLOR_EDIT;
    } else {
        // Any other window class gets a list widget.
        view.widget = new QListWidget(parent);
        view.colourKind = CTLCOLOR_LISTBOX;
    }
}

void QtHost::UpdateControl(HWND window, View& view)
{
    QWidget* widget = view.widget.data();
    // An adopted widget is placed by its Qt layout; its geometry flows the other way, in
    // UpdateAdopted.
    if (!widget || view.adopted)
        return;
    widget->setGeometry(LogicalRect(ChildRect(window)));
    widget->setEnabled(IsWindowEnabled(window) != FALSE);
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(QString::fromUtf8(GetWindowTextString(window)));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A label with a picture is an SS_ICON static: setting its text would replace the icon
        // with the resource name.
        if (label->pixmap().isNull())
            label->setText(WithoutMnemonics(GetWindowTextString(window)));
    } else if (auto* bar = qobject_cast<QScrollBar*>(widget)) {
        int low = 0;
        int high = 0;
        GetScrollRange(window, SB_CTL, &low, &high);
        QSignalBlocker block(bar);
        // A program may give its range reversed, such as 100 to 0. Qt would shrink that to a
        // single value, so the ends are put in order.
        bar->setRange(std::min(low, high), std::max(low, high));
        // While the user holds the thumb, the model's position must not pull it away.
        if (!bar->isSliderDown())
            bar->setValue(GetScrollPos(window, SB_CTL));
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QString text = QString::fromUtf8(GetWindowTextString(window));
        // setText moves the text cursor to the end, so equal text is left alone; otherwise typing
        // in the middle of a line would be disturbed.
        if (edit->text() != text)
            edit->setText(text);
    }
}

// ---- Colours ----

void QtHost::ApplyControlColours(HWND dialog)
{
    // Brings the windows of adopted widgets in line with their layout before the program is asked
    // about colours.
    UpdateAdopted(dialog);
    // Kept and put back at the end, so that a call made while another dialog is marked leaves that
    // mark as it was.
    HWND previous = painting;
    painting = dialog;
    for (HWND child : GetChildWindows(dialog)) {
        View* v = Find(child);
        if (!v || !v->widget || v->colourKind < 0)
            continue;
        ControlColours colours = HostControlColours(child, static_cast<WORD>(v->colourKind));
        // Asking for the colours can run program code that destroys or creates windows, so the
        // view found earlier may no longer be valid.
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
            // A child widget does not paint its palette's window colour unless told to fill its
            // background.
            widget->setAutoFillBackground(true);
            v->brushApplied = true;
            v->brush = colours.brush;
        }
        if (colours.textBackgroundSet
            && (!v->textBackgroundApplied || v->textBackground != colours.textBackground)
            && v->colourKind == CTLCOLOR_LISTBOX) {
            QPalette palette = widget->palette();
            // Item views draw their background in the Base colour, not in Window.
            palette.setColor(QPalette::Base, ToQColor(colours.textBackground));
            widget->setPalette(palette);
            v->textBackgroundApplied = true;
            v->textBackground = colours.textBackground;
        }
    }
    painting = previous;
}

// Gives an existing Qt widget a child window of the dialog, with a class and id of its own.
// Returns a null handle when the dialog has no surface or there is no widget.
HWND QtHost::Adopt(HWND dialog, QWidget* widget, const char* className, int id)
{
    QtSurfaceWidget* surface = SurfaceOf(dialog);
    if (!surface || !widget)
        return {};
    QPoint at = widget->mapTo(surface, QPoint(0, 0));
    // Names the widget for the duration of CreateWindow only; cleared right after, so no later
    // window is paired with it.
    adopting = widget;
    HWND child = CreateWindow(className, "", WS_CHILD | WS_VISIBLE, ToDevice(at.x()), ToDevice(at.y()),
        ToDevice(widget->width()), ToDevice(widget->height()), dialog,
        HMENU(static_cast<std::uint32_t>(id & 0xFFFF)), HINSTANCE(), nullptr);
    adopting = nullptr;
    if (View* v = Find(child)) {
        // The same kinds as in CreateControl, but here an unknown class counts as a button, not as
        // a list.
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
        // The right and bottom edges are converted as edges, not as sizes, so neighbours that
        // touch still touch in device pixels. At 1.5 device pixels to a logical one, a widget at 5
        // of width 5 ends at 15; converting 5 twice and adding would give 14 or 16.
        RECT wanted { ToDevice(at.x()), ToDevice(at.y()), ToDevice(at.x() + widget->width()),
            ToDevice(at.y() + widget->height()) };
        // This runs on every colour pass, so a window already in place is not moved again.
        if (now.left != wanted.left || now.top != wanted.top || now.right != wanted.right
            || now.bottom != wanted.bottom)
            MoveWindow(child, wanted.left, wanted.top, Width(wanted), Height(wanted), FALSE);
        ShowWindow(child, widget->isVisible() ? SW_SHOW : SW_HIDE);
    }
}
