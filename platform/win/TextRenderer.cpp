/*
 * Keeps the pointer to the installed text renderer, null until one is set.
 */
#include "platform/win/TextRenderer.h"

namespace {

TextRenderer* installed = nullptr;

} // namespace

TextRenderer::~TextRenderer() = default;

void SetTextRenderer(TextRenderer* renderer) { installed = renderer; }

TextRenderer* GetTextRenderer() { return installed; }
