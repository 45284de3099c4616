#include "imaging/TrueColourRasteriser.h"

#include <cstddef>

void TrueColourRasteriser::BuildLevels(const Lighting& lighting)
{
    const Lighting& l = lighting;
    const Lighting& k = levelsLighting;
    if (levelsValid && l.ambient == k.ambient && l.reflect == k.reflect && l.specular == k.specular
        && l.highlight == k.highlight)
        return;
    levels.resize(std::size_t { 256 } * SphereShader::Levels);
    for (int intensity = 0; intensity < 256; ++intensity)
        for (int level = 0; level < SphereShader::Levels; ++level)
            levels[static_cast<std::size_t>(intensity) * SphereShader::Levels
                + static_cast<std::size_t>(level)]
                = static_cast<BYTE>(SphereShader::ShadeValue(
                    intensity, level, l.ambient, l.reflect, l.specular, l.highlight));
    levelsLighting = lighting;
    levelsValid = true;
}

bool TrueColourRasteriser::ClearAndDraw(SphereCanvas& canvas, const Lighting& lighting)
{
    std::vector<SceneSphere>& scene = bands.Spheres();
    scene.resize(spheres.size());
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        const TrueColourSphere& s = spheres[i];
        scene[i] = { s.x, s.y, s.depth, s.radius, 0 };
    }
    return ClearAndDraw(canvas, lighting, bands);
}

bool TrueColourRasteriser::ClearAndDraw(SphereCanvas& canvas, const Lighting& lighting, SceneRasteriser& with)
{
    if (with.Spheres().size() != spheres.size())
        return false;
    BuildLevels(lighting);
    colours.resize(spheres.size());
    for (std::size_t i = 0; i < spheres.size(); ++i)
        colours[i] = spheres[i].rgb;
    SceneRasteriser::TrueColours job;
    job.rgb = colours.data();
    job.levels = levels.data();
    // attention, COLORREF: red in the low byte; the picture holds blue, green, red.
    job.background[0] = GetBValue(lighting.background);
    job.background[1] = GetGValue(lighting.background);
    job.background[2] = GetRValue(lighting.background);
    return with.ClearAndDrawTrueColour(canvas, job);
}
