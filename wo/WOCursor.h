// WOCursor: owns one loaded cursor and puts back the cursor it replaced while shown.
//
// show() makes it the current cursor and remembers the one it replaced, once: showing it again
// keeps the first remembered cursor. putBack() restores that cursor, which may be 0 (no cursor
// set: the windows' class cursors). The destructor puts back, then destroys the cursor handle
// ("Cursor failed to delete!", title "WOBrush", when that fails).
#pragma once

#include "platform/win/Resource.h"
#include "platform/win/Types.h"

class WOCursor {
public:
    WOCursor() = default;
    ~WOCursor();
    WOCursor(const WOCursor&) = delete;
    WOCursor& operator=(const WOCursor&) = delete;

    // Puts back, gives up the cursor held, and loads the named one. 0 on success, 1 on failure.
    [[nodiscard]] UINT load(HINSTANCE instance, ResourceId name);
    // Makes the cursor current (nothing without a cursor).
    void show();
    // Makes the remembered cursor current again, if one is remembered, and forgets it.
    void putBack();

    HCURSOR handle() const { return cursor; }
    bool isShown() const { return shown; }

private:
    void destroy();

    HCURSOR cursor;
    HCURSOR previous;
    // previous may be 0 and still need restoring, so being shown is kept apart.
    bool shown = false;
};
