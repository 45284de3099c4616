// ViewState: everything besides the molecule that decides the picture, as one value that can be
// saved, read back and applied to any molecule at any size (ViewFile.h gives its text form).
//
// The orientation is the camera's rotation matrix exactly (the picture depends on its floats), the
// zoom step the camera's level; the picture size is the client area, the picture being one pixel
// larger each way. Applying a view at another size keeps the orientation and the zoom step, so the
// molecule is seen from the same side at the same share of the picture. A new part of the view
// (a style, a colour scheme, a frame, a selection, labels, measurements) is a field here, a
// command of the view file (ViewFile.h), and a part of Scene::View and Scene::ApplyView.
#pragma once

#include "document/ColourScheme.h"
#include "geometry/Camera.h"
#include "geometry/Matrix4.h"
#include "imaging/ColourMode.h"
#include "imaging/Lighting.h"
#include "model/ModelFit.h"

#include <cstdint>

// How the atoms and bonds are drawn: the ball model; small balls joined by cylinders; cylinders
// with round ends; the bonds as lines alone.
enum class DrawStyle : std::int16_t { Spacefill, BallStick, Sticks, Wireframe };

// The style's word in view files and on the command line, in DrawStyle's order.
inline constexpr const char* DrawStyleWords[] = { "spacefill", "ballstick", "sticks", "wireframe" };
inline const char* DrawStyleWord(DrawStyle style) { return DrawStyleWords[static_cast<int>(style) & 3]; }

struct ViewState {
    static constexpr int LargestSide = 32766; // so that the picture, one pixel larger, fits 16 bits

    Matrix4 orientation = Matrix4::Identity();
    std::int16_t zoomStep = 0; // Camera::MinZoomLevel .. Camera::MaxZoomLevel
    int width = 400; // client area in pixels, 1 .. LargestSide
    int height = 300;
    Lighting lighting; // the surface, the light direction and the background colour
    ColourMode colourMode = ColourMode::Palette256;
    bool lines = false; // the joining lines drawn over the spheres
    DrawStyle style = DrawStyle::Spacefill;
    // The frame shown of a file of several frames, 0-based (the view file says it 1-based). The
    // document holds the frames: whoever applies a view moves the document to it.
    std::int64_t frame = 0;
    ColourScheme colourScheme = ColourScheme::Default; // the atoms' colours in true colour
    // The point the view turns about and looks at, in the file's coordinates, while centred;
    // otherwise the fitted centre (the model's origin). The zoom step keeps its scale either way.
    bool centred = false;
    FilePoint centre;
};
