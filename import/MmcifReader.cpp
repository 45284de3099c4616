// mmCIF through the CIF grammar of a well-kept C++ library, with parse actions of our own: the
// values of the loops we need go straight into the structure's columns. This file alone is built
// with exceptions, which the grammar uses for its errors; none leaves it.
#include "import/MmcifReader.h"

#include "import/CifWords.h"
#include "import/Elements.h"
#include "import/Readers.h"
#include "import/TextLines.h"

#include <gemmi/cif.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace {

namespace pegtl = tao::pegtl;
namespace rules = gemmi::cif::rules;

// A read that has failed: the problem is already filled in.
struct ReadFailure { };
// The first model's rows have ended (Reader::RowsEnd says where the later ones do).
struct FirstModelOver { };

// Values between two looks at the cancel flag: a few hundred microseconds of parsing.
constexpr std::size_t PollValues = 4096;

// Folds the letters A to Z and nothing else, so the result does not depend on the locale and other
// bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// One value as the file gives it: the text without its quotes or text-field marks; missing for
// an unquoted '.' or '?'.
struct Value {
    // A view into the file's text, not a copy, so a Value is good only as long as that text is.
    std::string_view text;
    bool missing = true;
    std::int64_t line = 0;
};

// None holds from loop_ until the first tag is seen; Other marks a loop whose values are skipped.
enum class LoopKind { None, AtomSite, StructConn, ChemCompBond, Other };

// The items of the three categories read, as the dictionary spells them (tags are matched
// without case).
enum AtomRole {
    AtomId,
    TypeSymbol,
    LabelAtomId,
    AuthAtomId,
    LabelAltId,
    LabelCompId,
    AuthCompId,
    LabelAsymId,
    AuthAsymId,
    LabelSeqId,
    AuthSeqId,
    InsCode,
    CartnX,
    CartnY,
    CartnZ,
    Occupancy,
    BIso,
    FormalCharge,
    ModelNum,
    AtomRoleCount
};
// The order must be that of AtomRole: Role returns a position in this array, and it is used as the
// enumerator. Messages print an entry through data(), which needs the terminating zero of a
// literal.
constexpr std::string_view AtomItems[AtomRoleCount]
    = { "id", "type_symbol", "label_atom_id", "auth_atom_id", "label_alt_id", "label_comp_id", "auth_comp_id",
          "label_asym_id", "auth_asym_id", "label_seq_id", "auth_seq_id", "pdbx_PDB_ins_code", "Cartn_x",
          "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv", "pdbx_formal_charge", "pdbx_PDB_model_num" };

// Partner 2's roles repeat partner 1's in the same order, seven places on (P1LabelAsym is 1,
// P2LabelAsym 8). Partner relies on that distance, so an item added for one side must be added at
// the same place for the other.
enum ConnRole {
    ConnType,
    P1LabelAsym,
    P1AuthAsym,
    P1LabelSeq,
    P1AuthSeq,
    P1AtomId,
    P1InsCode,
    P1Symmetry,
    P2LabelAsym,
    P2AuthAsym,
    P2LabelSeq,
    P2AuthSeq,
    P2AtomId,
    P2InsCode,
    P2Symmetry,
    ValueOrder,
    ConnRoleCount
};
constexpr std::string_view ConnItems[ConnRoleCount]
    = { "conn_type_id", "ptnr1_label_asym_id", "ptnr1_auth_asym_id", "ptnr1_label_seq_id",
          "ptnr1_auth_seq_id", "ptnr1_label_atom_id", "pdbx_ptnr1_pdb_ins_code", "ptnr1_symmetry",
          "ptnr2_label_asym_id", "ptnr2_auth_asym_id", "ptnr2_label_seq_id", "ptnr2_auth_seq_id",
          "ptnr2_label_atom_id", "pdbx_ptnr2_pdb_ins_code", "ptnr2_symmetry", "pdbx_value_order" };

enum CompBondRole { CompId, AtomId1, AtomId2, BondOrder, CompBondRoleCount };
constexpr std::string_view CompBondItems[CompBondRoleCount]
    = { "comp_id", "atom_id_1", "atom_id_2", "value_order" };

// The atom loop has the most roles, 19 against 16 and 4, so one row buffer of this size serves all
// three kinds of loop.
constexpr int MaxRoles = AtomRoleCount;

// Bond rows are kept until the whole file is read, because their loop may stand before the atoms
// it names.
struct ConnRow {
    std::array<Value, ConnRoleCount> values;
    std::int64_t line;
};

struct CompBondRow {
    std::array<Value, CompBondRoleCount> values;
};

// Where an atom of the first model is, for the bond tables: chain, residue number, insertion
// code and atom name (ids in the name pool).
struct AtomKey {
    std::uint32_t chain, name;
    std::int32_t residue;
    char insertion;
    // The atom's index in the structure. It takes no part in the ordering, and a key made for
    // searching has -1 here.
    std::int32_t atom;
};

// An atom that has alternate locations, as its rows name it.
struct LocatedAtom {
    std::uint32_t chain, name;
    std::int32_t residue;
    char insertion;
    bool operator==(const LocatedAtom& other) const
    {
        return chain == other.chain && name == other.name && residue == other.residue
            && insertion == other.insertion;
    }
};

