// Sections: the tokens, the parser (recursive descent, one function per grammar rule), the tests
// over the columns, and "within" through a cell grid.
#include "selection/SelectionExpression.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <unordered_set>
#include <utility>

namespace {

// ---- Tokens ----

enum class TokenKind { Word, Comma, Open, Close, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;
    std::size_t offset = 0; // in bytes
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool EqualsKeyword(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != keyword[i])
            return false;
    }
    return true;
}

// Characters before a byte offset: every byte that does not continue a UTF-8 sequence starts one.
int ColumnOf(std::string_view text, std::size_t offset)
{
    int column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++column;
    }
    return column;
}

class Tokens {
public:
    explicit Tokens(std::string_view text_)
        : text(text_)
    {
        Advance();
    }
    const Token& Peek() const { return current; }
    Token Take()
    {
        Token taken = current;
        Advance();
        return taken;
    }

private:
    void Advance()
    {
        while (position < text.size() && IsBlank(text[position]))
            ++position;
        current.offset = position;
        if (position == text.size()) {
            current.kind = TokenKind::End;
            current.text = {};
            return;
        }
        const char c = text[position];
        if (c == ',' || c == '(' || c == ')') {
            current.kind = c == ',' ? TokenKind::Comma : c == '(' ? TokenKind::Open : TokenKind::Close;
            current.text = text.substr(position, 1);
            ++position;
            return;
        }
        std::size_t end = position;
        while (end < text.size() && !IsBlank(text[end]) && text[end] != ',' && text[end] != '('
            && text[end] != ')')
            ++end;
        current.kind = TokenKind::Word;
        current.text = text.substr(position, end - position);
        position = end;
    }

    std::string_view text;
    std::size_t position = 0;
    Token current;
};

// What a message says was found: a word quoted (at most 24 bytes, cut at a character's start,
// control characters shown as '?'), or the punctuation, or the end.
std::string Found(const Token& token)
{
    switch (token.kind) {
    case TokenKind::End:
        return "found the end of the expression";
    case TokenKind::Comma:
        return "found ','";
    case TokenKind::Open:
        return "found '('";
    case TokenKind::Close:
        return "found ')'";
    case TokenKind::Word:
        break;
    }
    std::string_view word = token.text;
    bool cut = false;
    if (word.size() > 24) {
        std::size_t end = 24;
        while (end > 0 && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80)
            --end;
        word = word.substr(0, end);
        cut = true;
    }
    std::string shown;
    for (const char c : word)
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return "found '" + shown + (cut ? "...'" : "'");
}

constexpr std::array<std::string_view, 14> WaterNames
    = { "HOH", "WAT", "H2O", "DOD", "D2O", "SOL", "SPC", "TIP", "TIP3", "TIP4", "TIP5", "T3P", "T4P", "T5P" };

} // namespace

std::string SelectionError::Message() const { return "column " + std::to_string(column) + ": " + expected; }

// ---- The parser ----

class SelectionParser {
public:
    using Node = SelectionExpression::Node;
    using Op = SelectionExpression::Op;
    using Range = SelectionExpression::Range;

    SelectionParser(std::string_view text_, ElementLookup lookup_, std::vector<Node>& nodes_)
        : text(text_)
        , tokens(text_)
        , lookup(lookup_)
        , nodes(nodes_)
    {
    }

    // The root node, or -1 with the error set.
    int Whole()
    {
        const int root = Expression();
        if (root < 0)
            return -1;
        if (tokens.Peek().kind != TokenKind::End)
            return Fail(tokens.Peek(), "expected 'and', 'or' or the end of the expression");
        return root;
    }

    SelectionError error;

private:
    int Fail(const Token& at, std::string_view expected)
    {
        error.column = ColumnOf(text, at.offset);
        error.expected = std::string(expected) + ", " + Found(at);
        return -1;
    }
    int FailAt(std::size_t offset, std::string message)
    {
        error.column = ColumnOf(text, offset);
        error.expected = std::move(message);
        return -1;
    }

    int Add(Node node)
    {
        nodes.push_back(std::move(node));
        return static_cast<int>(nodes.size() - 1);
    }

    bool IsKeyword(std::string_view keyword) const
    {
        return tokens.Peek().kind == TokenKind::Word && EqualsKeyword(tokens.Peek().text, keyword);
    }

