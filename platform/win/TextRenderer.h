// Where DrawText gets its glyphs: the desktop host installs a renderer for its one fixed font.
//
// DrawText paints the opaque background box itself and asks the renderer only to measure the
// text and to draw the glyphs (no background) with their top-left corner at (x, y) on the target.
// Without a renderer, text is measured as 8 x 16 pixel cells per character and no glyphs are
// drawn, which keeps layout testable without a font.
#pragma once

#include "platform/win/Surface.h"
#include "platform/win/Types.h"

struct TextRenderer {
    virtual ~TextRenderer();
    virtual void Measure(const char* utf8, int length, int* width, int* height) = 0;
    virtual void Draw(Surface& target, int x, int y, const char* utf8, int length, COLORREF text) = 0;
};

// The renderer is not owned; pass nullptr to remove it.
void SetTextRenderer(TextRenderer* renderer);
TextRenderer* GetTextRenderer();
