/*
 * Turns the text of one XYZ frame into a Structure: an atom count, a title line, then one line for
 * each atom. The text is walked once, front to back, and the first bad line ends the read with its
 * number in the problem. Atoms are appended as their lines are parsed, so a failed read can leave
 * a partly filled structure. Lines after the counted atoms are not looked at.
 */
#include "import/Readers.h"
#include "import/TextLines.h"

#include <algorithm>

bool ReadXyz(std::string_view text, Structure& structure, ReadProblem& problem)
{
    TextLines lines(text);
    std::string_view line;
    if (!lines.Next(line))
        return Fail(problem, 1, "no atom count");
    std::int64_t count = 0;
    if (!ParseInteger(line, count) || count < 0)
        return Fail(problem, lines.Number(), "the first line must hold the number of atoms");
    if (count > MaxStructureAtoms)
        return Fail(problem, lines.Number(), "%lld atoms: the most a structure may hold is %d",
            static_cast<long long>(count), MaxStructureAtoms);
    if (!lines.Next(line))
        return Fail(problem, lines.Number() + 1, "the comment line is missing");
    structure.format = StructureFormat::Xyz;
    if (!SetTitle(structure, line))
        return Fail(problem, lines.Number(), "not enough memory");
    // Room for no more atoms than the text could hold (an atom's line is at least "X 0 0 0"), so
    // that a small file claiming millions of atoms costs no more than its own size.
    const std::size_t fits = text.size() / 7 + 1;
    // For example, a 700-byte text claiming 1000 atoms reserves 700 / 7 + 1 = 101 entries.
    if (!structure.atoms.Reserve(std::min(static_cast<std::size_t>(count), fits)))
        return Fail(problem, 1, "not enough memory for %lld atoms", static_cast<long long>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        if (!lines.Next(line))
            return Fail(problem, lines.Number() + 1, "the file ends after %lld of %lld atoms",
                static_cast<long long>(i), static_cast<long long>(count));
        std::size_t position = 0;
        const std::string_view label = NextWord(line, position);
        // A braced list is evaluated left to right, so the words are taken in the order x, y, z.
        const std::string_view words[3]
            = { NextWord(line, position), NextWord(line, position), NextWord(line, position) };
        if (words[2].empty())
            return Fail(problem, lines.Number(), "an atom needs a label and three coordinates");
        std::string_view stem = label;
        // "C12" gives the stem "C". The stem serves only the test below; the element lookup and
        // the stored name use the whole label.
        while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9')
            stem.remove_suffix(1);
        if (IsNoElement(stem)) {
            // A left-out line still uses up one of the counted lines, so the structure may hold
            // fewer atoms than the count says. Its coordinates are not parsed.
            ++structure.leftOutAtoms;
            continue;
        }
        const int element = ElementFromLabel(label);
        if (element == 0)
            return Fail(problem, lines.Number(), "\"%s\" names no element", Shown(label).text);
        double xyz[3] = {};
        for (int k = 0; k < 3; ++k) {
            if (!ParseCoordinateText(words[k], xyz[k]))
                return Fail(problem, lines.Number(), "coordinate \"%s\" is not a number of at most 1e6",
                    Shown(words[k]).text);
        }
        if (!AddAtom(structure, xyz[0], xyz[1], xyz[2], element, lines.Number(), problem))
            return false;
        // Pushed only after AddAtom has succeeded, and never for a left-out line, which keeps the
        // labels in step with the atoms.
        std::uint32_t id = 0;
        if (!structure.names.Intern(label, id) || !structure.label.Push(id))
            return Fail(problem, lines.Number(), "not enough memory for more atoms");
    }
    return true;
}