    // One rule for "or" and "and": operands of the next rule down, kept in one node.
    int Chain(Op op, std::string_view keyword, int (SelectionParser::*operand)())
    {
        const int first = (this->*operand)();
        if (first < 0 || !IsKeyword(keyword))
            return first;
        Node node;
        node.op = op;
        node.children.push_back(first);
        while (IsKeyword(keyword)) {
            tokens.Take();
            const int next = (this->*operand)();
            if (next < 0)
                return -1;
            node.children.push_back(next);
        }
        return Add(std::move(node));
    }

    int Expression() { return Chain(Op::Or, "or", &SelectionParser::Term); }
    int Term() { return Chain(Op::And, "and", &SelectionParser::Factor); }

    int Factor()
    {
        if (depth >= SelectionExpression::MaxNesting)
            return Fail(tokens.Peek(),
                "expected at most " + std::to_string(SelectionExpression::MaxNesting)
                    + " levels of parentheses, 'not' and 'within'");
        ++depth;
        const int node = NestedFactor();
        --depth;
        return node;
    }

    int NestedFactor()
    {
        const Token& next = tokens.Peek();
        if (next.kind == TokenKind::Open) {
            tokens.Take();
            const int inner = Expression();
            if (inner < 0)
                return -1;
            if (tokens.Peek().kind != TokenKind::Close)
                return Fail(tokens.Peek(), "expected 'and', 'or' or ')'");
            tokens.Take();
            return inner;
        }
        if (next.kind != TokenKind::Word)
            return Fail(next, "expected a selection such as 'all', 'name CA' or '('");
        if (IsKeyword("not")) {
            tokens.Take();
            const int operand = Factor();
            if (operand < 0)
                return -1;
            Node node;
            node.op = Op::Not;
            node.children.push_back(operand);
            return Add(std::move(node));
        }
        if (IsKeyword("within"))
            return Within();
        return Test();
    }

    int Within()
    {
        tokens.Take();
        const Token number = tokens.Peek();
        double distance = 0.0;
        if (number.kind != TokenKind::Word || !ParseDistance(number.text, distance))
            return Fail(number, "expected a distance in angstrom after 'within'");
        tokens.Take();
        if (!IsKeyword("of"))
            return Fail(tokens.Peek(), "expected 'of' after the distance");
        tokens.Take();
        const int operand = Factor();
        if (operand < 0)
            return -1;
        Node node;
        node.op = Op::Within;
        node.distance = distance;
        node.children.push_back(operand);
        return Add(std::move(node));
    }

    // Digits with an optional fraction; nothing else (no sign, exponent or "inf").
    static bool ParseDistance(std::string_view word, double& distance)
    {
        bool digits = false;
        bool point = false;
        for (const char c : word) {
            if (c >= '0' && c <= '9') {
                digits = true;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                return false;
            }
        }
        if (!digits)
            return false;
        const auto result
            = std::from_chars(word.data(), word.data() + word.size(), distance, std::chars_format::fixed);
        return result.ec == std::errc() && result.ptr == word.data() + word.size() && std::isfinite(distance);
    }

    enum class ValueKind { Names, Elements, Ranges, Indices };

    int Test()
    {
        static constexpr struct {
            std::string_view keyword;
            Op op;
        } Simple[] = { { "all", Op::All }, { "none", Op::None }, { "hydrogen", Op::Hydrogen },
            { "water", Op::Water } };
        for (const auto& simple : Simple) {
            if (IsKeyword(simple.keyword)) {
                tokens.Take();
                Node node;
                node.op = simple.op;
                return Add(std::move(node));
            }
        }
        static constexpr struct {
            std::string_view keyword;
            Op op;
            ValueKind kind;
            std::string_view what;
        } Lists[] = {
            { "element", Op::Element, ValueKind::Elements, "an element symbol" },
            { "name", Op::Name, ValueKind::Names, "an atom name" },
            { "resname", Op::ResidueName, ValueKind::Names, "a residue name" },
            { "chain", Op::Chain, ValueKind::Names, "a chain" },
            { "resid", Op::ResidueNumber, ValueKind::Ranges, "a residue number or range" },
            { "index", Op::Index, ValueKind::Indices, "an atom index or range" },
            { "serial", Op::Serial, ValueKind::Ranges, "a serial number or range" },
        };
        for (const auto& list : Lists) {
            if (!IsKeyword(list.keyword))
                continue;
            const Token keyword = tokens.Take();
            Node node;
            node.op = list.op;
            const std::string after = "expected " + std::string(list.what) + " after ";
            if (!Value(node, list.kind, list.what, after + "'" + std::string(keyword.text) + "'"))
                return -1;
            while (tokens.Peek().kind == TokenKind::Comma) {
                tokens.Take();
                if (!Value(node, list.kind, list.what, after + "','"))
                    return -1;
            }
            return Add(std::move(node));
        }
        return Fail(tokens.Peek(), "expected a selection such as 'all', 'name CA' or '('");
    }

