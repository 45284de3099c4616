// The program's resource table: the menus IDM_MOLECULE and IDM_STOP, the dialog templates 103
// (About) and 15000 (Atom Surface), the icon IDI_MOLECULE, the cursors 201 (arrow with a light
// bulb) and 202 (open hand), and the help file "ORBITRAX.HLP".
//
// RegisterOrbiTraxResources hands the table to the platform's resource lookup, after which
// LoadMenu, LoadIcon, LoadCursor, the dialog templates and WinHelp find them. The application
// calls it once at start, before the main window is made; calling it again is harmless. The table
// lives until the program ends, as the lookup requires.
//
// Help: "ORBITRAX.HLP" is one HTML document (resources/help/orbitrax.html, embedded at build
// time) holding both topics. Each of the two help topics carries the whole document as its text,
// so that the links between the topics work; the help window shows that text and scrolls to the
// anchor named "context-" followed by the context number in four lower-case hexadecimal digits:
// context 0x4000 is <a name="context-4000">, context 0x4002 is <a name="context-4002">.
#pragma once

#include "platform/win/Resource.h"

#include <string>

void RegisterOrbiTraxResources();
const ResourceTable& OrbiTraxResourceTable();

// The help document, zero-terminated.
const char* OrbiTraxHelpDocument();
// The anchor a help context opens at: 0x4002 gives "context-4002".
std::string HelpAnchorName(DWORD context);
