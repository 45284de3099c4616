#include "wo/WOAlert.h"

#include "platform/win/User.h"

void WOAlert(const char* text, const char* title, UINT icon)
{
    // Nothing can be done about the answer of an OK box.
    (void)MessageBox(HWND(), text, title, static_cast<UINT>(MB_OK | icon));
}