    bool Value(Node& node, ValueKind kind, std::string_view what, const std::string& expected)
    {
        const Token value = tokens.Peek();
        if (value.kind != TokenKind::Word) {
            Fail(value, expected);
            return false;
        }
        tokens.Take();
        switch (kind) {
        case ValueKind::Names:
            node.names.emplace_back(value.text);
            return true;
        case ValueKind::Elements: {
            const int z = lookup != nullptr ? lookup(value.text) : 0;
            if (z <= 0) {
                Fail(value, "expected " + std::string(what));
                return false;
            }
            node.elements.push_back(z);
            return true;
        }
        case ValueKind::Ranges:
        case ValueKind::Indices:
            break;
        }
        Range range;
        if (!ParseRange(value, kind == ValueKind::Indices, what, range))
            return false;
        node.ranges.push_back(range);
        return true;
    }

    // N or N-M, each an integer with an optional '-'.
    bool ParseRange(const Token& value, bool index, std::string_view what, Range& range)
    {
        const char* begin = value.text.data();
        const char* end = begin + value.text.size();
        const auto bad = [&](const char* at, std::string message) {
            FailAt(value.offset + static_cast<std::size_t>(at - begin), std::move(message));
            return false;
        };
        auto first = std::from_chars(begin, end, range.first);
        if (first.ec != std::errc())
            return bad(begin, "expected " + std::string(what) + ", " + Found(value));
        range.last = range.first;
        if (first.ptr != end) {
            if (*first.ptr != '-' || first.ptr + 1 == end)
                return bad(
                    first.ptr, "expected " + std::string(what) + " such as '10' or '10-20', " + Found(value));
            const auto last = std::from_chars(first.ptr + 1, end, range.last);
            if (last.ec != std::errc() || last.ptr != end)
                return bad(first.ptr + 1,
                    "expected " + std::string(what) + " such as '10' or '10-20', " + Found(value));
        }
        if (range.last < range.first)
            return bad(begin, "expected a range whose end is not below its start, " + Found(value));
        if (index && range.first < 1)
            return bad(begin, "expected an atom index of at least 1, " + Found(value));
        return true;
    }

    std::string_view text;
    Tokens tokens;
    ElementLookup lookup;
    std::vector<Node>& nodes;
    int depth = 0;
};

SelectionExpression::SelectionExpression()
{
    nodes.emplace_back(); // Op::None
}

bool SelectionExpression::Parse(std::string_view text, ElementLookup lookup, SelectionError& error)
{
    std::vector<Node> parsed;
    SelectionParser parser(text, lookup, parsed);
    const int parsedRoot = parser.Whole();
    if (parsedRoot < 0) {
        error = std::move(parser.error);
        return false;
    }
    nodes = std::move(parsed);
    root = parsedRoot;
    return true;
}

// ---- Tests over the columns ----

namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename Column, typename Test> void Mark(const Column& column, Bytes& selected, Test test)
{
    const std::size_t count = column.size();
    for (std::size_t i = 0; i < count; ++i)
        selected[i] = test(column[i]) ? 1 : 0;
}

void MarkNames(
    std::span<const std::string_view> column, const std::vector<std::string>& names, Bytes& selected)
{
    // A few names are compared one by one; a long list goes through a hash set.
    if (names.size() <= 8) {
        Mark(column, selected, [&](std::string_view value) {
            return std::any_of(
                names.begin(), names.end(), [&](const std::string& name) { return name == value; });
        });
        return;
    }
    const std::unordered_set<std::string_view> set(names.begin(), names.end());
    Mark(column, selected, [&](std::string_view value) { return set.count(value) != 0; });
}

template <typename Number>
void MarkRanges(
    std::span<const Number> column, const std::vector<SelectionExpression::Range>& ranges, Bytes& selected)
{
    Mark(column, selected, [&](Number value) {
        const auto v = static_cast<std::int64_t>(value);
        return std::any_of(ranges.begin(), ranges.end(),
            [&](const auto& range) { return v >= range.first && v <= range.last; });
    });
}

// ---- "within" through a cell grid ----

// Both are straight-line code (& rather than &&, selects rather than early returns): they run for
// every atom, and their outcomes need follow no pattern that a branch predictor could learn.
bool Usable(const AtomPosition& p)
{
    constexpr double limit = SelectionExpression::MaxCoordinate;
    return (std::fabs(p.x) <= limit) & (std::fabs(p.y) <= limit) & (std::fabs(p.z) <= limit); // false for NaN
}

