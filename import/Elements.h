// The elements: symbols, the radii a ball model and distance bonding use, and the ball colours.
//
// Atomic numbers run 1..ElementCount; 0 means "no element". The tables are data in Elements.cpp,
// with their references. Radii are in angstrom.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int ElementCount = 118;

// The symbol of atomic number z ("C", "Cl"), or "" outside 1..ElementCount.
std::string_view ElementSymbol(int z);

// The atomic number of a symbol, 0 for none. Exact spelling ("Cl") unless anyCase is set ("CL",
// "cl"). The hydrogen isotopes D and T count as hydrogen.
int FindElement(std::string_view symbol, bool anyCase);

// The van der Waals radius: Bondi (1964) where he gives one, Mantina et al. (2009) for the other
// main-group elements, 2.00 for the rest.
float VanDerWaalsRadius(int z);

// The single-bond covalent radius of Cordero et al. (2008); 1.50 for an element without one.
double CovalentRadius(int z);

// The ball colour index (0..7 as in ColourNames): C and H WHITE, N BLUE, O RED, S YELLOW,
// P MAGENTA, F Cl Br I GREEN, every other element CYAN.
std::int16_t ElementColour(int z);

// The element's 24-bit colour (0xRRGGBB) from the Blue Obelisk Data Repository (bodr,
// elements.xml, bo:elementColor; import/ElementColours.inc, written by
// tools/make_element_colours.py); the data's dummy atom's colour outside 1..ElementCount.
std::uint32_t ElementRgb(int z);
