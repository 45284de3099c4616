// A static-text control object. See TStatic.h for the contract.
#include "platform/owl/TStatic.h"

TStatic::TStatic(TWindow* parent, int id, int textLength)
    : TControl(parent, id)
    , TextLen(textLength)
{
}

void TStatic::SetText(const char* text)
{
    if (HWindow)
        SetWindowText(HWindow, text);
}

int TStatic::GetText(char* buffer, int size) const
{
    return HWindow ? GetWindowText(HWindow, buffer, size) : 0;
}
