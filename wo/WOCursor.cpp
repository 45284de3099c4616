/*
 * Loads a cursor, swaps it in as the current one and restores the one it displaced before
 * destroying its own handle.
 */
#include "wo/WOCursor.h"

#include "platform/win/User.h"
#include "wo/WOAlert.h"

WOCursor::~WOCursor()
{
    putBack();
    destroy();
}

void WOCursor::destroy()
{
    if (cursor && !DestroyCursor(cursor))
        WOAlert(WOText::CursorDelete, WOText::DeleteTitle, MB_ICONINFORMATION);
    cursor = HCURSOR();
}

UINT WOCursor::load(HINSTANCE instance, ResourceId name)
{
    putBack();
    destroy();
    cursor = LoadCursor(instance, name);
    return cursor ? 0 : 1;
}

void WOCursor::show()
{
    if (!cursor)
        return;
    HCURSOR replaced = SetCursor(cursor);
    // On a second show() SetCursor may return this object's own cursor, which must not overwrite
    // the remembered one.
    if (!shown) {
        previous = replaced;
        shown = true;
    }
}

void WOCursor::putBack()
{
    if (!shown)
        return;
    (void)SetCursor(previous);
    previous = HCURSOR();
    shown = false;
}
