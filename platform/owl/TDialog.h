// A dialog object on a dialog template from the resources.
//
// Execute builds the dialog from its template (placed in dialog units, relative to the parent's
// client area), registers the classes of its custom child controls first, and runs it modally;
// it returns the code the dialog was closed with, -1 when it could not be made. SetupWindow
// (from WM_INITDIALOG) binds the child objects to the template's controls by id. OK (IDOK, also
// Enter) closes with 1 when CanClose agrees; Cancel (IDCANCEL, also Esc and the close box) closes
// with 2. Default processing is the window layer's default dialog behaviour.
#pragma once

#include "platform/owl/TWindow.h"

class TDialog : public TWindow {
public:
    TDialog(TWindow* parent, ResourceId resource);

    virtual int Execute();
    void SetupWindow() override;
    // Ends the modal run with the code.
    virtual void CloseWindow(int code);
    void CloseWindow() override;
    virtual void Ok(TMessage& message);
    virtual void Cancel(TMessage& message);

    void DefWndProc(TMessage& message) override;
    const TResponseTable& GetResponseTable() const override;

private:
    bool byNumber = false;
    WORD resourceNumber = 0;
    std::string resourceName;
};
