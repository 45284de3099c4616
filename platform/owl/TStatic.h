// A static-text control object with a text capacity.
//
// The capacity (TextLen, the terminator included) is what GetText reads at most; SetText shows
// the whole text it is given, never cut.
#pragma once

#include "platform/owl/TControl.h"

class TStatic : public TControl {
public:
    TStatic(TWindow* parent, int id, int textLength);

    const char* GetClassName() override { return "STATIC"; }

    void SetText(const char* text);
    // Copies at most size - 1 characters; returns how many.
    int GetText(char* buffer, int size) const;

    int TextLen;
};
