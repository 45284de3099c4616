// Measure: distances, angles and torsions between atom positions in angstrom.
//
// Angles are in degrees: Angle(a, b, c) is the angle at b, in [0, 180]; Torsion(a, b, c, d) is
// the dihedral angle about b-c in (-180, 180], positive when, looking from b towards c, the bond
// to a turns clockwise to cover the bond to d (the IUPAC sign). Angles go through atan2 of a
// cross and a dot product, which stays exact near 0 and 180 where an arc cosine loses digits.
//
// A value that does not exist is empty rather than NaN: an angle with an arm of zero length, a
// torsion whose first or last three atoms lie on one line, and anything from a position that is
// not finite or whose arithmetic leaves the double range.
#pragma once

#include "selection/AtomTable.h"

#include <optional>

std::optional<double> Distance(const AtomPosition& a, const AtomPosition& b);
std::optional<double> Angle(const AtomPosition& a, const AtomPosition& b, const AtomPosition& c);
std::optional<double> Torsion(
    const AtomPosition& a, const AtomPosition& b, const AtomPosition& c, const AtomPosition& d);
