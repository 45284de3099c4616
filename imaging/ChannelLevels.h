// ChannelLevels: ShadeValue of every channel intensity 0 .. 255 at every shade level under one
// lighting, by intensity (256 rows of 128), made again only when the lighting's surface changes.
// The true-colour spheres and cylinders look their pixels up in it.
#pragma once

#include "imaging/Lighting.h"
#include "imaging/SphereShader.h"

#include <cstddef>
#include <vector>

class ChannelLevels {
public:
    void Build(const Lighting& lighting)
    {
        const Lighting& l = lighting;
        const Lighting& k = built;
        if (valid && l.ambient == k.ambient && l.reflect == k.reflect && l.specular == k.specular
            && l.highlight == k.highlight)
            return;
        levels.resize(std::size_t { 256 } * SphereShader::Levels);
        for (int intensity = 0; intensity < 256; ++intensity)
            for (int level = 0; level < SphereShader::Levels; ++level)
                levels[static_cast<std::size_t>(intensity) * SphereShader::Levels
                    + static_cast<std::size_t>(level)]
                    = static_cast<BYTE>(SphereShader::ShadeValue(
                        intensity, level, l.ambient, l.reflect, l.specular, l.highlight));
        built = lighting;
        valid = true;
    }
    // The 128 values of one intensity; Build first.
    const BYTE* Row(unsigned intensity) const
    {
        return levels.data() + static_cast<std::size_t>(intensity & 0xFF) * SphereShader::Levels;
    }
    const BYTE* Data() const { return levels.data(); }

private:
    std::vector<BYTE> levels;
    Lighting built;
    bool valid = false;
};