// The cell of a quotient, clamped to 0 .. n - 1 before it is converted (NaN goes to 0).
int CellOf(double t, int n)
{
    const double last = static_cast<double>(n - 1);
    const double low = t >= 0.0 ? t : 0.0;
    return static_cast<int>(low < last ? low : last);
}

// Index is the type of a place in sorted and of an atom's index: 32 bits unless the table has
// 2^32 atoms or more, so that the grid's arrays take half the memory (and half the page faults
// of memory fresh from the system, a good part of the time here).
template <typename Index> class SourceGrid {
public:
    SourceGrid(std::span<const AtomPosition> positions, const Bytes& source, double distance_)
        : distance(distance_)
        , squared(distance_ * distance_)
    {
        // The sources, gathered without a branch on the source bytes, then those usable.
        const auto members = std::make_unique_for_overwrite<Index[]>(source.size());
        std::size_t sources = 0;
        for (std::size_t i = 0; i < source.size(); ++i) {
            members[sources] = static_cast<Index>(i);
            sources += static_cast<std::size_t>(source[i] != 0);
        }
        std::size_t usable = 0;
        for (std::size_t m = 0; m < sources; ++m) {
            const AtomPosition& p = positions[members[m]];
            if (!Usable(p))
                continue;
            if (usable == 0)
                low = high = p;
            low = { std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z) };
            high = { std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z) };
            members[usable++] = members[m];
        }
        sources = usable;
        if (sources == 0)
            return;
        reachLow = { low.x - distance, low.y - distance, low.z - distance };
        reachHigh = { high.x + distance, high.y + distance, high.z + distance };
        // Two kinds of grid, of at most two cells a source. Where the distance allows it, cells a
        // little narrower than the distance over the square root of 3: an atom in the same cell
        // as a source is within the distance of it without a comparison, and the other atoms
        // search the 125 cells around theirs, which hold no more sources than the 27 cells of the
        // other kind. Otherwise (tiny distances, or few sources over a large box) cells at least
        // the distance wide, whose 27 around an atom hold every source within reach, wider still
        // where the sources are sparse. The margins of 1e-5 angstrom exceed the rounding of any
        // cell's bounds (below 1e-6 angstrom while coordinates stay within MaxCoordinate), so no
        // source within the distance is missed and no atom beyond it is taken.
        const double limit = 2.0 * static_cast<double>(sources) + 64.0;
        if (distance >= 1e-3) {
            cell = (distance - 1e-5) / std::sqrt(3.0);
            if (FitCells(limit)) {
                reach = 2;
                sameCellReaches = true;
            }
        }
        if (!sameCellReaches) {
            cell = distance * (1.0 + 1e-6) + 1e-5;
            reach = 1;
            while (!FitCells(limit))
                cell *= 1.25;
        }
        const std::size_t cells = static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1])
            * static_cast<std::size_t>(size[2]);
        // Counting sort of the sources by cell: start[c] .. start[c + 1] are cell c's. Scattered
        // sources are put in place as the atoms are below, by blocks of cells first.
        start.assign(cells + 1, 0);
        shift = BlockShift(cells);
        const std::size_t blocks = ((cells - 1) >> shift) + 1;
        std::array<std::size_t, MaxBlocks + 1> blockStart {};
        for (std::size_t m = 0; m < sources; ++m) {
            const std::size_t c = CellIndex(positions[members[m]]);
            ++start[c + 1];
            ++blockStart[(c >> shift) + 1];
        }
        for (std::size_t c = 0; c < cells; ++c)
            start[c + 1] += start[c];
        for (std::size_t b = 0; b < blocks; ++b)
            blockStart[b + 1] += blockStart[b];
        const auto staged = std::make_unique_for_overwrite<Staged[]>(sources);
        {
            std::array<std::size_t, MaxBlocks> next {};
            std::copy_n(blockStart.begin(), blocks, next.begin());
            const std::size_t mask = (std::size_t { 1 } << shift) - 1;
            for (std::size_t m = 0; m < sources; ++m) {
                const std::size_t c = CellIndex(positions[members[m]]);
                staged[next[c >> shift]++] = { members[m], static_cast<std::uint32_t>(c & mask) };
            }
        }
        sorted.resize(sources);
        std::vector<Index> next(std::size_t { 1 } << shift);
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::size_t firstCell = b << shift;
            const std::size_t cellsHere = std::min(next.size(), cells - firstCell);
            std::copy_n(start.begin() + static_cast<std::ptrdiff_t>(firstCell), cellsHere, next.begin());
            for (std::size_t j = blockStart[b]; j < blockStart[b + 1]; ++j) {
                if (j + 16 < blockStart[b + 1])
                    __builtin_prefetch(&positions[staged[j + 16].index]);
                sorted[next[staged[j].cell]++] = positions[staged[j].index];
            }
        }
        MarkCellsNearSources();
    }

    // Marks every usable atom that is a source or lies within the distance of one. The atoms
    // that need a search are taken cell by cell, so that the sources around a cell are gathered
    // once for all of its atoms and stay in the cache while they are compared. They are put in
    // cell order in two steps, first by blocks of consecutive cells and then by cell within each
    // block: placed straight by cell, scattered atoms would cost a miss in the cache each.
    void MarkReached(std::span<const AtomPosition> positions, const Bytes& source, Bytes& selected) const
    {
        if (sorted.empty())
            return; // no usable source: nothing is reached, not even the sources
        const std::size_t cells = start.size() - 1;
        const std::size_t blocks = ((cells - 1) >> shift) + 1;
        // The atoms that need a search are marked 2 for the moment and counted by block.
        constexpr std::uint8_t Searched = 2;
        std::array<std::size_t, MaxBlocks + 1> blockStart {};
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const AtomPosition& p = positions[i];
            if (!Usable(p))
                continue;
            if (source[i]) {
                selected[i] = 1;
                continue;
            }
            if (p.x < reachLow.x || p.x > reachHigh.x || p.y < reachLow.y || p.y > reachHigh.y
                || p.z < reachLow.z || p.z > reachHigh.z)
                continue;
            const std::size_t c = CellIndex(p);
            if (!nearSources.empty() && !nearSources[c])
                continue;
            // Only inside the sources' box is an atom really in the cell it is counted in.
            if (sameCellReaches && start[c] != start[c + 1] && Inside(p)) {
                selected[i] = 1;
                continue;
            }
            selected[i] = Searched;
            ++blockStart[(c >> shift) + 1];
        }
        std::size_t largest = 0;
        for (std::size_t b = 0; b < blocks; ++b) {
            largest = std::max(largest, blockStart[b + 1]);
            blockStart[b + 1] += blockStart[b];
        }
        const std::size_t candidates = blockStart[blocks];
        if (candidates == 0)
            return;
        // Only the candidates' indices are staged by block; a block's positions are then read
        // (asked for ahead) into order, by cell, where they stay in the cache while compared.
        const auto staged = std::make_unique_for_overwrite<Staged[]>(candidates);
        {
            std::array<std::size_t, MaxBlocks> next {};
            std::copy_n(blockStart.begin(), blocks, next.begin());
            const std::size_t mask = (std::size_t { 1 } << shift) - 1;
            for (std::size_t i = 0; i < positions.size(); ++i) {
                if (selected[i] != Searched)
                    continue;
                selected[i] = 0;
                const std::size_t c = CellIndex(positions[i]);
                staged[next[c >> shift]++] = { static_cast<Index>(i), static_cast<std::uint32_t>(c & mask) };
            }
        }
        std::vector<Candidate> order(largest); // one block's
        std::vector<Index> first((std::size_t { 1 } << shift) + 1);
        std::vector<Index> next(first.size());
        Runs runs;
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::span<const Staged> block(&staged[blockStart[b]], blockStart[b + 1] - blockStart[b]);
            if (block.empty())
                continue;
            std::fill(first.begin(), first.end(), Index { 0 });
            for (const Staged& k : block)
                ++first[k.cell + 1];
            for (std::size_t c = 0; c + 1 < first.size(); ++c)
                first[c + 1] += first[c];
            std::copy(first.begin(), first.end(), next.begin());
            for (std::size_t j = 0; j < block.size(); ++j) {
                // Scattered atoms are read from far apart: ask for them a little ahead.
                if (j + 16 < block.size())
                    __builtin_prefetch(&positions[block[j + 16].index]);
                const Staged& k = block[j];
                const AtomPosition& p = positions[k.index];
                order[next[k.cell]++] = { p.x, p.y, p.z, k.index };
            }
            for (std::size_t c = 0; c + 1 < first.size(); ++c) {
                if (first[c] == first[c + 1])
                    continue;
                const Around around = AroundCell((b << shift) + c);
                if (first[c + 1] - first[c] <= 2) {
                    for (std::size_t k = first[c]; k < first[c + 1]; ++k) {
                        if (Reaches({ order[k].x, order[k].y, order[k].z }, around))
                            selected[order[k].index] = 1;
                    }
                    continue;
                }
                Gather(around, runs);
                for (std::size_t k = first[c]; k < first[c + 1]; ++k) {
                    if (Reaches({ order[k].x, order[k].y, order[k].z }, runs))
                        selected[order[k].index] = 1;
                }
            }
        }
    }

