// A dialog object. See TDialog.h for the contract.
#include "platform/owl/TDialog.h"

#include "platform/owl/TApplication.h"
#include "platform/owl/TControl.h"
#include "platform/win/UserDialog.h"

// The name is copied, so the caller's string need not outlive this call; byNumber later decides
// whether number or name finds the template.
TDialog::TDialog(TWindow* parent, ResourceId resource)
    : TWindow(parent, nullptr)
    , byNumber(resource.IsNumber())
    , resourceNumber(resource.number)
    , resourceName(resource.name ? resource.name : "")
{
    Attr.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
}

int TDialog::Execute()
{
    const DialogTemplate* dialogTemplate
        = FindDialogTemplate(byNumber ? ResourceId(resourceNumber) : ResourceId(resourceName.c_str()));
    if (!dialogTemplate)
        return -1;
    // Custom classes must exist before the template's controls are created from them. A failed
    // registration returns -1 before any window is made.
    for (TWindow* child : Children())
        if (!FindDialogClassBuiltIn(child->GetClassName()) && !child->Register())
            return -1;
    TApplication* application = GetApplicationObject();
    HWND owner = GetParentObject() ? GetParentObject()->HWindow : HWND();
    // The object is cast to TWindow* before void*, so that a cast back to TWindow* yields the
    // right address.
    int code = DialogBoxIndirectParam(application ? application->hInstance : HINSTANCE(), dialogTemplate,
        owner, LibraryWindowProc, 0, static_cast<void*>(static_cast<TWindow*>(this)));
    // The modal run is over, so the handle is cleared; CloseWindow then does nothing.
    HWindow = HWND();
    return code;
}

void TDialog::SetupWindow()
{
    TWindow::SetupWindow();
    for (TWindow* child : Children()) {
        // Children that already have a live window were bound earlier and must not be set up a
        // second time.
        if (child->HWindow && IsWindow(child->HWindow))
            continue;
        HWND control = GetDlgItem(HWindow, child->Attr.Id);
        if (!control)
            continue;
        // The handle is stored before the child's SetupWindow runs, so that code there can use it.
        child->HWindow = control;
        if (!GetWindowObject(control))
            SetWindowObject(control, static_cast<void*>(child));
        child->SetupWindow();
    }
}

void TDialog::CloseWindow(int code)
{
    if (HWindow)
        EndDialog(HWindow, code);
}

void TDialog::CloseWindow() { CloseWindow(IDCANCEL); }

void TDialog::Ok(TMessage&)
{
    // Only this path asks CanClose; Cancel closes unconditionally.
    if (CanClose())
        CloseWindow(IDOK);
}

void TDialog::Cancel(TMessage&) { CloseWindow(IDCANCEL); }

void TDialog::DefWndProc(TMessage& message)
{
    message.Result = DefDlgProc(message.Receiver, message.Message, message.WParam, message.LParam);
}

const TResponseTable& TDialog::GetResponseTable() const
{
    // Built once, on the first call. Commands and messages are matched separately, so IDOK cannot
    // collide with a message of the same number.
    static const TResponseTable table(&TWindow::GetResponseTable(),
        {
            OnCommand<&TDialog::Ok>(IDOK),
            OnCommand<&TDialog::Cancel>(IDCANCEL),
            // The dialog's own close box goes through DefDlgProc to IDCANCEL.
            OnMessage<&TDialog::DefWndProc>(WM_CLOSE),
        });
    return table;
}
