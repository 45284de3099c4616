// A top-level window on the desktop. See QtTopLevel.h for the contract.
#include "platform/qt/QtTopLevel.h"

#include "platform/win/Host.h"
#include "platform/win/User.h"
#include "platform/win/UserMenu.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace {

QAction* AddCommand(QWidget* menu, HWND window, HMENU owner, int position)
{
    int state = GetMenuState(owner, static_cast<UINT>(position), MF_BYPOSITION);
    auto id = static_cast<UINT>(GetMenuItemID(owner, position));
    auto* action = new QAction(QString::fromLatin1(GetMenuItemText(owner, position).c_str()), menu);
    action->setEnabled((state & (MF_GRAYED | MF_DISABLED)) == 0);
    if (state & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    QObject::connect(action, &QAction::triggered, action, [window, id] { HostMenuCommand(window, id); });
    menu->addAction(action);
    return action;
}

void FillPopup(QMenu* menu, HWND window, HMENU popup)
{
    int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        int state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            menu->addSeparator();
        } else if (state & MF_POPUP) {
            QMenu* sub = menu->addMenu(QString::fromLatin1(GetMenuItemText(popup, i).c_str()));
            sub->menuAction()->setEnabled((state & (MF_GRAYED | MF_DISABLED)) == 0);
            FillPopup(sub, window, GetSubMenu(popup, i));
        } else {
            AddCommand(menu, window, popup, i);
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
    helpBar = new QMenuBar(menuBar);
    helpBar->setNativeMenuBar(false);
    menuBar->setCornerWidget(helpBar, Qt::TopRightCorner);
    menuBar->hide();
    client = new QtSurfaceWidget(handle, true, this);
}

int QtTopLevel::MenuBarHeight() const { return menuBar->isHidden() ? 0 : menuBar->sizeHint().height(); }

void QtTopLevel::RebuildMenu()
{
    // clear() only takes the actions off a bar: the menus addMenu made and the commands made for the
    // bar itself stay its children, and every rebuild (each check mark, each grayed item) would add
    // a whole menu tree to the window.
    for (QMenuBar* bar : { menuBar, helpBar }) {
        for (QAction* old : bar->actions()) {
            if (old->parent() == bar)
                old->deleteLater();
        }
        for (QMenu* old : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            old->deleteLater();
        bar->clear();
    }
    HMENU menu = GetMenu(window);
    if (!menu) {
        menuBar->hide();
        Arrange();
        return;
    }
    bool right = false;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        int state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR)
            continue;
        // From the first item marked for the right end on, the items go to the right.
        right = right || (state & MF_HELP) != 0;
        QMenuBar* bar = right ? helpBar : menuBar;
        if (state & MF_POPUP) {
            QMenu* popup = bar->addMenu(QString::fromLatin1(GetMenuItemText(menu, i).c_str()));
            popup->menuAction()->setEnabled((state & (MF_GRAYED | MF_DISABLED)) == 0);
            FillPopup(popup, window, GetSubMenu(menu, i));
        } else {
            AddCommand(bar, window, menu, i);
        }
    }
    helpBar->setVisible(!helpBar->actions().isEmpty());
    menuBar->show();
    Arrange();
}

void QtTopLevel::SetClientSize(int width, int height)
{
    resize(ToLogical(width), ToLogical(height) + MenuBarHeight());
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
        HostResized(window, ToDevice(client->width()), ToDevice(client->height()));
    }
}

void QtTopLevel::keyPressEvent(QKeyEvent* event)
{
    if (dialog && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        HostKey(window, VK_RETURN);
        return;
    }
    if (dialog && event->key() == Qt::Key_Escape) {
        HostKey(window, VK_ESCAPE);
        return;
    }
    QWidget::keyPressEvent(event);
}