private:
    // Cells are put in order in blocks of consecutive cells, few enough that the places where
    // each block's atoms go next stay in the cache.
    static constexpr std::size_t MaxBlocks = 256;

    // Without initialisers, so that the arrays of them are not filled twice.
    struct Staged {
        Index index;
        std::uint32_t cell; // in its block
    };
    struct Candidate {
        double x, y, z;
        Index index;
    };

    // nearSources[c] for every cell with a source within reach cells each way, the cells with
    // sources grown by reach along each axis in turn; an atom of any other cell needs no search.
    // Worth it only where the sources leave most cells empty (clusters in a large box), so
    // otherwise left empty, every cell counting as near.
    void MarkCellsNearSources()
    {
        const std::size_t cells = start.size() - 1;
        std::size_t occupied = 0;
        for (std::size_t c = 0; c < cells; ++c)
            occupied += static_cast<std::size_t>(start[c] != start[c + 1]);
        if (occupied * 4 >= cells)
            return;
        nearSources.resize(cells);
        for (std::size_t c = 0; c < cells; ++c)
            nearSources[c] = start[c] != start[c + 1] ? 1 : 0;
        std::vector<std::uint8_t> grown(cells);
        const std::size_t n[3] = { static_cast<std::size_t>(size[0]), static_cast<std::size_t>(size[1]),
            static_cast<std::size_t>(size[2]) };
        const auto r = static_cast<std::size_t>(reach);
        std::size_t stride = 1;
        for (int axis = 0; axis < 3; ++axis) {
            // Lines along the axis: outer cells below it (stride of them in a row), inner above.
            const std::size_t length = n[axis];
            const std::size_t outer = cells / (stride * length);
            for (std::size_t o = 0; o < outer; ++o) {
                for (std::size_t i = 0; i < stride; ++i) {
                    const std::size_t base = o * stride * length + i;
                    for (std::size_t k = 0; k < length; ++k) {
                        const std::size_t from = k - std::min(k, r);
                        const std::size_t to = k + std::min(length - 1 - k, r);
                        std::uint8_t any = 0;
                        for (std::size_t d = from; d <= to; ++d)
                            any |= nearSources[base + d * stride];
                        grown[base + k * stride] = any;
                    }
                }
            }
            nearSources.swap(grown);
            stride *= length;
        }
    }

    // The blocks are runs of 2^shift consecutive cells, at most MaxBlocks of them.
    static int BlockShift(std::size_t cells)
    {
        int shift = 0;
        while ((cells - 1) >> shift >= MaxBlocks)
            ++shift;
        return shift;
    }

    // Sets the grid's size for the cell width when it needs at most limit cells.
    bool FitCells(double limit)
    {
        inverseCell = 1.0 / cell;
        const double nx = std::floor((high.x - low.x) * inverseCell) + 1.0;
        const double ny = std::floor((high.y - low.y) * inverseCell) + 1.0;
        const double nz = std::floor((high.z - low.z) * inverseCell) + 1.0;
        if (!(nx * ny * nz <= limit))
            return false;
        size[0] = static_cast<int>(nx);
        size[1] = static_cast<int>(ny);
        size[2] = static_cast<int>(nz);
        return true;
    }

    bool Inside(const AtomPosition& p) const
    {
        return (p.x >= low.x) & (p.x <= high.x) & (p.y >= low.y) & (p.y <= high.y) & (p.z >= low.z)
            & (p.z <= high.z);
    }

    // A cell, its place in the grid and the cells of its row within reach.
    struct Around {
        std::size_t cell = 0;
        int x = 0, y = 0, z = 0;
        std::size_t fromX = 0, toX = 0; // the row's first and last cells within reach
    };

    Around AroundCell(std::size_t c) const
    {
        const std::size_t width = static_cast<std::size_t>(size[0]);
        const std::size_t rows = static_cast<std::size_t>(size[1]);
        Around around;
        around.cell = c;
        around.x = static_cast<int>(c % width);
        around.y = static_cast<int>(c / width % rows);
        around.z = static_cast<int>(c / width / rows);
        around.fromX = static_cast<std::size_t>(std::max(around.x - reach, 0));
        around.toX = static_cast<std::size_t>(std::min(around.x + reach, size[0] - 1));
        return around;
    }

    // The sources around a cell are taken the nearest cells first, so that a search that stops at
    // the first source reached stops early: the cell itself, the rest of its row, then the rows
    // by their distance from it (NearestRows).
    static constexpr std::array<std::array<int, 2>, 25> NearestRows
        = { { { 0, 0 }, { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 }, { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 },
            { -2, 0 }, { 2, 0 }, { 0, -2 }, { 0, 2 }, { -2, -1 }, { 2, -1 }, { -2, 1 }, { 2, 1 }, { -1, -2 },
            { 1, -2 }, { -1, 2 }, { 1, 2 }, { -2, -2 }, { 2, -2 }, { -2, 2 }, { 2, 2 } } };

    // The rows within reach: the first nine of NearestRows for reach 1, all for reach 2.
    std::size_t RowCount() const { return reach == 1 ? 9 : NearestRows.size(); }

    // Where row r of NearestRows starts in start (at the cell of fromX), or false when it lies
    // outside the grid.
    bool RowAround(const Around& around, std::size_t r, std::size_t& row) const
    {
        const int y = around.y + NearestRows[r][0];
        const int z = around.z + NearestRows[r][1];
        if (y < 0 || y >= size[1] || z < 0 || z >= size[2])
            return false;
        row = (static_cast<std::size_t>(z) * static_cast<std::size_t>(size[1]) + static_cast<std::size_t>(y))
                * static_cast<std::size_t>(size[0])
            + around.fromX;
        return true;
    }

    // Whether a source of the cells around p's (reach cells each way) is within the distance,
    // each row found only when the nearer ones had none: the way for a cell of one or two atoms.
    bool Reaches(const AtomPosition& p, const Around& around) const
    {
        const std::size_t c = around.cell;
        const std::size_t x = static_cast<std::size_t>(around.x);
        if (Within(p, start[c], start[c + 1]) || Within(p, start[c - (x - around.fromX)], start[c])
            || Within(p, start[c + 1], start[c + 1 + (around.toX - x)]))
            return true;
        const std::size_t width = around.toX - around.fromX + 1;
        std::size_t row = 0;
        for (std::size_t r = 1; r < RowCount(); ++r) {
            if (RowAround(around, r, row) && Within(p, start[row], start[row + width]))
                return true;
        }
        return false;
    }

    // The runs of sorted around a cell in the same order, found once for the many atoms of a cell.
    struct Runs {
        std::size_t count = 0;
        std::array<Index, 27> from {};
        std::array<Index, 27> to {};
    };

    void Gather(const Around& around, Runs& runs) const
    {
        runs.count = 0;
        const auto add = [&](Index begin, Index end) {
            if (begin == end)
                return;
            runs.from[runs.count] = begin;
            runs.to[runs.count] = end;
            ++runs.count;
        };
        const std::size_t c = around.cell;
        const std::size_t x = static_cast<std::size_t>(around.x);
        add(start[c], start[c + 1]);
        add(start[c - (x - around.fromX)], start[c]);
        add(start[c + 1], start[c + 1 + (around.toX - x)]);
        const std::size_t width = around.toX - around.fromX + 1;
        std::size_t row = 0;
        for (std::size_t r = 1; r < RowCount(); ++r) {
            if (RowAround(around, r, row))
                add(start[row], start[row + width]);
        }
    }

    bool Reaches(const AtomPosition& p, const Runs& runs) const
    {
        for (std::size_t r = 0; r < runs.count; ++r) {
            if (Within(p, runs.from[r], runs.to[r]))
                return true;
        }
        return false;
    }

    // Whether one of sorted[from .. to) is within the distance of p.
    bool Within(const AtomPosition& p, std::size_t from, std::size_t to) const
    {
        for (std::size_t s = from; s < to; ++s) {
            const double dx = sorted[s].x - p.x;
            const double dy = sorted[s].y - p.y;
            const double dz = sorted[s].z - p.z;
            if (dx * dx + dy * dy + dz * dz <= squared)
                return true;
        }
        return false;
    }

    void Cell(const AtomPosition& p, int cell3[3]) const
    {
        cell3[0] = CellOf((p.x - low.x) * inverseCell, size[0]);
        cell3[1] = CellOf((p.y - low.y) * inverseCell, size[1]);
        cell3[2] = CellOf((p.z - low.z) * inverseCell, size[2]);
    }
    std::size_t CellIndex(const AtomPosition& p) const
    {
        int c[3];
        Cell(p, c);
        return (static_cast<std::size_t>(c[2]) * static_cast<std::size_t>(size[1])
                   + static_cast<std::size_t>(c[1]))
            * static_cast<std::size_t>(size[0])
            + static_cast<std::size_t>(c[0]);
    }

    double distance;
    double squared;
    double cell = 1.0;
    double inverseCell = 1.0; // cells are found by multiplying, not dividing
    int reach = 1; // cells searched each way around an atom's own
    bool sameCellReaches = false; // an atom in a cell with a source is within the distance
    AtomPosition low; // the box of the sources
    AtomPosition high;
    AtomPosition reachLow; // the box widened by the distance
    AtomPosition reachHigh;
    int size[3] = { 1, 1, 1 };
    int shift = 0; // of the blocks of cells
    std::vector<Index> start; // rows of size[0] cells, planes of size[1] rows
    std::vector<AtomPosition> sorted; // the sources in cell order
    std::vector<std::uint8_t> nearSources; // by cell; empty when every cell counts as near
};

