// A control object: a child window of a dialog, bound to the template's control with its id.
//
// Built before its window exists. A control of a class of the program's own (GetClassName) is
// bound from its window's first message, so the WM_SIZE of its creation reaches it before the
// dialog's SetupWindow and before the first paint; built-in controls are bound by the dialog's
// SetupWindow.
#pragma once

#include "platform/owl/TWindow.h"

class TControl : public TWindow {
public:
    TControl(TWindow* parent, int id);

    int GetId() const { return Attr.Id; }
};

// True for the class names of the built-in controls, which the window layer provides.
bool FindDialogClassBuiltIn(const char* className);
