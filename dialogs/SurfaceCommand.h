// The Surface command's work: tip 4, the Atom Surface dialog, and on OK the relit picture.
//
// In this order: the tip about the preview sphere (unless switched off; before the dialog), the
// main window's colour mode copied into settings.colourMode, the dialog run modally. Any result
// but IDOK (Cancel, or -1 when the dialog cannot be made) ends the command with nothing changed.
// On IDOK, also when nothing was changed in the dialog: the main canvas gets the light direction
// and shade tables from the settings, the picture is cleared to settings.solid and rendered, in
// Palette256 the palette is refilled from the colour table, and the whole main window is
// invalidated with erasing.
#pragma once

#include "settings/ViewerSettings.h"

class TWindow;
class Scene;

// Returns the dialog's close code: 1 (IDOK), 2 (IDCANCEL), or -1 when it could not be made.
int RunSurfaceCommand(TWindow& mainWindow, ViewerSettings& settings, Scene& scene);
