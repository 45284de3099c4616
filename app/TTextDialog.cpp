// A dialog that asks for one line of text. See TTextDialog.h.
#include "app/TTextDialog.h"

#include "platform/win/User.h"
#include "platform/win/UserDialog.h"

#include <utility>

// Carries one string through the dialog: SetupWindow puts it in the edit field, and Ok reads it
// back and closes only once the check accepts it.
TTextDialog::TTextDialog(
    TWindow* parent, ResourceId resource, int edit, std::string initial, Check textCheck, const char* title)
    : TDialog(parent, resource)
    , editId(edit)
    , text(std::move(initial))
    , check(std::move(textCheck))
    , errorTitle(title)
{
}

void TTextDialog::SetupWindow()
{
    TDialog::SetupWindow();
    SetDlgItemText(HWindow, editId, text.c_str());
}

void TTextDialog::Ok(TMessage& message)
{
    text = GetWindowTextString(GetDlgItem(HWindow, editId));
    std::string error;
    // An empty check takes any text; a refusal returns before TDialog::Ok, so the dialog stays
    // open.
    if (check && !check(text, error)) {
        MessageBox(HWindow, error.c_str(), errorTitle, MB_ICONEXCLAMATION);
        return;
    }
    TDialog::Ok(message);
}
