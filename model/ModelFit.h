// The ball-model fit: every model, from our own model file or from a structure, is scaled into the
// sphere of radius 1.8 about the origin (for every atom |position| + radius <= 1.8, with equality
// for the one reaching furthest), and ModelFit records how, so that the file's coordinates and the
// model's convert both ways.
//
// model = (file - centre) * scale. The centre is the file's origin for a model file and the mean
// of the atoms for a structure (BallModel.h); the positions are rounded to float on the way, so
// ModelToFile of a model position gives the file's coordinates to float precision, while the two
// conversions undo each other in double.
//
// Scaling never hands on a non-finite value. With E the largest extent |position| + radius:
// - E > 0: positions are multiplied by float(1.8 / E) and radii become radius / E * 1.8; where
//   1.8 / E or E is beyond the float range (E below about 5e-39, or numbers near FLT_MAX) the
//   scaling is done in double, p / E * 1.8, and rounded to float;
// - E <= 0 (only atoms with |position| + radius <= 0, such as one atom at the origin of radius 0):
//   positions and radii are scaled by 1.8 / (the largest |position|) when that is above 0, and are
//   otherwise left as read. No sphere is drawn for such atoms (their radii stay <= 0).
// Every stored value saturates to the float range. The scale is never 0 or infinite.
#pragma once

#include "geometry/Vector3.h"

class MoleculeModel;

struct FilePoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct ModelFit {
    FilePoint centre; // in the file's units (angstrom for a structure)
    double scale = 1.0; // model units per file unit
    // The extent the positions were divided by in double (the rare case above); 0 when they were
    // multiplied by the float scale. Kept so that FitPosition repeats the fit's roundings.
    double reach = 0.0;

    FilePoint ModelToFile(FilePoint model) const
    {
        return { model.x / scale + centre.x, model.y / scale + centre.y, model.z / scale + centre.z };
    }
    FilePoint ModelToFile(Vector3 model) const
    {
        return ModelToFile(FilePoint {
            static_cast<double>(model.x), static_cast<double>(model.y), static_cast<double>(model.z) });
    }
    FilePoint FileToModel(FilePoint file) const
    {
        return { (file.x - centre.x) * scale, (file.y - centre.y) * scale, (file.z - centre.z) * scale };
    }
};

// Scales the atoms of places 0 .. placeCount - 1 into the sphere of radius 1.8 about the origin
// (the rules above) and records the fit in model.fit, with centre as what the caller has already
// subtracted from the positions.
void NormaliseModel(MoleculeModel& model, FilePoint centre = {});

// A file point placed as the fit placed the atoms it was made from: float(file - centre), then
// scaled with the same roundings, so that the same coordinates give the same model position
// bit for bit. Later frames of a trajectory go through the fit of the first this way.
Vector3 FitPosition(const ModelFit& fit, const FilePoint& file);

// The length of v: the square root of x^2 + y^2 + z^2 taken in double, rounded to float
// (saturating to FLT_MAX for the longest vectors).
float VectorLength(Vector3 v);