// Mixes the same four fields that operator== compares, so equal atoms get equal hashes. The last
// step folds high bits into the low ones, which matter most when a table takes few bits of the
// hash.
struct LocatedAtomHash {
    std::size_t operator()(const LocatedAtom& a) const
    {
        std::uint64_t h = a.chain;
        h = h * 0x9E3779B97F4A7C15u + a.name;
        h = h * 0x9E3779B97F4A7C15u + static_cast<std::uint32_t>(a.residue);
        h = h * 0x9E3779B97F4A7C15u + static_cast<unsigned char>(a.insertion);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// Chains and names are ordered by their pool ids, not by alphabet; that is enough for sorting and
// searching. Two atoms that differ in nothing but their index count as equal.
bool KeyLess(const AtomKey& a, const AtomKey& b)
{
    if (a.chain != b.chain)
        return a.chain < b.chain;
    if (a.residue != b.residue)
        return a.residue < b.residue;
    if (a.insertion != b.insertion)
        return a.insertion < b.insertion;
    return a.name < b.name;
}

// Gives the same numbers as the molfile reader's bond types, 4 being aromatic; a word not listed
// gives 0.
std::uint8_t OrderOf(std::string_view text)
{
    if (EqualsNoCase(text, "sing"))
        return 1;
    if (EqualsNoCase(text, "doub"))
        return 2;
    if (EqualsNoCase(text, "trip"))
        return 3;
    if (EqualsNoCase(text, "arom"))
        return 4;
    return 0;
}

// Receives the grammar's events through the actions below and fills the structure. Tags set up the
// meaning of the columns, values collect in row_, and a full row becomes an atom at once or a
// stored bond row. Finish must come last, as it turns the bond rows into bonds once all atoms are
// known. The text must outlive the reader, which keeps views into it.
class Reader {
public:
    Reader(std::string_view text, Structure& structure, ReadProblem& problem, const MmcifOptions& options)
        : text_(text)
        , s_(structure)
        , problem_(problem)
        , options_(options)
    {
    }

    // Counts the blocks begun, so blocks_ is 1 while the first one is being read; the tests
    // against 1 elsewhere depend on it.
    void Block() { ++blocks_; }

    void ItemTag(std::string_view tag) { itemTag_ = tag; }

    // Stores the progress and stops a cancelled read.
    void Poll(const char* at)
    {
        if (options_.progress != nullptr)
            options_.progress->store(
                static_cast<std::uint64_t>(at - text_.data()), std::memory_order_relaxed);
        if (options_.cancel != nullptr && options_.cancel->load(std::memory_order_relaxed))
            Throw(0, "cancelled");
    }

    void ItemValue(const char* begin, const char* end, std::int64_t line)
    {
        // The counter is shared with LoopValue, so the spacing of the polls holds across items and
        // loops together.
        if (++polled_ % PollValues == 0)
            Poll(begin);
        if (blocks_ != 1 || !EqualsNoCase(itemTag_, "_struct.title"))
            return;
        const Value value = Decode(begin, end, line);
        if (!value.missing && !SetTitle(s_, value.text))
            Throw(line, "not enough memory for the title");
    }

    // roles_ keeps its old length and is overwritten by the new tags; roleCount_ alone says how
    // many entries belong to this loop.
    void StartLoop(std::int64_t line)
    {
        kind_ = LoopKind::None;
        roleCount_ = 0;
        column_ = 0;
        loopLine_ = line;
    }

    void LoopTag(std::string_view tag, std::int64_t line)
    {
        const std::size_t dot = tag.find('.');
        const std::string_view category = tag.substr(0, dot);
        const std::string_view item
            = dot == std::string_view::npos ? std::string_view() : tag.substr(dot + 1);
        // The first tag decides what the whole loop is; the later ones are looked up among that
        // category's items.
        if (roleCount_ == 0) {
            // Only the first data block is read.
            kind_ = LoopKind::Other;
            if (blocks_ == 1 && EqualsNoCase(category, "_atom_site"))
                kind_ = LoopKind::AtomSite;
            else if (blocks_ == 1 && EqualsNoCase(category, "_struct_conn"))
                kind_ = LoopKind::StructConn;
            else if (blocks_ == 1 && EqualsNoCase(category, "_chem_comp_bond"))
                kind_ = LoopKind::ChemCompBond;
            if (kind_ == LoopKind::AtomSite) {
                // Atoms may come from one loop only, since the optional columns are chosen from
                // has_, which describes a single header.
                if (atomSiteSeen_)
                    Throw(line, "a second _atom_site loop");
                atomSiteSeen_ = true;
                atomSiteLine_ = loopLine_;
                has_.fill(false);
            }
        }
        if (roleCount_ >= roles_.size())
            roles_.push_back(-1);
        // -1 marks a column that is not needed; its values are counted to keep the row in step but
        // not decoded.
        roles_[roleCount_] = Role(item);
        if (kind_ == LoopKind::AtomSite && roles_[roleCount_] >= 0)
            has_[static_cast<std::size_t>(roles_[roleCount_])] = true;
        ++roleCount_;
    }

    // Values arrive one at a time with no mark between rows, so the row's end is found by counting
    // columns against the header. With 5 tags, the fifth value completes a row.
    void LoopValue(const char* begin, const char* end, std::int64_t line)
    {
        if (++polled_ % PollValues == 0)
            Poll(begin);
        // Skipped loops return before the column is counted, so EndLoop has no row check to make
        // for them.
        if (kind_ == LoopKind::Other)
            return;
        const int role = roles_[column_];
        if (role >= 0)
            row_[static_cast<std::size_t>(role)] = Decode(begin, end, line);
        // A row may spread over several lines; messages about it give the line of its first value.
        if (column_ == 0)
            rowLine_ = line;
        if (++column_ < roleCount_)
            return;
        column_ = 0;
        switch (kind_) {
        case LoopKind::AtomSite:
            AtomRow();
            // The row just read belongs to the second model. Its end is noted for RowsEnd, and the
            // exception leaves the grammar, so the later rows are not parsed value by value.
            if (leftFirstModel_) {
                afterRow_ = end;
                afterRowLine_ = line;
                row_.fill({});
                throw FirstModelOver {};
            }
            break;
        case LoopKind::StructConn:
            conns_.push_back({});
            // row_ is longer than the stored row; the roles of this category fill its first
            // places.
            std::copy_n(row_.begin(), ConnRoleCount, conns_.back().values.begin());
            conns_.back().line = rowLine_;
            break;
        case LoopKind::ChemCompBond:
            compBonds_.push_back({});
            std::copy_n(row_.begin(), CompBondRoleCount, compBonds_.back().values.begin());
            break;
        case LoopKind::None:
        case LoopKind::Other:
            break;
        }
        // The same slots mean different things in another kind of loop: slot 1 is an atom's
        // type_symbol but a connection's ptnr1_label_asym_id. Without the clearing, a column
        // absent from the next loop would show an old value.
        row_.fill({});
    }

    void EndLoop(std::int64_t line)
    {
        // column_ is 0 after a full row. With 5 tags and 12 values it is 2 here, and the message
        // says 2 of 5 items were given.
        if (kind_ == LoopKind::Other || kind_ == LoopKind::None || column_ == 0)
            return;
        Throw(line, "the loop that begins on line %lld ends within a row: %zu of its %zu items given",
            static_cast<long long>(loopLine_), column_, roleCount_);
    }

    // Where the grammar goes on once the first model is over: at the first tag or keyword after
    // the later models' rows (after a stop_ that ends them), which are only told from values
    // here; their line and column there.
    const char* RowsEnd(std::size_t& line, std::size_t& column)
    {
        const char* const end = text_.data() + text_.size();
        const char* at = afterRow_;
        std::int64_t lines = afterRowLine_;
        bool textField = false;
        std::size_t polled = 0;
        while (at < end) {
            const char* newline
                = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            const char* stop = newline != nullptr ? newline + 1 : end;
            // The first piece is the rest of the last row's line: no text field can open there.
            const std::string_view piece(at, static_cast<std::size_t>(stop - at));
            const char* found = nullptr;
            bool ended = false;
            (void)ForEachCifWord(
                piece, textField, [&](std::string_view word, bool quoted, std::size_t offset) {
                    const CifWordKind kind = ClassifyCifWord(word, quoted);
                    if (kind == CifWordKind::Value)
                        return true;
                    // The rest of the file is parsed from this point by RestOfFile, which does not
                    // expect a stop_, so that word is stepped over; a tag or another keyword is
                    // left for the grammar to read.
                    found = at + offset + (kind == CifWordKind::Stop ? word.size() : 0);
                    ended = true;
                    return false;
                });
            if (ended) {
                // The first piece starts in the middle of a line, so the column is counted from
                // the real line start, which is searched for backwards.
                const char* lineStart = at;
                while (lineStart > text_.data() && lineStart[-1] != '\n')
                    --lineStart;
                line = static_cast<std::size_t>(lines);
                column = static_cast<std::size_t>(found - lineStart) + 1;
                return found;
            }
            if (newline != nullptr)
                ++lines;
            at = stop;
            // Counts lines here, not values: one poll every 16384 lines.
            if (++polled % (PollValues * 4) == 0)
                Poll(at);
        }
        // Nothing but values followed. The grammar then gets an empty rest, which it accepts as
        // the end of the file.
        line = static_cast<std::size_t>(lines);
        column = 1;
        return end;
    }

    // After the grammar has taken the whole text.
    void Finish()
    {
        if (!atomSiteSeen_)
            Throw(0, "no _atom_site loop in the first data block");
        // AtomRow makes this check on the first row; it is repeated for a loop that has a header
        // but no rows.
        CheckAtomItems();
        // The columns have stopped growing, so their spare room is given back before the bond
        // tables ask for memory.
        ShrinkColumns();
        s_.format = StructureFormat::Mmcif;
        if ((!conns_.empty() || !compBonds_.empty()) && !options_.atomsOnly)
            AddTableBonds();
    }

private:
    void CheckAtomItems()
    {
        if (!has_[CartnX] || !has_[CartnY] || !has_[CartnZ])
            Throw(atomSiteLine_, "the _atom_site loop has no _atom_site.Cartn_x, Cartn_y and Cartn_z");
    }

    // Fills in the problem and leaves through the exception, so callers need no return value to
    // pass on. A text too long for the problem's buffer is cut off by vsnprintf. The format
    // attribute counts from 3 because the hidden this is argument 1.
    [[noreturn]] void Throw(std::int64_t line, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        va_list arguments;
        va_start(arguments, format);
        problem_.line = line;
        std::vsnprintf(problem_.text, sizeof problem_.text, format, arguments);
        va_end(arguments);
        throw ReadFailure {};
    }

    // For a failure of AddAtom or AddBond, which were given problem_ and have described the
    // failure there; going through Throw would overwrite it.
    [[noreturn]] void Rethrow() { throw ReadFailure {}; }

    // A plain search is enough here, as it runs once for each tag of a loop and not for each
    // value.
    int Role(std::string_view item) const
    {
        const std::string_view* items = nullptr;
        int count = 0;
        switch (kind_) {
        case LoopKind::AtomSite:
            items = AtomItems;
            count = AtomRoleCount;
            break;
        case LoopKind::StructConn:
            items = ConnItems;
            count = ConnRoleCount;
            break;
        case LoopKind::ChemCompBond:
            items = CompBondItems;
            count = CompBondRoleCount;
            break;
        case LoopKind::None:
        case LoopKind::Other:
            return -1;
        }
        for (int i = 0; i < count; ++i) {
            if (EqualsNoCase(item, items[i]))
                return i;
        }
        return -1;
    }

    Value Decode(const char* begin, const char* end, std::int64_t line) const
    {
        const std::size_t size = static_cast<std::size_t>(end - begin);
        const char first = *begin;
        // Quotes make a value of what would otherwise be a mark: '.' in quotes is the text of one
        // point, a bare one is missing.
        if ((first == '\'' || first == '"') && size >= 2)
            return { std::string_view(begin + 1, size - 2), false, line };
        // A text field: ';' opens a line and the next line beginning with ';' closes it.
        if (first == ';' && size >= 2 && end[-1] == ';' && (begin == text_.data() || begin[-1] == '\n')) {
            std::string_view inner(begin + 1, size - 2);
            // The line break before the closing ';' belongs to the mark and not to the text: a
            // field of ";abc", a line break and ";" gives "abc". With CR LF line ends both bytes
            // go.
            if (!inner.empty() && inner.back() == '\n')
                inner.remove_suffix(1);
            if (!inner.empty() && inner.back() == '\r')
                inner.remove_suffix(1);
            return { inner, false, line };
        }
        if (size == 1 && (first == '.' || first == '?'))
            return { {}, true, line };
        return { std::string_view(begin, size), false, line };
    }

    template <class T> T Number(AtomRole role, T fallback)
    {
        const Value& value = row_[role];
        if (value.missing)
            return fallback;
        T number {};
        const char* end = value.text.data() + value.text.size();
        const char* start = value.text.data();
        // from_chars does not accept a leading plus sign, so it is stepped over.
        if (start != end && *start == '+')
            ++start;
        const auto [stop, error] = std::from_chars(start, end, number);
        // Values may carry a standard uncertainty: "0.50(2)". No infinity, no NaN.
        bool finite = true;
        if constexpr (std::is_floating_point_v<T>)
            finite = std::isfinite(number);
        // "0.50(2)" stops at the bracket and gives 0.50. An integer item holding "12.5" stops at
        // the point and is refused, and so is a number too large for T.
        if (error != std::errc() || (stop != end && *stop != '(') || !finite)
            Throw(value.line, "_atom_site.%s \"%.*s\" is not a number", AtomItems[role].data(),
                static_cast<int>(std::min<std::size_t>(value.text.size(), 40)), value.text.data());
        return number;
    }

    // A coordinate as the other readers take one (finite, within their bound), with a standard
    // uncertainty after it allowed: "12.345(6)".
    double Coordinate(AtomRole role)
    {
        const Value& value = row_[role];
        double number = 0;
        // Without a bracket find returns npos, and substr then keeps the whole text.
        if (!ParseCoordinateText(value.text.substr(0, value.text.find('(')), number))
            Throw(value.line, "_atom_site.%s \"%.*s\" is not a coordinate", AtomItems[role].data(),
                static_cast<int>(std::min<std::size_t>(value.text.size(), 40)), value.text.data());
        return number;
    }

    // Takes the fallback's value when this row has none for role, and the empty name when both are
    // missing. Neighbouring atoms mostly share chain and residue names, so the last name of each
    // role is remembered and the pool is not searched again. The cache compares the text chosen,
    // so it holds whichever column that came from.
    std::uint32_t Name(AtomRole role, AtomRole fallback)
    {
        const Value& value = row_[role].missing && has_[fallback] ? row_[fallback] : row_[role];
        const std::string_view name = value.missing ? std::string_view() : value.text;
        NameCache& cache = cache_[role];
        if (cache.valid && cache.text == name)
            return cache.id;
        std::uint32_t id = 0;
        if (!s_.names.Intern(name, id))
            Throw(value.line, "not enough memory for the atoms' names");
        cache = { name, id, true };
        return id;
    }

    char Code(AtomRole role) const
    {
        const Value& value = row_[role];
        // A blank stands for none, in the structure's columns and in the atom keys alike; of a
        // longer code the first character is kept.
        return value.missing || value.text.empty() ? ' ' : value.text.front();
    }

    // Gives the atomic number, or -1 for a symbol that stands for no element, which AtomRow counts
    // as left out. An unknown symbol ends the read. The last symbol found is remembered, so a run
    // of equal ones needs one lookup.
    int Element(std::int64_t line)
    {
        const Value& symbol = row_[TypeSymbol];
        if (!symbol.missing) {
            if (symbol.text.size() == lastSymbol_.size() && symbol.text == lastSymbol_)
                return lastElement_;
            if (IsNoElement(symbol.text))
                return -1;
            const int z = FindElement(symbol.text, true);
            if (z == 0)
                Throw(line, "_atom_site.type_symbol \"%.*s\" is not an element",
                    static_cast<int>(std::min<std::size_t>(symbol.text.size(), 40)), symbol.text.data());
            lastSymbol_ = symbol.text;
            lastElement_ = z;
            return z;
        }
        // Without a symbol the element is worked out from the atom's name, the author's before the
        // label's.
        const Value& name = row_[AuthAtomId].missing ? row_[LabelAtomId] : row_[AuthAtomId];
        const int z = name.missing ? 0 : ElementFromLabel(name.text);
        if (z == 0)
            Throw(line, "the atom has no _atom_site.type_symbol and its name gives no element");
        return z;
    }

    // Keeps an atom with an alternate location only when its location is the first met of that
    // atom (chain, residue number, insertion code, atom name).
    bool FirstLocation(char location)
    {
        const LocatedAtom atom { Name(AuthAsymId, LabelAsymId), Name(AuthAtomId, LabelAtomId),
            Number<std::int32_t>(has_[AuthSeqId] ? AuthSeqId : LabelSeqId, 0), Code(InsCode) };
        // try_emplace stores the location only if the atom is new. For rows A and B of one atom, A
        // is stored and kept, then B is compared with A and dropped. The choice is made per atom,
        // so a neighbour given only as B is still kept.
        const auto [where, added] = firstLocation_.try_emplace(atom, location);
        return added || where->second == location;
    }

    void AtomRow()
    {
        // Later models are the file's further frames (import/Trajectory.h), read when shown.
        if (leftFirstModel_)
            return;
        const std::int64_t line = rowLine_;
        if (!modelSeen_)
            CheckAtomItems();
        // A file without model numbers is one model, as each row then gives 1.
        const std::int64_t model = Number<std::int64_t>(ModelNum, 1);
        // The first model is whatever number the first row carries, which need not be 1. It ends
        // at the first row with a different number.
        if (!modelSeen_) {
            modelSeen_ = true;
            currentModel_ = model;
        }
        if (model != currentModel_) {
            leftFirstModel_ = true;
            return;
        }
        if (row_[CartnX].missing || row_[CartnY].missing || row_[CartnZ].missing)
            Throw(line, "the atom has no coordinates (_atom_site.Cartn_x, Cartn_y, Cartn_z)");
        const double x = Coordinate(CartnX), y = Coordinate(CartnY), z = Coordinate(CartnZ);
        // The element is worked out before the location is looked at, so an unknown symbol is an
        // error even in a location that would be dropped. Atoms without an element are counted
        // after the location test, so the alternate locations of one dummy atom count once.
        const int element = Element(line);
        const char location = Code(LabelAltId);
        if (location != ' ' && !FirstLocation(location))
            return;
        if (element < 0) {
            ++s_.leftOutAtoms;
            return;
        }
        if (!AddAtom(s_, x, y, z, element, line, problem_))
            Rethrow();
        if (options_.atomsOnly)
            return;
        // Which columns are filled depends on the header alone, not on the row, so each optional
        // column ends up either empty or as long as s_.atoms. BuildKeys, Partner and AddTableBonds
        // compare sizes on the strength of this; a push that depended on a row's value would shift
        // every later entry.
        bool pushed = true;
        if (has_[LabelAtomId] || has_[AuthAtomId])
            pushed = pushed && s_.atomName.Push(Name(AuthAtomId, LabelAtomId));
        if (has_[LabelCompId] || has_[AuthCompId])
            pushed = pushed && s_.residueName.Push(Name(AuthCompId, LabelCompId));
        if (has_[LabelAsymId] || has_[AuthAsymId])
            pushed = pushed && s_.chain.Push(Name(AuthAsymId, LabelAsymId));
        if (has_[LabelAsymId])
            pushed = pushed && s_.labelChain.Push(Name(LabelAsymId, LabelAsymId));
        if (has_[AuthSeqId] || has_[LabelSeqId]) {
            // Falls back to the label number row by row, as Name does for texts; where that is
            // missing too, the number is 0.
            const AtomRole role = has_[AuthSeqId] && !row_[AuthSeqId].missing ? AuthSeqId : LabelSeqId;
            pushed = pushed && s_.residueNumber.Push(Number<std::int32_t>(role, 0));
        }
        if (has_[LabelSeqId])
            pushed = pushed && s_.labelResidueNumber.Push(Number<std::int32_t>(LabelSeqId, 0));
        if (has_[LabelAltId])
            pushed = pushed && s_.alternateLocation.Push(location);
        if (has_[InsCode])
            pushed = pushed && s_.insertionCode.Push(Code(InsCode));
        if (has_[AtomId]) {
            // Ids are codes in the dictionary; a number is a serial, anything else none.
            std::int32_t serial = 0;
            const Value& id = row_[AtomId];
            if (!id.missing)
                (void)std::from_chars(id.text.data(), id.text.data() + id.text.size(), serial);
            pushed = pushed && s_.serial.Push(serial);
        }
        if (has_[Occupancy])
            pushed = pushed && s_.occupancy.Push(Number<float>(Occupancy, 0));
        if (has_[BIso])
            pushed = pushed && s_.bFactor.Push(Number<float>(BIso, 0));
        if (has_[FormalCharge]) {
            // Read as 32 bits so that the range can be tested before the value is narrowed to 8.
            const std::int32_t charge = Number<std::int32_t>(FormalCharge, 0);
            if (charge < -127 || charge > 127)
                Throw(line, "_atom_site.pdbx_formal_charge %d is out of range", charge);
            pushed = pushed && s_.formalCharge.Push(static_cast<std::int8_t>(charge));
        }
        if (!pushed)
            Throw(line, "not enough memory for the atoms' records");
    }

    void ShrinkColumns()
    {
        s_.atoms.ShrinkToFit();
        s_.atomName.ShrinkToFit();
        s_.residueName.ShrinkToFit();
        s_.chain.ShrinkToFit();
        s_.labelChain.ShrinkToFit();
        s_.residueNumber.ShrinkToFit();
        s_.labelResidueNumber.ShrinkToFit();
        s_.alternateLocation.ShrinkToFit();
        s_.insertionCode.ShrinkToFit();
        s_.serial.ShrinkToFit();
        s_.occupancy.ShrinkToFit();
        s_.bFactor.ShrinkToFit();
        s_.formalCharge.ShrinkToFit();
    }

    // A missing name becomes the empty name, as in Name, so that a bond row and an atom that both
    // lack a value get the same id.
    std::uint32_t Intern(const Value& value)
    {
        std::uint32_t id = 0;
        if (!s_.names.Intern(value.missing ? std::string_view() : value.text, id))
            Throw(value.line, "not enough memory for the bond tables");
        return id;
    }

    // A missing number gives 0, the value AtomRow stores for atoms without one, so that the two
    // sides still match. Text that is no number gives 0 as well and is not an error here.
    std::int32_t SequenceNumber(const Value& value) const
    {
        std::int32_t number = 0;
        if (!value.missing)
            (void)std::from_chars(value.text.data(), value.text.data() + value.text.size(), number);
        return number;
    }

    // The first-model atom a _struct_conn partner names, -1 when it is not there.
    std::int32_t Partner(const ConnRow& row, int side, const std::vector<AtomKey>& keys)
    {
        // Moves from partner 1's roles to partner 2's: 0 or 7, so P1AuthAsym, 2, becomes
        // P2AuthAsym, 9.
        const std::size_t o = side == 0 ? 0 : std::size_t { P2LabelAsym - P1LabelAsym };
        const Value& authAsym = row.values[std::size_t { P1AuthAsym } + o];
        const Value& authSeq = row.values[std::size_t { P1AuthSeq } + o];
        // The author's numbering is used when the row gives both chain and residue number in it,
        // otherwise the label numbering. The two must not be mixed, because each has its own table
        // of keys.
        const bool byAuthor
            = !authAsym.missing && !authSeq.missing && s_.residueNumber.Size() == s_.atoms.Size();
        const Value& asym = byAuthor ? authAsym : row.values[std::size_t { P1LabelAsym } + o];
        const Value& seq = byAuthor ? authSeq : row.values[std::size_t { P1LabelSeq } + o];
        const Value& insertion = row.values[std::size_t { P1InsCode } + o];
        AtomKey key { Intern(asym), Intern(row.values[std::size_t { P1AtomId } + o]), SequenceNumber(seq),
            insertion.missing || insertion.text.empty() ? ' ' : insertion.text.front(), -1 };
        // Label keys are built with a blank insertion code, so a code in the row would keep the
        // search from matching.
        if (!byAuthor)
            key.insertion = ' ';
        const std::vector<AtomKey>& table = byAuthor ? keys : labelKeys_;
        const auto found = std::lower_bound(table.begin(), table.end(), key, KeyLess);
        // lower_bound may stop at a larger key; when the sought key is less than the one found,
        // the atom is not there.
        if (found == table.end() || KeyLess(key, *found))
            return -1;
        return found->atom;
    }

    void BuildKeys(std::vector<AtomKey>& keys, bool byAuthor)
    {
        const std::size_t n = s_.atoms.Size();
        const bool hasChain = byAuthor ? s_.chain.Size() == n : s_.labelChain.Size() == n;
        const bool hasResidue = byAuthor ? s_.residueNumber.Size() == n : s_.labelResidueNumber.Size() == n;
        // With a column missing the table stays empty, and each search in it then finds nothing.
        if (!hasChain || !hasResidue || s_.atomName.Size() != n)
            return;
        keys.resize(n);
        const bool insertion = byAuthor && s_.insertionCode.Size() == n;
        for (std::size_t i = 0; i < n; ++i) {
            keys[i] = { byAuthor ? s_.chain[i] : s_.labelChain[i], s_.atomName[i],
                byAuthor ? s_.residueNumber[i] : s_.labelResidueNumber[i],
                insertion ? s_.insertionCode[i] : ' ', static_cast<std::int32_t>(i) };
        }
        // Stable, so that among atoms with equal keys the first in the file comes first and is the
        // one Partner returns.
        std::stable_sort(keys.begin(), keys.end(), KeyLess);
    }

    void AddTableBonds()
    {
        const std::size_t n = s_.atoms.Size();
        if (!conns_.empty()) {
            std::vector<AtomKey> keys;
            BuildKeys(keys, true);
            BuildKeys(labelKeys_, false);
            if (!s_.namedByBondTable.Resize(n))
                Throw(0, "not enough memory for the bond tables");
            for (const ConnRow& row : conns_) {
                const Value& type = row.values[ConnType];
                const std::string_view kind = type.missing ? std::string_view() : type.text;
                // A prefix test, so the kinds that carry a suffix after "covale" are taken too.
                // Kinds other than these, metalc and disulf, such as hydrogen bonds, make no bond.
                const bool covalent = kind.size() >= 6 && EqualsNoCase(kind.substr(0, 6), "covale");
                const bool metal = EqualsNoCase(kind, "metalc");
                if (!covalent && !metal && !EqualsNoCase(kind, "disulf"))
                    continue;
                const Value& symmetry1 = row.values[P1Symmetry];
                const Value& symmetry2 = row.values[P2Symmetry];
                // 1_555 is the identity operator. A partner under another operator is a symmetry
                // copy that the file does not list as an atom, so a row from 1_555 to 2_655 is
                // passed over.
                if ((!symmetry1.missing && symmetry1.text != "1_555")
                    || (!symmetry2.missing && symmetry2.text != symmetry1.text))
                    continue;
                const std::int32_t a = Partner(row, 0, keys);
                const std::int32_t b = Partner(row, 1, keys);
                // A partner may be missing because it lies in a later model, in a location that
                // was dropped or among the atoms left out; the row is then ignored without an
                // error.
                if (a < 0 || b < 0 || a == b)
                    continue;
                // Marked before the metal test, so the atoms of a metal bond are known as named
                // even when options_ asks for no such bond.
                s_.namedByBondTable[static_cast<std::size_t>(a)] = 1;
                s_.namedByBondTable[static_cast<std::size_t>(b)] = 1;
                if (metal && !options_.metalBonds)
                    continue;
                if (!AddBond(s_, a, b, row.line, problem_))
                    Rethrow();
                const Value& order = row.values[ValueOrder];
                s_.bonds[s_.bonds.Size() - 1].order = order.missing ? 0 : OrderOf(order.text);
            }
        }
        if (!compBonds_.empty() && s_.residueName.Size() == n && s_.atomName.Size() == n)
            AddComponentBonds();
    }

    // _chem_comp_bond within each residue: a run of atoms of one chain, number, insertion code
    // and component.
    void AddComponentBonds()
    {
        // Holds pointers into compBonds_, which stay valid because no row is added after parsing.
        std::unordered_map<std::uint32_t, std::vector<const CompBondRow*>> byComponent;
        for (const CompBondRow& row : compBonds_)
            byComponent[Intern(row.values[CompId])].push_back(&row);
        const std::size_t n = s_.atoms.Size();
        auto same = [this](std::size_t i, std::size_t j) {
            // A column the file does not have is empty and counts as equal, so residues are then
            // told apart by the columns that exist.
            auto equal = [i, j](const auto& column) { return column.Size() <= i || column[i] == column[j]; };
            return s_.residueName[i] == s_.residueName[j] && equal(s_.chain) && equal(s_.residueNumber)
                && equal(s_.insertionCode);
        };
        for (std::size_t start = 0; start < n;) {
            std::size_t stop = start + 1;
            // A residue is a run of neighbouring rows; atoms of the same residue that stand
            // elsewhere in the file form a run of their own and get no bonds to this one.
            while (stop < n && same(start, stop))
                ++stop;
            const auto found = byComponent.find(s_.residueName[start]);
            if (found != byComponent.end()) {
                auto find = [&](const Value& name) -> std::int32_t {
                    // Names are compared by id, which works because the atoms' names went into the
                    // same pool. The first atom of that name in the run is taken.
                    const std::uint32_t id = Intern(name);
                    for (std::size_t i = start; i < stop; ++i) {
                        if (s_.atomName[i] == id)
                            return static_cast<std::int32_t>(i);
                    }
                    return -1;
                };
                for (const CompBondRow* row : found->second) {
                    const std::int32_t a = find(row->values[AtomId1]);
                    const std::int32_t b = find(row->values[AtomId2]);
                    // The component's table lists all its atoms, while a model often lacks some,
                    // such as hydrogens; those bonds are skipped.
                    if (a < 0 || b < 0 || a == b)
                        continue;
                    // One table row can give a bond in many residues, so no line of the file is
                    // named and 0 is passed.
                    if (!AddBond(s_, a, b, 0, problem_))
                        Rethrow();
                    const Value& order = row->values[BondOrder];
                    s_.bonds[s_.bonds.Size() - 1].order = order.missing ? 0 : OrderOf(order.text);
                }
            }
            start = stop;
        }
    }

    struct NameCache {
        std::string_view text;
        std::uint32_t id = 0;
        bool valid = false;
    };

    std::string_view text_;
    Structure& s_;
    ReadProblem& problem_;
    const MmcifOptions& options_;
    int blocks_ = 0;
    std::string_view itemTag_;
    LoopKind kind_ = LoopKind::None;
    // Maps each column of the current loop to its role; it may be longer than the loop, so it is
    // read up to roleCount_.
    std::vector<int> roles_;
    std::size_t roleCount_ = 0;
    std::size_t column_ = 0;
    std::int64_t loopLine_ = 0;
    std::int64_t rowLine_ = 0;
    // The row being collected, indexed by role and not by column, so the order of the tags in the
    // file does not matter.
    std::array<Value, MaxRoles> row_ {};
    std::array<bool, AtomRoleCount> has_ {};
    std::array<NameCache, AtomRoleCount> cache_ {};
    bool atomSiteSeen_ = false;
    std::int64_t atomSiteLine_ = 0;
    std::string_view lastSymbol_;
    int lastElement_ = 0;
    std::unordered_map<LocatedAtom, char, LocatedAtomHash> firstLocation_;
    bool modelSeen_ = false, leftFirstModel_ = false;
    std::int64_t currentModel_ = 0;
    std::size_t polled_ = 0;
    const char* afterRow_ = nullptr; // the end of the row that began the second model
    std::int64_t afterRowLine_ = 0;
    std::vector<ConnRow> conns_;
    std::vector<CompBondRow> compBonds_;
    // The first model's atoms by label chain and label residue number, filled by AddTableBonds
    // before the first call of Partner.
    std::vector<AtomKey> labelKeys_;
};

// The rest of a file from a tag or keyword within a data block: more items, loops and save
// frames of that block, then further blocks.
struct RestOfFile : pegtl::seq<pegtl::opt<rules::whitespace>,
                        pegtl::star<pegtl::sor<rules::dataitem, rules::loop, rules::frame>>,
                        pegtl::sor<pegtl::eof, pegtl::must<rules::content, pegtl::eof>>> { };

// Rules without a specialization below do nothing. The grammar reports tags and values in file
// order, and the reader's state depends on that order.
template <class Rule> struct CifAction : pegtl::nothing<Rule> {
};

template <> struct CifAction<rules::datablockname> {
    template <class Input> static void apply(const Input&, Reader& reader) { reader.Block(); }
};
// A global_ section counts as a block too, so a data block after it is no longer the first.
template <> struct CifAction<rules::str_global> {
    template <class Input> static void apply(const Input&, Reader& reader) { reader.Block(); }
};
template <> struct CifAction<rules::item_tag> {
    template <class Input> static void apply(const Input& in, Reader& reader)
    {
        reader.ItemTag(in.string_view());
    }
};
// The matched text still has its quotes or text-field marks; Decode takes them off.
template <> struct CifAction<rules::item_value> {
    template <class Input> static void apply(const Input& in, Reader& reader)
    {
        reader.ItemValue(in.begin(), in.end(), static_cast<std::int64_t>(in.iterator().line));
    }
};
template <> struct CifAction<rules::str_loop> {
    template <class Input> static void apply(const Input& in, Reader& reader)
    {
        reader.StartLoop(static_cast<std::int64_t>(in.iterator().line));
    }
};
template <> struct CifAction<rules::loop_tag> {
    template <class Input> static void apply(const Input& in, Reader& reader)
    {
        reader.LoopTag(in.string_view(), static_cast<std::int64_t>(in.iterator().line));
    }
};
template <> struct CifAction<rules::loop_value> {
    template <class Input> static void apply(const Input& in, Reader& reader)
    {
        reader.LoopValue(in.begin(), in.end(), static_cast<std::int64_t>(in.iterator().line));
    }
};
template <> struct CifAction<rules::loop_end> {
    template <class Input> static void apply(const Input& in, Reader& reader)
    {
        reader.EndLoop(static_cast<std::int64_t>(in.iterator().line));
    }
};

} // namespace

// The outer try turns the failures of the reader, the grammar and memory into false with a filled
// problem. The structure may then hold the atoms read before the failure.
bool ReadMmcif(std::string_view text, Structure& structure, ReadProblem& problem, const MmcifOptions& options)
{
    Reader reader(text, structure, problem, options);
    // Needed because the first poll comes after 4096 values, which a short file does not reach.
    if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed))
        return Fail(problem, 0, "cancelled");
    try {
        bool firstModelOver = false;
        try {
            pegtl::memory_input<> in(text.data(), text.size(), "mmCIF");
            pegtl::parse<rules::file, CifAction, gemmi::cif::Errors>(in, reader);
        } catch (const FirstModelOver&) {
            firstModelOver = true;
        }
        if (firstModelOver) {
            // Later models are only passed over, far faster than the grammar would go.
            std::size_t line = 1, column = 1;
            const char* rest = reader.RowsEnd(line, column);
            // The offset, line and column where the rest begins are passed on, so that error
            // messages count from the start of the whole file and not from this point.
            pegtl::memory_input<> in(rest, text.data() + text.size(), "mmCIF",
                static_cast<std::size_t>(rest - text.data()), line, column);
            // The same reader goes on, still in the block it was in, so bond tables that follow
            // the atoms are read as part of it.
            pegtl::parse<RestOfFile, CifAction, gemmi::cif::Errors>(in, reader);
        }
        // Must stay inside the try, since it throws for missing coordinates and for bond tables
        // that do not fit in memory.
        reader.Finish();
        // Polling stores a position only now and then, so the full size is set here to bring the
        // progress to its end.
        if (options.progress != nullptr)
            options.progress->store(text.size(), std::memory_order_relaxed);
    } catch (const ReadFailure&) {
        return false;
    } catch (const pegtl::parse_error& error) {
        const std::int64_t line
            = error.positions().empty() ? 0 : static_cast<std::int64_t>(error.positions().front().line);
        return Fail(problem, line, "%s", std::string(error.message()).c_str());
    } catch (const std::bad_alloc&) {
        return Fail(problem, 0, "not enough memory to read the file");
    }
    return true;
}
