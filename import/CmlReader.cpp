// CML through libxml2. The document is parsed without network access and without loading
// external DTDs or entities (libxml2's defaults, and NONET on top); libxml2 limits entity
// expansion by itself.
#include "import/Elements.h"
#include "import/Readers.h"
#include "import/TextLines.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// Reads atoms and bonds from a CML document tree into a Structure. ReadCml parses the text, picks
// an atomArray, and hands it to a CmlMolecule, which adds the atoms and then sorts their ids. A
// bondArray beside that atomArray is read afterwards, because each bond end is looked up in the
// sorted ids. Names, attribute values and ids are views into the parsed tree, so the document has
// to outlive the reader. The first failure stops the reading, with the problem filled in and the
// atoms added so far left in the structure.
struct DocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// libxml2 keeps a declared namespace prefix apart from the name, so an element written with a
// prefix matches the same as one without.
std::string_view LocalName(const xmlNode* node)
{
    return node->name != nullptr ? std::string_view(reinterpret_cast<const char*>(node->name)) : "";
}

bool IsElement(const xmlNode* node, std::string_view name)
{
    return node->type == XML_ELEMENT_NODE && LocalName(node) == name;
}

// An attribute's value in place (it lives as long as the document), empty when absent.
std::string_view Attribute(const xmlNode* node, std::string_view name)
{
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        if (attribute->name == nullptr
            || std::string_view(reinterpret_cast<const char*>(attribute->name)) != name)
            continue;
        // Only a value held in a single text node can be returned without a copy. An empty value,
        // or one split over several nodes, comes back empty, which callers can't tell from a
        // missing attribute.
        const xmlNode* value = attribute->children;
        if (value != nullptr && value->type == XML_TEXT_NODE && value->next == nullptr
            && value->content != nullptr)
            return reinterpret_cast<const char*>(value->content);
        return {};
    }
    return {};
}

std::int64_t LineOf(const xmlNode* node) { return static_cast<std::int64_t>(xmlGetLineNo(node)); }

// The first element of this name at or below node, in document order.
const xmlNode* FindFirst(const xmlNode* node, std::string_view name)
{
    // The loop also moves on through node's following siblings, so a search begun at a molecule
    // can end in a later sibling of it. A null node gives null, which lets ReadCml pass on a
    // missing root.
    for (; node != nullptr; node = node->next) {
        if (IsElement(node, name))
            return node;
        if (const xmlNode* below = FindFirst(node->children, name))
            return below;
    }
    return nullptr;
}

struct AtomRef {
    std::string_view id;
    std::int32_t index;
};

// ReadAtoms must come before ReadBonds: bonds name atoms by id, and the ids are collected and
// sorted while the atoms are read.
class CmlMolecule {
public:
    CmlMolecule(Structure& structure, ReadProblem& problem)
        : structure_(structure)
        , problem_(problem)
    {
    }

    bool ReadAtoms(const xmlNode* atomArray)
    {
        const std::int64_t line = LineOf(atomArray);
        // An elementType on the atomArray itself marks the form that keeps all atoms in parallel
        // word lists; otherwise each atom is a child element.
        if (!Attribute(atomArray, "elementType").empty())
            return ReadAtomArrayForm(atomArray, line);
        for (const xmlNode* atom = atomArray->children; atom != nullptr; atom = atom->next) {
            if (!IsElement(atom, "atom"))
                continue;
            const std::int64_t atomLine = LineOf(atom);
            const std::string_view symbol = Trim(Attribute(atom, "elementType"));
            double xyz[3] = {};
            if (!ReadCoordinates(Attribute(atom, "x3"), Attribute(atom, "y3"), Attribute(atom, "z3"),
                    Attribute(atom, "x2"), Attribute(atom, "y2"), xyz, atomLine))
                return false;
            if (!Add(Trim(Attribute(atom, "id")), symbol, xyz, atomLine))
                return false;
        }
        return SortIds();
    }

