// A top-level window on the desktop. See QtTopLevel.h for the contract.
#include "platform/qt/QtTopLevel.h"

#include "platform/qt/QtClientWindow.h"
#include "platform/win/Host.h"
#include "platform/win/User.h"
#include "platform/win/UserMenu.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

// Items after a separator on the bar stand at its right end (where Help goes), and Alt alone
// selects the bar's first title for the arrow keys.
class MenuBarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* answer) const override
    {
        if (hint == SH_DrawMenuBarSeparator || hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }

    // A selected title is highlighted as an open one is: some styles (Fusion) highlight a title
    // only while its popup is open, so Alt, F10 and the Esc that closes a popup would leave the
    // bar selected without a sign of it. (The bar need not have the focus then: without a window
    // manager nobody gives it back after a dialog.) A title under the pointer is selected too,
    // and lights up as on most desktops.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && (item->state & State_Selected)) {
            QStyleOptionMenuItem selected = *item;
            selected.state |= State_Sunken;
            QProxyStyle::drawControl(element, &selected, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

bool Grayed(int state) { return (state & (MF_GRAYED | MF_DISABLED)) != 0; }

// The menu's tree as numbers: which items are popups, separators or for the right end, and which
// menus the popups are. Two equal shapes take the same actions; texts and states may differ.
void AddShape(std::vector<std::uint32_t>& shape, HMENU menu)
{
    int count = GetMenuItemCount(menu);
    shape.push_back(static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        int state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        shape.push_back(static_cast<std::uint32_t>(state & (MF_POPUP | MF_SEPARATOR | MF_HELP)));
        if (state & MF_POPUP) {
            HMENU popup = GetSubMenu(menu, i);
            shape.push_back(popup.value);
            AddShape(shape, popup);
        }
    }
}

} // namespace

QtTopLevel::QtTopLevel(HWND handle, bool isDialog, QWidget* owner)
    : QWidget(owner, isDialog ? Qt::Dialog : Qt::Window)
    , window(handle)
    , dialog(isDialog)
{
    menuBar = new QMenuBar(this);
    menuBar->setNativeMenuBar(false);
    // Made after the bar, so that it goes after the bar too.
    auto* style = new MenuBarStyle;
    style->setParent(this);
    menuBar->setStyle(style);
    menuBar->hide();
    // A dialog's controls are widgets on its client area, which a window of its own would cover;
    // elsewhere the window of its own is used where its store can be the window layer's image.
    client = new QtSurfaceWidget(handle, true, this, !isDialog && QtClientWindow::PlatformStoreIsOneImage());
}

int QtTopLevel::MenuBarHeight() const { return MenuBarHeight(width()); }

// The titles wrap into rows when the window is narrow, so the height is the one for the width.
int QtTopLevel::MenuBarHeight(int forWidth) const
{
    return menuBar->isHidden() ? 0 : menuBar->heightForWidth(forWidth);
}

void QtTopLevel::SyncMenu()
{
    HMENU menu = GetMenu(window);
    std::vector<std::uint32_t> shape;
    if (menu)
        AddShape(shape, menu);
    if (!(menu == builtFrom) || shape != builtShape) {
        builtFrom = menu;
        builtShape = std::move(shape);
        RebuildMenu();
        return;
    }
    for (const MenuEntry& entry : entries)
        ShowItemState(entry);
}

void QtTopLevel::ShowItemState(const MenuEntry& entry)
{
    int state = GetMenuState(entry.owner, static_cast<UINT>(entry.position), MF_BYPOSITION);
    entry.action->setText(QString::fromUtf8(GetMenuItemText(entry.owner, entry.position)));
    entry.action->setEnabled(!Grayed(state));
    if (!(state & MF_POPUP)) {
        bool checked = (state & MF_CHECKED) != 0;
        entry.action->setCheckable(checked);
        entry.action->setChecked(checked);
    }
}

void QtTopLevel::AddItems(QWidget* target, HMENU menu, bool bar)
{
    int count = GetMenuItemCount(menu);
    bool right = false;
    for (int i = 0; i < count; ++i) {
        int state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            if (!bar)
                qobject_cast<QMenu*>(target)->addSeparator();
            continue;
        }
        if (bar && !right && (state & MF_HELP)) {
            // From the first item for the right end on, the items stand at the right end.
            right = true;
            if (!menuBar->actions().isEmpty())
                menuBar->addSeparator();
        }
        QAction* action = nullptr;
        if (state & MF_POPUP) {
            auto* popup = new QMenu(target);
            action = popup->menuAction();
            AddItems(popup, GetSubMenu(menu, i), false);
        } else {
            action = new QAction(target);
            auto id = static_cast<UINT>(GetMenuItemID(menu, i));
            HWND owner = window;
            QObject::connect(
                action, &QAction::triggered, action, [owner, id] { HostMenuCommand(owner, id); });
            // A key named after the tab with a modifier ("\tCtrl+S") is the item's shortcut; the
            // classic "\t+X" of the view directions only labels the item.
            std::string text = GetMenuItemText(menu, i);
            std::size_t tab = text.find('\t');
            if (tab != std::string::npos && text.find('+', tab) != tab + 1) {
                QKeySequence keys(QString::fromUtf8(text.substr(tab + 1)), QKeySequence::PortableText);
                if (!keys.isEmpty()
                    && (keys[0].keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                    action->setShortcut(keys);
            }
        }
        target->addAction(action);
        entries.push_back(MenuEntry { action, menu, i });
        ShowItemState(entries.back());
    }
}

void QtTopLevel::RebuildMenu()
{
    ++rebuilds;
    // clear() only takes the actions off a bar: the menus and commands made for it stay its
    // children, so they are deleted here.
    for (QAction* old : menuBar->actions()) {
        if (old->parent() == menuBar)
            old->deleteLater();
    }
    for (QMenu* old : menuBar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    menuBar->clear();
    entries.clear();
    if (!builtFrom) {
        menuBar->hide();
        Arrange();
        return;
    }
    AddItems(menuBar, builtFrom, true);
    menuBar->show();
    Arrange();
}

void QtTopLevel::SetClientSize(int width, int height)
{
    resize(ToLogical(width), ToLogical(height) + MenuBarHeight(ToLogical(width)));
    Arrange();
}

void QtTopLevel::Arrange()
{
    int bar = MenuBarHeight();
    if (bar > 0)
        menuBar->setGeometry(0, 0, width(), bar);
    client->setGeometry(0, bar, width(), std::max(height() - bar, 0));
}

void QtTopLevel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void QtTopLevel::closeEvent(QCloseEvent* event)
{
    event->ignore();
    HostCloseRequested(window);
}

void QtTopLevel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only top-level windows hear of their activation, as WM_QUERYNEWPALETTE.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        HostActivated(window);
        return;
    }
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (isMinimized()) {
        wasMinimised = true;
        HostMinimized(window);
    } else if (wasMinimised) {
        wasMinimised = false;
        HostResized(window, client->DeviceRect().width(), client->DeviceRect().height());
    }
}

// The keys a main window takes, with Shift and Ctrl; with Alt they stay the menu bar's, and keys
// that a menu item has as its shortcut never get here.
bool QtTopLevel::MainWindowKey(QKeyEvent* event)
{
    struct Key {
        int qt;
        WPARAM virtualKey;
    };
    static constexpr Key keys[] = {
        { Qt::Key_Left, VK_LEFT },
        { Qt::Key_Right, VK_RIGHT },
        { Qt::Key_Up, VK_UP },
        { Qt::Key_Down, VK_DOWN },
        { Qt::Key_PageUp, VK_PRIOR },
        { Qt::Key_PageDown, VK_NEXT },
        { Qt::Key_Home, VK_HOME },
        { Qt::Key_End, VK_END },
        { Qt::Key_Escape, VK_ESCAPE },
        { Qt::Key_Return, VK_RETURN },
        { Qt::Key_Enter, VK_RETURN },
        // '+' is Shift and '=' on many keyboards: '=' alone zooms in as well.
        { Qt::Key_Plus, VK_ADD },
        { Qt::Key_Equal, VK_ADD },
        { Qt::Key_Minus, VK_SUBTRACT },
        { Qt::Key_F1, VK_F1 },
    };
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    WPARAM held = 0;
    if (modifiers & Qt::ShiftModifier)
        held |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        held |= MK_CONTROL;
    const int key = event->key();
    for (const Key& k : keys) {
        if (k.qt == key) {
            HostKey(window, k.virtualKey, held);
            return true;
        }
    }
    // Letters with Ctrl: their upper-case codes, as the window layer names them.
    if (key >= Qt::Key_A && key <= Qt::Key_Z && (held & MK_CONTROL)) {
        HostKey(window, static_cast<WPARAM>('A' + (key - Qt::Key_A)), held);
        return true;
    }
    return false;
}

void QtTopLevel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier && !menuBar->isHidden()) {
        // F10 selects the bar as Alt alone does: the bar listens for an Alt pressed and let go.
        QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &shortcut);
        QCoreApplication::sendEvent(this, &press);
        QCoreApplication::sendEvent(this, &release);
        return;
    }
    if (dialog && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        HostKey(window, VK_RETURN);
        return;
    }
    if (dialog && event->key() == Qt::Key_Escape) {
        HostKey(window, VK_ESCAPE);
        return;
    }
    if (!dialog && MainWindowKey(event))
        return;
    QWidget::keyPressEvent(event);
}
