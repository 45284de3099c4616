// The element tables.
//
// Van der Waals radii:
//   [B] A. Bondi, "van der Waals Volumes and Radii", J. Phys. Chem. 68 (1964) 441-451, Table I.
//   [M] M. Mantina, A. C. Chamberlin, R. Valero, C. J. Cramer, D. G. Truhlar, "Consistent van der
//       Waals Radii for the Whole Main Group", J. Phys. Chem. A 113 (2009) 5806-5812, Table 12:
//       only for the main-group elements Bondi leaves out.
//   Every other element gets 2.00 (marked 0 in the table).
// Covalent radii:
//   [C] B. Cordero, V. Gomez, A. E. Platero-Prats, M. Reves, J. Echeverria, E. Cremades,
//       F. Barragan, S. Alvarez, "Covalent radii revisited", Dalton Trans. (2008) 2832-2838,
//       Table 2: carbon sp3 (0.76), Mn, Fe and Co low spin. Elements past Cm have none (0 here):
//       they get 1.50.
#include "import/Elements.h"

#include <array>

namespace {

struct ElementRow {
    const char* symbol;
    float vanDerWaals; // 0: none in [B] or [M]
    double covalent; // 0: none in [C]
};

// Index = atomic number; row 0 is "no element".
constexpr std::array<ElementRow, ElementCount + 1> Rows = { {
    { "", 0, 0 },
    { "H", 1.20f, 0.31 }, // [B]
    { "He", 1.40f, 0.28 }, // [B]
    { "Li", 1.82f, 1.28 }, // [B]
    { "Be", 1.53f, 0.96 }, // [M]
    { "B", 1.92f, 0.84 }, // [M]
    { "C", 1.70f, 0.76 }, // [B]
    { "N", 1.55f, 0.71 }, // [B]
    { "O", 1.52f, 0.66 }, // [B]
    { "F", 1.47f, 0.57 }, // [B]
    { "Ne", 1.54f, 0.58 }, // [B]
    { "Na", 2.27f, 1.66 }, // [B]
    { "Mg", 1.73f, 1.41 }, // [B]
    { "Al", 1.84f, 1.21 }, // [M]
    { "Si", 2.10f, 1.11 }, // [B]
    { "P", 1.80f, 1.07 }, // [B]
    { "S", 1.80f, 1.05 }, // [B]
    { "Cl", 1.75f, 1.02 }, // [B]
    { "Ar", 1.88f, 1.06 }, // [B]
    { "K", 2.75f, 2.03 }, // [B]
    { "Ca", 2.31f, 1.76 }, // [M]
    { "Sc", 0, 1.70 },
    { "Ti", 0, 1.60 },
    { "V", 0, 1.53 },
    { "Cr", 0, 1.39 },
    { "Mn", 0, 1.39 },
    { "Fe", 0, 1.32 },
    { "Co", 0, 1.26 },
    { "Ni", 1.63f, 1.24 }, // [B]
    { "Cu", 1.40f, 1.32 }, // [B]
    { "Zn", 1.39f, 1.22 }, // [B]
    { "Ga", 1.87f, 1.22 }, // [B]
    { "Ge", 2.11f, 1.20 }, // [M]
    { "As", 1.85f, 1.19 }, // [B]
    { "Se", 1.90f, 1.20 }, // [B]
    { "Br", 1.85f, 1.20 }, // [B]
    { "Kr", 2.02f, 1.16 }, // [B]
    { "Rb", 3.03f, 2.20 }, // [M]
    { "Sr", 2.49f, 1.95 }, // [M]
    { "Y", 0, 1.90 },
    { "Zr", 0, 1.75 },
    { "Nb", 0, 1.64 },
    { "Mo", 0, 1.54 },
    { "Tc", 0, 1.47 },
    { "Ru", 0, 1.46 },
    { "Rh", 0, 1.42 },
    { "Pd", 1.63f, 1.39 }, // [B]
    { "Ag", 1.72f, 1.45 }, // [B]
    { "Cd", 1.58f, 1.44 }, // [B]
    { "In", 1.93f, 1.42 }, // [B]
    { "Sn", 2.17f, 1.39 }, // [B]
    { "Sb", 2.06f, 1.39 }, // [M]
    { "Te", 2.06f, 1.38 }, // [B]
    { "I", 1.98f, 1.39 }, // [B]
    { "Xe", 2.16f, 1.40 }, // [B]
    { "Cs", 3.43f, 2.44 }, // [M]
    { "Ba", 2.68f, 2.15 }, // [M]
    { "La", 0, 2.07 },
    { "Ce", 0, 2.04 },
    { "Pr", 0, 2.03 },
    { "Nd", 0, 2.01 },
    { "Pm", 0, 1.99 },
    { "Sm", 0, 1.98 },
    { "Eu", 0, 1.98 },
    { "Gd", 0, 1.96 },
    { "Tb", 0, 1.94 },
    { "Dy", 0, 1.92 },
    { "Ho", 0, 1.92 },
    { "Er", 0, 1.89 },
    { "Tm", 0, 1.90 },
    { "Yb", 0, 1.87 },
    { "Lu", 0, 1.87 },
    { "Hf", 0, 1.75 },
    { "Ta", 0, 1.70 },
    { "W", 0, 1.62 },
    { "Re", 0, 1.51 },
    { "Os", 0, 1.44 },
    { "Ir", 0, 1.41 },
    { "Pt", 1.72f, 1.36 }, // [B]
    { "Au", 1.66f, 1.36 }, // [B]
    { "Hg", 1.55f, 1.32 }, // [B]
    { "Tl", 1.96f, 1.45 }, // [B]
    { "Pb", 2.02f, 1.46 }, // [B]
    { "Bi", 2.07f, 1.48 }, // [M]
    { "Po", 1.97f, 1.40 }, // [M]
    { "At", 2.02f, 1.50 }, // [M]
    { "Rn", 2.20f, 1.50 }, // [M]
    { "Fr", 3.48f, 2.60 }, // [M]
    { "Ra", 2.83f, 2.21 }, // [M]
    { "Ac", 0, 2.15 },
    { "Th", 0, 2.06 },
    { "Pa", 0, 2.00 },
    { "U", 1.86f, 1.96 }, // [B]
    { "Np", 0, 1.90 },
    { "Pu", 0, 1.87 },
    { "Am", 0, 1.80 },
    { "Cm", 0, 1.69 },
    { "Bk", 0, 0 },
    { "Cf", 0, 0 },
    { "Es", 0, 0 },
    { "Fm", 0, 0 },
    { "Md", 0, 0 },
    { "No", 0, 0 },
    { "Lr", 0, 0 },
    { "Rf", 0, 0 },
    { "Db", 0, 0 },
    { "Sg", 0, 0 },
    { "Bh", 0, 0 },
    { "Hs", 0, 0 },
    { "Mt", 0, 0 },
    { "Ds", 0, 0 },
    { "Rg", 0, 0 },
    { "Cn", 0, 0 },
    { "Nh", 0, 0 },
    { "Fl", 0, 0 },
    { "Mc", 0, 0 },
    { "Lv", 0, 0 },
    { "Ts", 0, 0 },
    { "Og", 0, 0 },
} };

static_assert(Rows.size() == ElementCount + 1, "one row per element and the empty row 0");

constexpr float RestVanDerWaals = 2.00f;
constexpr double RestCovalent = 1.50;

// The colour indices of ColourNames (model/MoleculeModel.h).
constexpr std::int16_t Red = 1, Green = 2, Yellow = 3, Blue = 4, Magenta = 5, Cyan = 6, White = 7;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameSymbol(std::string_view table, std::string_view symbol, bool anyCase)
{
    if (table.size() != symbol.size())
        return false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (anyCase ? Upper(table[i]) != Upper(symbol[i]) : table[i] != symbol[i])
            return false;
    }
    return true;
}

