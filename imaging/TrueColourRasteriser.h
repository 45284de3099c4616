// TrueColourRasteriser: the true-colour picture, each atom's own 24-bit colour shaded at the shade
// table's 128 levels without the colour table's quantisation, into a 24-bit SphereCanvas.
//
// The spheres go through SceneRasteriser's true-colour bands: the same placement, order, tiles and
// lanes as the 256-colour picture, so pixels, depths and levels are DrawSphere's and the depth rule
// is the scene's (the nearest depth wins, equal depths go to the sphere earlier in the list); only
// the store differs, three bytes per pixel from the sphere's 128 pixels by level. Each band of
// rows is cleared just before it is drawn, and large frames are shared among the processor's cores
// as SceneRasteriser shares them. A channel's 128 values are ShadeValue's under the lighting, made
// once per lighting and intensity.
//
// A frame over the last one of the same picture and background clears only the columns the
// canvas's record says were drawn since it was made or cleared: whatever draws into the picture
// after ClearAndDraw (cylinders) must mark what it draws there (SphereCanvas::BeginDrawing), as in
// the other modes.
#pragma once

#include "imaging/ChannelLevels.h"
#include "imaging/Lighting.h"
#include "imaging/SceneRasteriser.h"
#include "imaging/SphereCanvas.h"

#include <cstdint>
#include <vector>

struct TrueColourSphere {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t depth = 0;
    std::int16_t radius = 0;
    std::uint32_t rgb = 0; // 0xRRGGBB
};

class TrueColourRasteriser {
public:
    // The spheres of the next frame, in list order; cleared by the caller.
    std::vector<TrueColourSphere>& Spheres() { return spheres; }

    // Clears the canvas (24 bits per pixel, the depth buffer of its size) to the lighting's
    // background colour and the depth -32768, then draws Spheres(); the depth buffer holds the
    // picture's depths afterwards. False, nothing drawn, for a canvas that is not such a picture;
    // false also when the picture could not be drawn whole (no thread had a sphere's working
    // memory).
    [[nodiscard]] bool ClearAndDraw(SphereCanvas& canvas, const Lighting& lighting);
    // The same with the bands, threads and working memory of `with`, whose Spheres() are these
    // spheres (the same list, colour aside) and stay as they are: a scene that keeps its spheres
    // for picking keeps one copy of them. False, nothing drawn, where the two lists differ in length.
    [[nodiscard]] bool ClearAndDraw(SphereCanvas& canvas, const Lighting& lighting, SceneRasteriser& with);

    // As SceneRasteriser's: the threads of a frame (0: by its size) and the widest lanes. The
    // picture is the same for every choice.
    void SetThreadCount(int count) { bands.SetThreadCount(count); }
    void SetWidestLanes(SceneRasteriser::LaneSet lanes) { bands.SetWidestLanes(lanes); }

private:
    std::vector<TrueColourSphere> spheres;
    SceneRasteriser bands; // its spheres: these, colour aside
    std::vector<std::uint32_t> colours; // by list position
    ChannelLevels levels;
};
