// ViewOptions: the window's switches beyond the classic settings, kept in the settings file in a
// section of their own, so that the classic sections keep exactly their keys and warnings.
//
//   [VIEW]
//   HIDEHYDROGENS=0|1   View|Hide Hydrogens
//   HIDEWATERS=0|1      View|Hide Waters
//   STYLE=spacefill|ballstick|sticks|wireframe   View|Style
//   TRUECOLOUR=0|1      View|True Colour (on a display of 256 colours or more)
//   COLOUR=default|element|chain|residue|bfactor|rainbow|model   View|Colour; default until one
//                       is chosen: element for a structure file, model for a model file
//
// Read once with the settings and written once after them, as they are; words in any case. A
// value that is not one of a key's own reads as its first (off, spacefill, default) without a
// warning: these switches are the program's own, and that is what a person who never chose them
// has.
#pragma once

#include "document/ColourScheme.h"
#include "document/ViewState.h"

inline constexpr char ViewOptionsSection[] = "VIEW";

struct ViewOptions {
    bool hideHydrogens = false;
    bool hideWaters = false;
    DrawStyle style = DrawStyle::Spacefill;
    bool trueColour = false;
    ColourScheme colourScheme = ColourScheme::Default;
};

ViewOptions LoadViewOptions(const char* file);
// False when the file could not be written (the settings' own errors are not reported either).
bool SaveViewOptions(const ViewOptions& options, const char* file);