bool InRange(int z) { return z >= 1 && z <= ElementCount; }

} // namespace

std::string_view ElementSymbol(int z) { return InRange(z) ? Rows[static_cast<std::size_t>(z)].symbol : ""; }

int FindElement(std::string_view symbol, bool anyCase)
{
    if (symbol.empty() || symbol.size() > 2)
        return 0;
    if (SameSymbol("D", symbol, anyCase) || SameSymbol("T", symbol, anyCase))
        return 1;
    for (int z = 1; z <= ElementCount; ++z) {
        if (SameSymbol(Rows[static_cast<std::size_t>(z)].symbol, symbol, anyCase))
            return z;
    }
    return 0;
}

float VanDerWaalsRadius(int z)
{
    const float radius = InRange(z) ? Rows[static_cast<std::size_t>(z)].vanDerWaals : 0.0f;
    return radius > 0 ? radius : RestVanDerWaals;
}

double CovalentRadius(int z)
{
    const double radius = InRange(z) ? Rows[static_cast<std::size_t>(z)].covalent : 0.0;
    return radius > 0 ? radius : RestCovalent;
}

std::int16_t ElementColour(int z)
{
    switch (z) {
    case 1: // H
    case 6: // C: black would vanish on the default background
        return White;
    case 7:
        return Blue;
    case 8:
        return Red;
    case 16:
        return Yellow;
    case 15:
        return Magenta;
    case 9: // F
    case 17: // Cl
    case 35: // Br
    case 53: // I
        return Green;
    default:
        return Cyan;
    }
}

namespace {

constexpr std::uint32_t ElementRgbTable[ElementCount + 1] = {
#include "import/ElementColours.inc"
};

} // namespace

std::uint32_t ElementRgb(int z)
{
    const std::uint32_t colour = ElementRgbTable[z >= 0 && z <= ElementCount ? z : 0];
    return colour <= 0xFFFFFFu ? colour : ElementRgbTable[0];
}
