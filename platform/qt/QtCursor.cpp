// The cursor, shown at once on every window. See QtHost.h.
#include "platform/qt/QtHost.h"

#include "platform/qt/QtPictures.h"

#include <QGuiApplication>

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
