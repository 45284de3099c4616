// Selection expressions: a table of expressions and the atoms they select over a small hand-made
// peptide with a water, every error message, and "within" against a search over all pairs.
#include "selection/SelectionExpression.h"
#include "import/Elements.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Handed to Parse as its element lookup. The case "Element cl" depends on it: the symbol arrives
// in the case it was typed, and must still find chlorine.
int AnyCaseElement(std::string_view symbol) { return FindElement(symbol, true); }

// Ten atoms: an alanine of chain A with its hydrogen, two glycine atoms of chain B numbered -2, a
// water of chain B, and a chloride without a chain, placed far beyond any usable coordinate.
struct Peptide {
    // The arrays are parallel: entry i of each describes the same atom, so a change to one has to
    // be made at the same place in the others. Elements are atomic numbers, so "hydrogen" picks
    // the two entries that are 1, atoms 5 and 9.
    std::array<std::uint8_t, 10> element { 7, 6, 6, 8, 1, 7, 6, 8, 1, 17 };
    std::array<std::string_view, 10> name { "N", "CA", "C", "O", "H", "N", "CA", "O", "H1", "CL" };
    std::array<std::string_view, 10> residue { "ALA", "ALA", "ALA", "ALA", "ALA", "GLY", "GLY", "HOH", "HOH",
        "CL" };
    // The negative numbers make the range syntax meet its own minus sign: "-3--1" has to read as
    // -3 to -1, which picks the two atoms numbered -2.
    std::array<std::int32_t, 10> residueNumber { 1, 1, 1, 1, 1, -2, -2, 100, 100, 200 };
    std::array<std::string_view, 10> chain { "A", "A", "A", "A", "A", "B", "B", "B", "B", "" };
    // The jumps keep serials apart from indices: "serial 10-20" picks atoms 6, 7 and 8, where the
    // same range of indices would pick atom 10 alone.
    std::array<std::int64_t, 10> serial { 1, 2, 3, 4, 5, 10, 11, 20, 21, 30 };
    std::array<AtomPosition, 10> position { {
        { 0, 0, 0 },
        { 1.5, 0, 0 },
        { 2.5, 1, 0 },
        { 2.5, 2.2, 0 },
        { -0.9, 0.3, 0 },
        { 10, 0, 0 },
        { 11.5, 0, 0 },
        { 4, 2.2, 0 }, // exactly 1.5 from the alanine's O
        { 4.8, 2.8, 0 }, // exactly 1.0 from the water's O
        { 1e10, 0, 0 },
    } };

    // The columns are views of this object's arrays, so the Peptide has to outlive the table.
    AtomTable Table() const
    {
        // The values are matched to the fields by position. Name, residue and chain have the same
        // type, so swapping two of them would still compile and only show as wrong selections.
        return { element.size(), element, name, residue, residueNumber, chain, serial, position };
    }
};

// The 1-based indices of the selected atoms.
std::vector<int> Selected(const std::string& text, const AtomTable& table)
{
    SelectionExpression expression;
    SelectionError error;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns nothing.
    // After a failed parse the fresh expression selects no atoms, so the caller gets an empty list
    // besides this message.
    EXPECT_TRUE(expression.Parse(text, AnyCaseElement, error)) << text << ": " << error.Message();
    std::vector<std::uint8_t> bytes;
    expression.Evaluate(table, bytes);
    EXPECT_EQ(bytes.size(), table.atomCount);
    std::vector<int> indices;
    // Bounded by the bytes themselves and not by atomCount, so a result of the wrong size is
    // reported above without reading past its end.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        EXPECT_LE(bytes[i], 1);
        // Byte 0 stands for atom 1, the numbering that "index" uses in expressions.
        if (bytes[i])
            indices.push_back(static_cast<int>(i + 1));
    }
    return indices;
}

struct SelectionCase {
    const char* text;
    // In ascending order, since the comparison is of whole vectors and Selected collects the atoms
    // in table order.
    std::vector<int> atoms;
};

