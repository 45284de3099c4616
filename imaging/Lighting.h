// Lighting: what the shader is lit with — the light direction, the surface and the background.
//
// The viewer's settings hold one (they are read from and written to the settings file); the
// Surface and Background commands change it, and Scene::ApplyLighting gives it to the picture.
// The defaults are the settings' defaults.
#pragma once

#include "platform/win/Types.h"

#include <cstdint>

struct Lighting {
    std::int16_t ambient = 128;
    std::int16_t reflect = 255;
    std::int16_t specular = 0;
    std::int16_t highlight = 16;
    std::int16_t lightX = 1; // towards the right
    std::int16_t lightY = 1; // up
    std::int16_t lightZ = 1; // towards the viewer
    COLORREF background = RGB(0, 0, 0); // red in the low byte
};