    bool ReadBonds(const xmlNode* bondArray)
    {
        // Set before any bond is read, so even an empty bondArray counts as a bond table and
        // BuildBallModel adds no bonds by distance.
        structure_.hasBondTable = true;
        const std::string_view firsts = Attribute(bondArray, "atomRef1");
        // In the list form, word n of atomRef1 is joined to word n of atomRef2, and both lists
        // must end together. Child bond elements are then not looked at.
        if (!firsts.empty()) {
            const std::string_view seconds = Attribute(bondArray, "atomRef2");
            std::size_t p = 0;
            std::size_t q = 0;
            for (;;) {
                const std::string_view a = NextWord(firsts, p);
                const std::string_view b = NextWord(seconds, q);
                if (a.empty() && b.empty())
                    return true;
                if (a.empty() || b.empty())
                    return Fail(
                        problem_, LineOf(bondArray), "atomRef1 and atomRef2 hold different numbers of atoms");
                if (!Bond(a, b, LineOf(bondArray)))
                    return false;
            }
        }
        for (const xmlNode* bond = bondArray->children; bond != nullptr; bond = bond->next) {
            if (!IsElement(bond, "bond"))
                continue;
            const std::string_view refs = Attribute(bond, "atomRefs2");
            std::size_t p = 0;
            const std::string_view a = NextWord(refs, p);
            const std::string_view b = NextWord(refs, p);
            // Exactly two ids are accepted: "a1" fails on the empty second word, "a1 a2 a3" on the
            // third.
            if (b.empty() || !NextWord(refs, p).empty())
                return Fail(problem_, LineOf(bond), "a bond needs atomRefs2 with two atom ids");
            if (!Bond(a, b, LineOf(bond)))
                return false;
        }
        return true;
    }

private:
    bool ReadAtomArrayForm(const xmlNode* atomArray, std::int64_t line)
    {
        const std::string_view ids = Attribute(atomArray, "atomID");
        const std::string_view symbols = Attribute(atomArray, "elementType");
        std::string_view columns[5] = { Attribute(atomArray, "x3"), Attribute(atomArray, "y3"),
            Attribute(atomArray, "z3"), Attribute(atomArray, "x2"), Attribute(atomArray, "y2") };
        // x3 alone decides between three and two dimensions for the whole array.
        const bool three = !columns[0].empty();
        // Read offsets into the word lists: 0 to 2 for the coordinates, 4 for the ids, 5 for the
        // symbols.
        std::size_t positions[6] = {};
        for (;;) {
            const std::string_view symbol = NextWord(symbols, positions[5]);
            const std::string_view id = NextWord(ids, positions[4]);
            // The symbols set the number of atoms; surplus ids or coordinates are ignored.
            if (symbol.empty())
                break;
            double xyz[3] = {};
            for (int k = 0; k < 3; ++k) {
                if (!three && k == 2)
                    continue;
                // In two dimensions k = 0 and 1 select columns 3 and 4 (x2, y2), while the offsets
                // stay at k; z keeps its initial 0.
                const std::size_t column
                    = three ? static_cast<std::size_t>(k) : static_cast<std::size_t>(3 + k);
                const std::string_view value = NextWord(columns[column], positions[k]);
                if (!ParseCoordinateText(value, xyz[k]))
                    return Fail(problem_, line, "atom %zu: %s holds no coordinate of at most 1e6",
                        structure_.atoms.Size() + 1,
                        three ? (k == 0  ? "x3"
                                : k == 1 ? "y3"
                                         : "z3")
                              : (k == 0 ? "x2" : "y2"));
            }
            if (!Add(id, symbol, xyz, line))
                return false;
        }
        return SortIds();
    }

    bool ReadCoordinates(std::string_view x3, std::string_view y3, std::string_view z3, std::string_view x2,
        std::string_view y2, double (&xyz)[3], std::int64_t line)
    {
        // One non-empty 3D attribute commits the atom to 3D: with x3 but no z3 it does not fall
        // back to x2 and y2.
        if (!x3.empty() || !y3.empty() || !z3.empty()) {
            if (ParseCoordinateText(x3, xyz[0]) && ParseCoordinateText(y3, xyz[1])
                && ParseCoordinateText(z3, xyz[2]))
                return true;
            return Fail(problem_, line, "x3, y3 and z3 must be numbers of at most 1e6");
        }
        if (ParseCoordinateText(x2, xyz[0]) && ParseCoordinateText(y2, xyz[1])) {
            xyz[2] = 0;
            return true;
        }
        return Fail(problem_, line, "an atom needs x3, y3, z3 (or x2, y2)");
    }

