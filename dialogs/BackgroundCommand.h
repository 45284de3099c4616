// The Background command's work: the colour chooser, then the new background in the picture.
//
// ChooseBackground makes 16 black custom colours afresh, fills the chooser record (owner the main
// window, initial colour the current background, flags CC_RGBINIT | CC_PREVENTFULLOPEN |
// CC_ENABLEHOOK, hook CMDLGHOOK through a callback instance that is made before the chooser
// runs and freed after it on every path) and runs ChooseColor. Anything but OK changes nothing.
//
// On OK the colour (its high byte cleared) becomes settings.background, the main canvas's shade
// tables are rebuilt with it, and then by colour mode:
//   Palette256  solid = 0; UpdatePalette recolours colour-table entry 0 in the bitmap and the
//               palette. Nothing is rendered: the background pixels already hold index 0.
//   Dither      solid = SolidColourIndex(background); the picture is cleared to it and rendered.
// Last the whole main window is invalidated with erasing.
#pragma once

#include "platform/win/Types.h"
#include "settings/ViewerSettings.h"

class Scene;

// True when a colour was chosen and applied.
bool ChooseBackground(HWND mainWindow, ViewerSettings& settings, Scene& scene);
