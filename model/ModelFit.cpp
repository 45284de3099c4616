#include "model/ModelFit.h"

#include "geometry/Numeric.h"
#include "model/MoleculeModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double ModelReach = 1.8; // the radius of the sphere every model is scaled into

double SumOfSquares(Vector3 v)
{
    const double x = static_cast<double>(v.x);
    const double y = static_cast<double>(v.y);
    const double z = static_cast<double>(v.z);
    return x * x + y * y + z * z;
}

// |position| + radius with the length rounded to float and the sum rounded to float, so that a model
// scales to the same floats, and so the same picture, on every build. Where a float would overflow
// (numbers near FLT_MAX) the value is kept in double instead.
double AtomExtent(Vector3 position, float radius)
{
    double length = std::sqrt(SumOfSquares(position));
    if (FitsFloat(length))
        length = static_cast<double>(static_cast<float>(length));
    const double extent = length + static_cast<double>(radius);
    return FitsFloat(extent) ? static_cast<double>(static_cast<float>(extent)) : extent;
}

// p / reach * 1.8 and radius / reach * 1.8, in double, rounded once. Returns the scale applied.
double ScaleInDouble(MoleculeModel& model, double reach)
{
    model.fit.reach = reach;
    for (int i = 0; i < model.placeCount; ++i) {
        if (!model.HasAtom(i))
            continue;
        const Vector3 p = model.positions[i];
        model.positions[i] = { ToFiniteFloat(static_cast<double>(p.x) / reach * ModelReach),
            ToFiniteFloat(static_cast<double>(p.y) / reach * ModelReach),
            ToFiniteFloat(static_cast<double>(p.z) / reach * ModelReach) };
        model.radii[i] = ToFiniteFloat(static_cast<double>(model.radii[i]) / reach * ModelReach);
    }
    return ModelReach / reach;
}

// Returns the scale applied to the positions.
double Normalise(MoleculeModel& model, double largestExtent)
{
    if (largestExtent > 0) {
        const double scale = ModelReach / largestExtent;
        if (!FitsFloat(largestExtent) || !FitsFloat(scale))
            return ScaleInDouble(model, largestExtent);
        // The position scale is a float and the radius is divided by E: these roundings fix the
        // picture's pixels, so they stay as they are.
        const float positionScale = static_cast<float>(scale);
        for (int i = 0; i < model.placeCount; ++i) {
            if (!model.HasAtom(i))
                continue;
            model.positions[i] = model.positions[i] * positionScale;
            model.radii[i] = ToFiniteFloat(static_cast<double>(model.radii[i]) / largestExtent * ModelReach);
        }
        return static_cast<double>(positionScale);
    }
    // E <= 0: 1.8 / E is undefined. Scale by the largest distance from the origin instead, so that
    // the lines stay within the bound; with every atom at the origin there is nothing to scale.
    double farthest = 0;
    for (int i = 0; i < model.placeCount; ++i) {
        if (model.HasAtom(i))
            farthest = std::max(farthest, std::sqrt(SumOfSquares(model.positions[i])));
    }
    return farthest > 0 ? ScaleInDouble(model, farthest) : 1.0;
}

} // namespace

void NormaliseModel(MoleculeModel& model, FilePoint centre)
{
    double largestExtent = 0;
    for (std::int32_t i = 0; i < model.placeCount; ++i) {
        if (model.HasAtom(i))
            largestExtent = std::max(largestExtent, AtomExtent(model.positions[i], model.radii[i]));
    }
    model.fit.centre = centre;
    model.fit.reach = 0.0;
    model.fit.scale = Normalise(model, largestExtent);
}

Vector3 FitPosition(const ModelFit& fit, const FilePoint& file)
{
    const Vector3 offset { static_cast<float>(file.x - fit.centre.x),
        static_cast<float>(file.y - fit.centre.y), static_cast<float>(file.z - fit.centre.z) };
    if (fit.reach > 0)
        return { ToFiniteFloat(static_cast<double>(offset.x) / fit.reach * ModelReach),
            ToFiniteFloat(static_cast<double>(offset.y) / fit.reach * ModelReach),
            ToFiniteFloat(static_cast<double>(offset.z) / fit.reach * ModelReach) };
    return offset * static_cast<float>(fit.scale);
}

float VectorLength(Vector3 v) { return ToFiniteFloat(std::sqrt(SumOfSquares(v))); }
