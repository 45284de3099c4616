// The program as the desktop knows it: its desktop entry's name (the Wayland app id, so that the
// compositor finds the entry and its icon), its X11 window class "orbitrax" (the entry's
// StartupWMClass), its version and its icon in every size.
#pragma once

// Before the host is made: the names, and a display that cannot be opened reported in one line
// with status 1 instead of the library's abort.
void PrepareDesktop(const char* desktopId, const char* version);

// Once the host is made: the icon from the installed theme, else the one built into the program.
void ShowDesktopIdentity(const char* desktopId);
