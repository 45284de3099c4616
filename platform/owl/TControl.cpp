// A control object. See TControl.h for the contract.
#include "platform/owl/TControl.h"

#include <strings.h>

TControl::TControl(TWindow* parent, int id)
    : TWindow(parent, nullptr)
{
    // TDialog::SetupWindow looks up the template's control by this id.
    Attr.Id = id;
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
}

bool FindDialogClassBuiltIn(const char* className)
{
    // Case is ignored, so "Button" matches; a null name matches nothing.
    for (const char* builtIn : { "BUTTON", "STATIC", "SCROLLBAR", "EDIT", "LISTBOX" })
        if (className && strcasecmp(className, builtIn) == 0)
            return true;
    return false;
}