template <typename Index>
void MarkWithin(
    std::span<const AtomPosition> positions, const Bytes& source, double distance, Bytes& selected)
{
    const SourceGrid<Index> grid(positions, source, distance);
    grid.MarkReached(positions, source, selected);
}

} // namespace

void SelectionExpression::Evaluate(const AtomTable& table, std::vector<std::uint8_t>& selected) const
{
    selected.assign(table.atomCount, 0);
    EvaluateNode(root, table, selected);
}

void SelectionExpression::EvaluateNode(
    int index, const AtomTable& table, std::vector<std::uint8_t>& selected) const
{
    const Node& node = nodes[static_cast<std::size_t>(index)];
    const std::size_t count = table.atomCount;
    // selected holds count zeros on entry.
    switch (node.op) {
    case Op::All:
        std::fill(selected.begin(), selected.end(), std::uint8_t { 1 });
        return;
    case Op::None:
        return;
    case Op::Hydrogen:
        if (table.Has(table.elementNumber))
            Mark(table.elementNumber, selected, [](std::uint8_t z) { return z == 1; });
        return;
    case Op::Element:
        if (table.Has(table.elementNumber))
            Mark(table.elementNumber, selected, [&](std::uint8_t z) {
                return std::find(node.elements.begin(), node.elements.end(), z) != node.elements.end();
            });
        return;
    case Op::Water:
        if (table.Has(table.residueName))
            Mark(table.residueName, selected, [](std::string_view name) {
                return std::find(WaterNames.begin(), WaterNames.end(), name) != WaterNames.end();
            });
        return;
    case Op::Name:
        if (table.Has(table.atomName))
            MarkNames(table.atomName, node.names, selected);
        return;
    case Op::ResidueName:
        if (table.Has(table.residueName))
            MarkNames(table.residueName, node.names, selected);
        return;
    case Op::Chain:
        if (table.Has(table.chain))
            MarkNames(table.chain, node.names, selected);
        return;
    case Op::ResidueNumber:
        if (table.Has(table.residueNumber))
            MarkRanges(table.residueNumber, node.ranges, selected);
        return;
    case Op::Serial:
        if (table.Has(table.serial))
            MarkRanges(table.serial, node.ranges, selected);
        return;
    case Op::Index:
        for (const Range& range : node.ranges) {
            // 1-based and inclusive; the parser keeps first >= 1.
            const auto first = static_cast<std::uint64_t>(range.first - 1);
            if (first >= count)
                continue;
            const std::size_t end = static_cast<std::uint64_t>(range.last) >= count
                ? count
                : static_cast<std::size_t>(range.last);
            std::fill(selected.begin() + static_cast<std::ptrdiff_t>(first),
                selected.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t { 1 });
        }
        return;
    case Op::Not:
        EvaluateNode(node.children[0], table, selected);
        for (std::uint8_t& s : selected)
            s ^= 1;
        return;
    case Op::And:
    case Op::Or: {
        EvaluateNode(node.children[0], table, selected);
        Bytes other(count);
        for (std::size_t c = 1; c < node.children.size(); ++c) {
            std::fill(other.begin(), other.end(), std::uint8_t { 0 });
            EvaluateNode(node.children[c], table, other);
            if (node.op == Op::And) {
                for (std::size_t i = 0; i < count; ++i)
                    selected[i] &= other[i];
            } else {
                for (std::size_t i = 0; i < count; ++i)
                    selected[i] |= other[i];
            }
        }
        return;
    }
    case Op::Within: {
        Bytes source(count);
        EvaluateNode(node.children[0], table, source);
        if (!table.Has(table.position))
            return;
        if (count < std::numeric_limits<std::uint32_t>::max())
            MarkWithin<std::uint32_t>(table.position, source, node.distance, selected);
        else
            MarkWithin<std::size_t>(table.position, source, node.distance, selected);
        return;
    }
    }
}
