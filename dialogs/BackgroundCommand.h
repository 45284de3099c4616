// The Background command's colour chooser.
//
// ChooseBackground makes 16 black custom colours afresh, fills the chooser record (owner the main
// window, initial colour the current background, flags CC_RGBINIT | CC_PREVENTFULLOPEN |
// CC_ENABLEHOOK, hook CMDLGHOOK through a callback instance that is made before the chooser
// runs and freed after it on every path) and runs ChooseColor. On OK it returns the colour with
// its high byte cleared; anything else returns nothing. The picture is not touched: the caller
// gives the colour to Scene::SetBackground and repaints.
#pragma once

#include "platform/win/Types.h"

#include <optional>

std::optional<COLORREF> ChooseBackground(HWND mainWindow, COLORREF current);
