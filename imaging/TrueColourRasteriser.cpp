/*
 * Splits each frame's spheres into geometry, which the band rasteriser draws, and a parallel
 * colour array matched by list position, then hands over both with the shaded levels and
 * background.
 */
#include "imaging/TrueColourRasteriser.h"

#include <cstddef>

bool TrueColourRasteriser::ClearAndDraw(SphereCanvas& canvas, const Lighting& lighting)
{
    std::vector<SceneSphere>& scene = bands.Spheres();
    scene.resize(spheres.size());
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        const TrueColourSphere& s = spheres[i];
        // The last field stays 0, since the colour travels separately in `colours`.
        scene[i] = { s.x, s.y, s.depth, s.radius, 0 };
    }
    return ClearAndDraw(canvas, lighting, bands);
}

bool TrueColourRasteriser::ClearAndDraw(SphereCanvas& canvas, const Lighting& lighting, SceneRasteriser& with)
{
    // Colours are looked up by index, so lists of unequal length would mispair them.
    if (with.Spheres().size() != spheres.size())
        return false;
    levels.Build(lighting);
    colours.resize(spheres.size());
    for (std::size_t i = 0; i < spheres.size(); ++i)
        colours[i] = spheres[i].rgb;
    SceneRasteriser::TrueColours job;
    // The job borrows these arrays, so neither may be resized before the draw returns.
    job.rgb = colours.data();
    job.levels = levels.Data();
    // attention, COLORREF: red in the low byte; the picture holds blue, green, red.
    job.background[0] = GetBValue(lighting.background);
    job.background[1] = GetGValue(lighting.background);
    job.background[2] = GetRValue(lighting.background);
    return with.ClearAndDrawTrueColour(canvas, job);
}