    bool Add(std::string_view id, std::string_view symbol, const double (&xyz)[3], std::int64_t line)
    {
        // Case is ignored, so "CL" is chlorine; FindElement also takes D and T as hydrogen.
        const int element = FindElement(symbol, true);
        if (element == 0)
            return Fail(problem_, line, "elementType \"%s\" names no element", Shown(symbol).text);
        // The index is the atom count before AddAtom runs, so the id must be stored first. An atom
        // without an id is still added, but no bond can name it.
        if (!id.empty() && !ids_.Push({ id, static_cast<std::int32_t>(structure_.atoms.Size()) }))
            return Fail(problem_, line, "not enough memory");
        return AddAtom(structure_, xyz[0], xyz[1], xyz[2], element, line, problem_);
    }

    bool SortIds()
    {
        // Bond's binary search needs this order. The sort is stable, so if atoms 0 and 4 share an
        // id, the search finds atom 0.
        std::stable_sort(
            ids_.begin(), ids_.end(), [](const AtomRef& a, const AtomRef& b) { return a.id < b.id; });
        return true;
    }

    bool Bond(std::string_view a, std::string_view b, std::int64_t line)
    {
        std::int32_t ends[2] = {};
        const std::string_view refs[2] = { a, b };
        for (int k = 0; k < 2; ++k) {
            const AtomRef* found = std::lower_bound(ids_.begin(), ids_.end(), refs[k],
                [](const AtomRef& r, std::string_view id) { return r.id < id; });
            // lower_bound gives the first id not less than the one sought, so equality must be
            // checked: with a1 and a3 stored, a2 lands on a3.
            if (found == ids_.end() || found->id != refs[k])
                return Fail(problem_, line, "bond to atom \"%s\", which the atomArray does not hold",
                    Shown(refs[k]).text);
            ends[k] = found->index;
        }
        if (ends[0] == ends[1])
            return Fail(problem_, line, "a bond joins atom \"%s\" to itself", Shown(a).text);
        return AddBond(structure_, ends[0], ends[1], line, problem_);
    }

    Structure& structure_;
    ReadProblem& problem_;
    GrowableArray<AtomRef> ids_;
};

} // namespace

bool ReadCml(std::string_view text, Structure& structure, ReadProblem& problem)
{
    // xmlReadMemory takes the size as an int.
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        return Fail(problem, 0, "the document is too large");
    // Clears an error left by an earlier parse, so that the message below can only belong to this
    // one.
    xmlResetLastError();
    const std::unique_ptr<xmlDoc, DocumentFree> document(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!document) {
        const xmlError* error = xmlGetLastError();
        if (error == nullptr || error->message == nullptr)
            return Fail(problem, 0, "not a well-formed XML document");
        // libxml2's messages end with a line break.
        std::string_view message = Trim(error->message);
        // Trims again after each line break removed, so that blanks in front of it go too.
        while (!message.empty() && (message.back() == '\n'))
            message = Trim(message.substr(0, message.size() - 1));
        // The view has no terminating zero, which %s needs, so it is copied; a message of 150
        // bytes is cut to 119.
        char shown[120];
        const std::size_t n = std::min(message.size(), sizeof shown - 1);
        std::memcpy(shown, message.data(), n);
        shown[n] = '\0';
        return Fail(problem, error->line, "XML: %s", shown);
    }
    const xmlNode* root = xmlDocGetRootElement(document.get());
    const xmlNode* molecule = FindFirst(root, "molecule");
    // Without a molecule element the search starts from the root, so a bare atomArray is accepted.
    const xmlNode* atomArray = FindFirst(molecule != nullptr ? molecule : root, "atomArray");
    if (atomArray == nullptr)
        return Fail(problem, 0, "no atomArray");
    CmlMolecule reader(structure, problem);
    if (!reader.ReadAtoms(atomArray))
        return false;
    // Starts at the parent's first child, so a bondArray placed before the atomArray is found too.
    // Only the first one is read; with none, hasBondTable is left as it was.
    for (const xmlNode* sibling = atomArray->parent != nullptr ? atomArray->parent->children : nullptr;
         sibling != nullptr; sibling = sibling->next) {
        if (IsElement(sibling, "bondArray"))
            return reader.ReadBonds(sibling);
    }
    return true;
}