TEST(SelectionExpression, SelectsTheAtomsOfEachExpression)
{
    // Several rows are chosen so that a wrong reading changes the result. "within 5 of chain B and
    // water" means (within 5 of chain B) and water, atoms 8 and 9; taken as within 5 of (chain B
    // and water) it would add atom 1, about 4.57 from the water's oxygen. "not within 2 of name
    // CA" includes atom 10: its position takes no part, so "within" is false for it and "not"
    // turns that into true.
    const SelectionCase cases[] = {
        { "all", { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
        { "none", {} },
        { "ALL", { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
        { "hydrogen", { 5, 9 } },
        { "water", { 8, 9 } },
        { "element C,N,O", { 1, 2, 3, 4, 6, 7, 8 } },
        { "Element cl", { 10 } },
        { "name CA,CB", { 2, 7 } },
        { "name ca", {} }, // names as written
        { "name  CA ,  O", { 2, 4, 7, 8 } },
        { "name or", {} }, // the first value is a value even when it reads like a keyword
        { "resname HOH,WAT", { 8, 9 } },
        { "chain A", { 1, 2, 3, 4, 5 } },
        { "chain a", {} },
        { "resid 1", { 1, 2, 3, 4, 5 } },
        { "resid -3--1", { 6, 7 } },
        { "resid 10-20,25", {} },
        { "resid 100-200", { 8, 9, 10 } },
        { "index 1-3,10", { 1, 2, 3, 10 } },
        { "index 9-1000000000000", { 9, 10 } },
        { "index 11", {} },
        { "serial 10-20", { 6, 7, 8 } },
        { "not hydrogen", { 1, 2, 3, 4, 6, 7, 8, 10 } },
        { "not not hydrogen", { 5, 9 } },
        { "chain A and not hydrogen or water", { 1, 2, 3, 4, 8, 9 } }, // and binds tighter than or
        { "water or chain A and not hydrogen", { 1, 2, 3, 4, 8, 9 } },
        { "chain A and (not hydrogen or water)", { 1, 2, 3, 4 } },
        { "not chain A and name CA", { 7 } },
        { "((name CA))", { 2, 7 } },
        { "name N or name O or hydrogen", { 1, 4, 5, 6, 8, 9 } },
        { "name CA and chain B and resid -2", { 7 } },
        { "within 1.5 of index 4", { 3, 4, 8 } }, // exactly 1.5 is within
        { "within 1.49 of index 4", { 3, 4 } },
        { "within 0 of index 2", { 2 } },
        { "within 5 of chain B and water", { 8, 9 } }, // within binds as tightly as not
        { "element O and within 1 of hydrogen", { 8 } },
        { "within 100000000000000000000 of index 10", {} }, // a position beyond use reaches nothing
        { "within 100000000000000000000 of index 1", { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "WITHIN 2 OF (name CA and chain A) AND NOT element C", { 1 } },
        { "not within 2 of name CA", { 4, 5, 8, 9, 10 } },
    };
    const Peptide peptide;
    for (const SelectionCase& c : cases)
        EXPECT_EQ(Selected(c.text, peptide.Table()), c.atoms) << c.text;
}

TEST(SelectionExpression, AnAbsentColumnSelectsNothing)
{
    const Peptide peptide;
    const AtomTable full = peptide.Table();
    // Only the atom count is set below, so each column stays empty while there are still ten atoms
    // to answer for.
    AtomTable bare;
    bare.atomCount = full.atomCount;
    // The last one needs positions: "all" does select sources, but without coordinates nothing can
    // be measured from them.
    const char* tests[] = { "hydrogen", "water", "element C", "name CA", "resname ALA", "chain A", "resid 1",
        "serial 1-100", "within 1000 of all" };
    for (const char* test : tests)
        EXPECT_TRUE(Selected(test, bare).empty()) << test;
    // A column of the wrong length counts as absent too.
    AtomTable shortNames = full;
    // The three names left are N, CA and C, so atom 2 would still match if the rows were read as
    // far as they go. The empty result shows that a column whose length differs from the atom
    // count is dropped as a whole.
    shortNames.atomName = shortNames.atomName.first(3);
    EXPECT_TRUE(Selected("name CA", shortNames).empty());
    // Tests that need no column still work.
    EXPECT_EQ(Selected("index 2-3", bare), (std::vector<int> { 2, 3 }));
    // An absent column makes the test itself false and "not" is applied afterwards, so all ten
    // atoms are selected.
    EXPECT_EQ(Selected("not name CA", bare).size(), 10u);
}

struct ErrorCase {
    const char* text;
    // Counted from 1. When the text ends too early it is one past the last character: "chain" has
    // five, so the column is 6.
    int column;
    // The message without its "column N: " prefix, which Message() puts in front.
    const char* expected;
};

TEST(SelectionExpression, MistakesGiveTheColumnAndWhatWasExpected)
{
    // 300 levels go past the limit of 256, so the 257th parenthesis is the one refused, at column
    // 257.
    const std::string deepParentheses = std::string(300, '(') + "all" + std::string(300, ')');
    std::string deepNots;
    for (int i = 0; i < 300; ++i)
        deepNots += "not ";
    // Each "not " takes four characters, so 256 of them fill columns 1 to 1024 and the refused one
    // starts at 1025. Both strings must be complete before the table below takes their c_str()
    // pointers, which a later change could invalidate.
    deepNots += "all";
    // The column can point inside a value while the message quotes all of it: "resid 10x" gives
    // column 9, the x, and quotes '10x'. In the row with the two-byte letter, x is the eighth
    // character but the ninth byte. A control character is quoted as '?', and a long word is cut
    // to 24 characters and "...".
    const ErrorCase cases[] = {
        { "", 1, "expected a selection such as 'all', 'name CA' or '(', found the end of the expression" },
        { "   ", 4, "expected a selection such as 'all', 'name CA' or '(', found the end of the expression" },
        { "bogus", 1, "expected a selection such as 'all', 'name CA' or '(', found 'bogus'" },
        { "chain", 6, "expected a chain after 'chain', found the end of the expression" },
        { "name CA,", 9, "expected an atom name after ',', found the end of the expression" },
        { "name (CA)", 6, "expected an atom name after 'name', found '('" },
        { "resname ,HOH", 9, "expected a residue name after 'resname', found ','" },
        { "within 5 chain A", 10, "expected 'of' after the distance, found 'chain'" },
        { "within -5 of all", 8, "expected a distance in angstrom after 'within', found '-5'" },
        { "within 1e3 of all", 8, "expected a distance in angstrom after 'within', found '1e3'" },
        { "within inf of all", 8, "expected a distance in angstrom after 'within', found 'inf'" },
        { "within . of all", 8, "expected a distance in angstrom after 'within', found '.'" },
        { "within 5 of", 12,
            "expected a selection such as 'all', 'name CA' or '(', found the end of the expression" },
        { "element Xx", 9, "expected an element symbol, found 'Xx'" },
        { "element C,,N", 11, "expected an element symbol after ',', found ','" },
        { "resid 20-10", 7, "expected a range whose end is not below its start, found '20-10'" },
        { "resid 10-", 9, "expected a residue number or range such as '10' or '10-20', found '10-'" },
        { "resid 10-x", 10, "expected a residue number or range such as '10' or '10-20', found '10-x'" },
        { "resid 10x", 9, "expected a residue number or range such as '10' or '10-20', found '10x'" },
        { "resid A", 7, "expected a residue number or range, found 'A'" },
        { "serial 99999999999999999999", 8,
            "expected a serial number or range, found '99999999999999999999'" },
        { "index 0", 7, "expected an atom index of at least 1, found '0'" },
        { "index -3-4", 7, "expected an atom index of at least 1, found '-3-4'" },
        { "(all", 5, "expected 'and', 'or' or ')', found the end of the expression" },
        { "all)", 4, "expected 'and', 'or' or the end of the expression, found ')'" },
        { "all and", 8,
            "expected a selection such as 'all', 'name CA' or '(', found the end of the expression" },
        { "all or or all", 8, "expected a selection such as 'all', 'name CA' or '(', found 'or'" },
        { "chain A B", 9, "expected 'and', 'or' or the end of the expression, found 'B'" },
        { "name \xC3\x85 x", 8,
            "expected 'and', 'or' or the end of the expression, found 'x'" }, // columns count characters
        { "name CA \x01", 9, "expected 'and', 'or' or the end of the expression, found '?'" },
        { "all abcdefghijklmnopqrstuvwxyz", 5,
            "expected 'and', 'or' or the end of the expression, found 'abcdefghijklmnopqrstuvwx...'" },
        { deepParentheses.c_str(), 257,
            "expected at most 256 levels of parentheses, 'not' and 'within', found '('" },
        { deepNots.c_str(), 1025,
            "expected at most 256 levels of parentheses, 'not' and 'within', found 'not'" },
    };
    for (const ErrorCase& c : cases) {
        // A new expression and error for each case, so that nothing left by the case before can
        // make this one pass.
        SelectionExpression expression;
        SelectionError error;
        EXPECT_FALSE(expression.Parse(c.text, AnyCaseElement, error)) << c.text;
        EXPECT_EQ(error.column, c.column) << c.text;
        EXPECT_EQ(error.expected, c.expected) << c.text;
    }
    SelectionError error { 12, "expected 'of' after the distance, found 'chain'" };
    EXPECT_EQ(error.Message(), "column 12: expected 'of' after the distance, found 'chain'");
}

TEST(SelectionExpression, AFailedParseKeepsTheLastExpression)
{
    const Peptide peptide;
    SelectionExpression expression;
    SelectionError error;
    std::vector<std::uint8_t> selected;
    expression.Evaluate(peptide.Table(), selected);
    EXPECT_EQ(selected, std::vector<std::uint8_t>(10, 0)); // a new expression selects nothing
    ASSERT_TRUE(expression.Parse("hydrogen", AnyCaseElement, error));
    // The text goes wrong only at its end, after a valid "hydrogen" has been read, so Parse may
    // not replace the expression it holds until the whole text is accepted.
    ASSERT_FALSE(expression.Parse("hydrogen and", AnyCaseElement, error));
    expression.Evaluate(peptide.Table(), selected);
    // Bytes 4 and 8 are atoms 5 and 9, the hydrogens.
    EXPECT_EQ(selected, (std::vector<std::uint8_t> { 0, 0, 0, 0, 1, 0, 0, 0, 1, 0 }));
}

TEST(SelectionExpression, LongChainsOfAndAndOrNeedNoDeepRecursion)
{
    // The text becomes "name CA or none and all or none and all ...". As "and" binds tighter, each
    // added pair is "none and all", which is empty, and the result stays that of "name CA". These
    // operators do not count towards the 256 levels, or the parse would fail.
    std::string text = "name CA";
    for (int i = 0; i < 100000; ++i)
        text += i % 2 ? " and all" : " or none";
    const Peptide peptide;
    EXPECT_EQ(Selected(text, peptide.Table()), (std::vector<int> { 2, 7 }));
}

// "within" through the grid gives what a search over all pairs gives, for clustered and spread
// atoms, distances that are exactly a pair's distance, and positions that take no part.
TEST(SelectionExpression, WithinEqualsTheSearchOverAllPairs)
{
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937_64 random(20270102);
    for (int round = 0; round < 60; ++round) {
        // From 1 to 400 atoms, so a table with a single atom can occur too.
        const std::size_t count = 1 + random() % 400;
        // Dense atoms (the grid whose cells reach across themselves), sparse ones, and a few far apart.
        const double spreads[] = { 1.0, 3.0, 40.0, 5000.0 };
        const double spread = spreads[round % 4];
        std::uniform_real_distribution<double> coordinate(-spread, spread);
        std::vector<AtomPosition> positions(count);
        std::vector<std::int32_t> residues(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Some atoms on a coarse lattice, so that exact ties of distance occur.
            if (random() % 4 == 0)
                positions[i] = { std::round(coordinate(random)), std::round(coordinate(random)), 0.5 };
            else
                positions[i] = { coordinate(random), coordinate(random), coordinate(random) };
            // About one atom in fifty gets a y that is NaN or beyond the 1e9 limit of the search
            // below, and must neither be selected nor reach others.
            if (random() % 50 == 0)
                positions[i].y = random() % 2 ? std::nan("") : 2e9;
            // Seven residue numbers for the sources. In a small table the one asked for may have
            // no atoms, and then nothing may be selected.
            residues[i] = static_cast<std::int32_t>(random() % 7);
        }
        AtomTable table;
        table.atomCount = count;
        table.residueNumber = residues;
        table.position = positions;
        const std::size_t a = random() % count;
        const std::size_t b = random() % count;
        // The distance between two atoms picked at random. It is 0 when both picks are the same
        // atom and NaN when one of them has a NaN coordinate, which is why 1.0 takes its place
        // below.
        const double pair = std::sqrt((positions[a].x - positions[b].x) * (positions[a].x - positions[b].x)
            + (positions[a].y - positions[b].y) * (positions[a].y - positions[b].y)
            + (positions[a].z - positions[b].z) * (positions[a].z - positions[b].z));
        double distances[] = { 0.0, 1.0, 2.5, spread / 3.0, std::isfinite(pair) ? pair : 1.0 };
        for (const double distance : distances) {
            char number[64];
            // Fixed notation, because the parser refuses exponents such as 1e3. The largest
            // distances here, around 2e9, take 28 characters, well within the buffer.
            std::snprintf(number, sizeof number, "%.17f", distance);
            const int residue = static_cast<int>(random() % 7);
            const std::string text = "within " + std::string(number) + " of resid " + std::to_string(residue);
            SelectionExpression expression;
            SelectionError error;
            ASSERT_TRUE(expression.Parse(text, AnyCaseElement, error)) << error.Message();
            std::vector<std::uint8_t> selected;
            expression.Evaluate(table, selected);
            // The distance as parsed: the text holds it to 17 digits.
            const double d = std::strtod(number, nullptr);
            // A comparison with NaN is false, so NaN coordinates are refused here without a check
            // of their own.
            const auto usable = [](const AtomPosition& p) {
                return std::fabs(p.x) <= 1e9 && std::fabs(p.y) <= 1e9 && std::fabs(p.z) <= 1e9;
            };
            for (std::size_t i = 0; i < count; ++i) {
                bool reached = false;
                // The condition on atom i stands in the loop head: for an unusable position the
                // loop never starts and the atom counts as not reached.
                for (std::size_t j = 0; j < count && usable(positions[i]); ++j) {
                    if (residues[j] != residue || !usable(positions[j]))
                        continue;
                    const double dx = positions[j].x - positions[i].x;
                    const double dy = positions[j].y - positions[i].y;
                    const double dz = positions[j].z - positions[i].z;
                    // Squares are compared, with no root taken, and equality counts as reached.
                    // For ties this is exact arithmetic on small numbers: two lattice atoms one
                    // apart give 1 <= 1.
                    reached = reached || dx * dx + dy * dy + dz * dz <= d * d;
                }
                // ASSERT ends the test at the first atom that differs, instead of printing a line
                // for each of the hundreds that may follow.
                ASSERT_EQ(selected[i], reached ? 1 : 0) << text << " atom " << i << " of " << count;
            }
        }
    }
}

// The same over a box of waters on a lattice (an oxygen and two hydrogens 0.96 angstrom from it),
// large enough for grids of thousands of cells, with distances at the lattice's own spacings, a
// few waters scattered through the box in file order, and sources that are the oxygens, one
// layer of the box, two clusters of waters, or every tenth atom.
TEST(SelectionExpression, WithinOverALatticeEqualsTheSearchOverAllPairs)
{
    // 12 x 12 x 12 waters of three atoms each make 5184 atoms in a box 37.2 wide.
    constexpr int Side = 12;
    constexpr double Step = 3.1;
    std::vector<AtomPosition> positions;
    std::vector<std::string_view> names;
    std::vector<std::int32_t> residues;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> anywhere(0.0, Side * Step);
    for (int w = 0; w < Side * Side * Side; ++w) {
        // Unpacks the water's number into x, y and z steps, with x running fastest. Water 157 is 1
        // + 1 * 12 + 1 * 144, so it sits at (3.1, 3.1, 3.1).
        AtomPosition o { (w % Side) * Step, (w / Side % Side) * Step, (w / Side / Side) * Step };
        // Moves 18 of the waters, numbers 0, 97, 194 and so on. They keep the file order and the
        // residue number of their old place, so atoms that are neighbours in the table need not be
        // neighbours in space.
        if (w % 97 == 0)
            o = { anywhere(random), anywhere(random), anywhere(random) };
        positions.push_back(o);
        positions.push_back({ o.x + 0.96, o.y, o.z });
        positions.push_back({ o.x, o.y + 0.96, o.z });
        names.insert(names.end(), { "O", "H1", "H2" });
        const auto layer = static_cast<std::int32_t>(w / Side / Side);
        // One residue number for each of the three atoms, to keep this column as long as the
        // positions.
        residues.insert(residues.end(), 3, layer);
    }
    std::vector<std::int64_t> serials(positions.size());
    // Serial 1: two clusters of waters, leaving most of the box far from any source; serial 3:
    // every tenth atom.
    for (std::size_t i = 0; i < serials.size(); ++i) {
        const std::size_t w = i / 3;
        // The clusters are decided first, so a tenth atom inside one keeps serial 1: atom 10
        // belongs to water 3 and gets 1, while atom 80, of water 26, gets 3.
        serials[i] = w < 24 || (w >= 1000 && w < 1024) ? 1 : i % 10 == 0 ? 3 : 2;
    }
    // Filled only now that the vectors have their final size, since the table refers to their
    // storage and a vector that grows may move it.
    AtomTable table;
    table.atomCount = positions.size();
    table.atomName = names;
    table.residueNumber = residues;
    table.serial = serials;
    table.position = positions;
    for (const char* sources : { "name O", "resid 5", "serial 1", "serial 3" }) {
        std::vector<std::uint8_t> source;
        SelectionExpression parsed;
        SelectionError error;
        ASSERT_TRUE(parsed.Parse(sources, AnyCaseElement, error)) << error.Message();
        // The sources are evaluated on their own into a separate vector, which the search below
        // uses as its mask. That frees the expression object to be parsed again for each distance.
        parsed.Evaluate(table, source);
        // 0.96 is the distance from oxygen to hydrogen, 3.1 one lattice step, 4.384062043356595
        // the diagonal of a lattice square (3.1 times the root of 2) and 9.3 three steps. At
        // these, rounding decides whether a pair counts.
        for (const char* distance : { "0.96", "2", "3.1", "4.384062043356595", "5", "9.3" }) {
            const std::string text = std::string("within ") + distance + " of " + sources;
            ASSERT_TRUE(parsed.Parse(text, AnyCaseElement, error)) << error.Message();
            std::vector<std::uint8_t> selected;
            parsed.Evaluate(table, selected);
            const double d = std::strtod(distance, nullptr);
            for (std::size_t i = 0; i < positions.size(); ++i) {
                bool reached = false;
                // Stops at the first source in reach. A full search would take about 27 million
                // pairs for each of the 24 expressions.
                for (std::size_t j = 0; j < positions.size() && !reached; ++j) {
                    const double dx = positions[j].x - positions[i].x;
                    const double dy = positions[j].y - positions[i].y;
                    const double dz = positions[j].z - positions[i].z;
                    // No limit on the coordinates is needed here, as they all lie between 0 and
                    // about 38.2.
                    reached = source[j] != 0 && dx * dx + dy * dy + dz * dz <= d * d;
                }
                ASSERT_EQ(selected[i], reached ? 1 : 0) << text << " atom " << i;
            }
        }
    }
}

} // namespace
