// ViewOptions: the window's switches beyond the classic settings, kept in the settings file in a
// section of their own, so that the classic sections keep exactly their keys and warnings.
//
//   [VIEW]
//   HIDEHYDROGENS=0|1   View|Hide Hydrogens
//   HIDEWATERS=0|1      View|Hide Waters
//
// Read once with the settings and written once after them, as they are. A value other than 0 or
// 1 reads as 0 (off) without a warning: these switches are the program's own, and off is what a
// person who never chose them has.
#pragma once

inline constexpr char ViewOptionsSection[] = "VIEW";

struct ViewOptions {
    bool hideHydrogens = false;
    bool hideWaters = false;
};

ViewOptions LoadViewOptions(const char* file);
// False when the file could not be written (the settings' own errors are not reported either).
bool SaveViewOptions(const ViewOptions& options, const char* file);
