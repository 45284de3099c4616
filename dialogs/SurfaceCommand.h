// The Surface command's dialog: tip 4, then the Atom Surface dialog on a copy of the lighting.
//
// In this order: the tip about the preview sphere (unless switched off in fyi; before the
// dialog), the dialog built for the main window's colour mode and run modally on a copy of
// lighting. On IDOK (also when nothing was changed in the dialog) the copy as the dialog left it
// is returned; any other result (Cancel, or -1 when the dialog cannot be made) returns nothing.
// The main picture is not touched: the caller relights it (Scene::Relight) and repaints.
#pragma once

#include "imaging/ColourMode.h"
#include "imaging/Lighting.h"

#include <cstdint>
#include <optional>

class TWindow;

std::optional<Lighting> RunSurfaceCommand(
    TWindow& mainWindow, const Lighting& lighting, ColourMode mode, std::uint16_t& fyi);
