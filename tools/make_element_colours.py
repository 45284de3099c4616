#!/usr/bin/env python3
"""Writes import/ElementColours.inc: the 24-bit colour of every element and of the dummy atom, from the Blue Obelisk
Data Repository (BODR, the Debian package bodr: /usr/share/bodr/elements.xml, its bo:elementColor
arrays of red, green and blue in 0..1).

Each component becomes floor(v * 255 + 0.5), in double as the test that checks the table computes
it. Entry 0 is the data's dummy atom (Xx); elements the data gives no colour get none (0xFFFFFFFF in the table).

Usage: tools/make_element_colours.py [elements.xml [output path]]
"""
import math
import os
import sys
import xml.etree.ElementTree as ET

CML = "{http://www.xml-cml.org/schema}"
ELEMENTS = 118


def colours(path):
    """Atomic number -> (red, green, blue) in 0..255."""
    found = {}
    for atom in ET.parse(path).getroot().iter(CML + "atom"):
        number = None
        colour = None
        for item in atom:
            ref = item.get("dictRef")
            if ref == "bo:atomicNumber":
                number = int(item.text)
            elif ref == "bo:elementColor":
                colour = tuple(math.floor(float(v) * 255 + 0.5) for v in item.text.split())
        if number is not None and 0 <= number <= ELEMENTS and colour is not None and len(colour) == 3:
            found[number] = colour
    return found


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/bodr/elements.xml"
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "import", "ElementColours.inc")
    table = colours(source)
    lines = [
        "// The element colours of the Blue Obelisk Data Repository (bodr, elements.xml, bo:elementColor),",
        "// written by tools/make_element_colours.py: 0xRRGGBB by atomic number 0..118 (0 the data's dummy",
        "// atom), 0xFFFFFFFF where the data gives none. Do not edit; run the script again.",
    ]
    for z in range(0, ELEMENTS + 1):
        if z in table:
            r, g, b = table[z]
            lines.append("0x%02X%02X%02Xu, // %d" % (r, g, b, z))
        else:
            lines.append("0xFFFFFFFFu, // %d" % z)
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
