// Glyphs for DrawText: one fixed font (DejaVu Sans from fonts-dejavu-core), sized by the device
// pixel ratio, so that text looks the same on every machine with that package.
#pragma once

#include "platform/win/TextRenderer.h"

#include <QFont>

class QtTextRenderer : public TextRenderer {
public:
    QtTextRenderer();

    void Measure(const char* utf8, int length, int* width, int* height) override;
    void Draw(Surface& target, int x, int y, const char* utf8, int length, COLORREF text) override;

    const QFont& Font() const { return font; }

private:
    QFont font;
};
