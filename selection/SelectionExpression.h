// SelectionExpression: which atoms an expression such as "chain A and not hydrogen" names.
//
// Grammar (keywords in any case; names, residue names and chains as written in the file):
//   expression := term { "or" term }
//   term       := factor { "and" factor }
//   factor     := "not" factor | "within" DISTANCE "of" factor | "(" expression ")" | test
//   test       := "all" | "none" | "hydrogen" | "water"
//               | "element" SYMBOLS | "name" NAMES | "resname" NAMES | "chain" NAMES
//               | "resid" RANGES | "index" RANGES | "serial" RANGES
// A list is values separated by commas ("C,N,O", "CA, CB"); a value is a run of characters other
// than blanks, commas and parentheses, and the first value after a keyword is taken as a value
// even when it reads like a keyword ("name or"). A range is N or N-M with N <= M, either end may
// be negative ("resid -3--1"); "index" counts atoms from 1 in file order. DISTANCE is in angstrom,
// digits with an optional fraction ("5", "4.5"); "within D of E" selects every atom no farther
// than D from an atom of E, E's atoms included. "within" and "not" bind as tightly as a test:
// "within 5 of chain A and water" is "(within 5 of chain A) and water".
//
// "hydrogen" is atomic number 1; "water" is a residue named HOH, WAT, H2O, DOD, D2O, SOL, SPC,
// TIP, TIP3, TIP4, TIP5, T3P, T4P or T5P. An atom whose position is not finite or lies more than
// 1e9 angstrom from the origin is within no distance of anything.
//
// Parse checks the whole text; a mistake gives its column (1-based, counted in characters of the
// UTF-8 text) and what was expected there. Evaluate gives one byte per atom, 1 selected and 0
// not; it costs time linear in the atoms for every test ("within" goes through a grid of cells
// about as wide as the distance, never over all pairs) and aborts like any vector when the heap
// is exhausted.
#pragma once

#include "selection/AtomTable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The atomic number of an element symbol in any case ("C", "cl"), 0 for none.
using ElementLookup = int (*)(std::string_view symbol);

struct SelectionError {
    int column = 0; // 1-based; one past the last character for a text that ends too early
    std::string expected; // "expected 'of' after the distance, found 'chain'"
    // "column 12: expected 'of' after the distance, found 'chain'"
    std::string Message() const;
};

class SelectionExpression {
public:
    // Parentheses, "not" and "within" nest at most this deep.
    static constexpr int MaxNesting = 256;
    static constexpr double MaxCoordinate = 1e9;

    // The values from first to last, both included.
    struct Range {
        std::int64_t first = 0;
        std::int64_t last = 0;
    };

    // An expression that selects nothing until a Parse succeeds.
    SelectionExpression();

    // Replaces the expression; on failure it stays as it was and error says why.
    [[nodiscard]] bool Parse(std::string_view text, ElementLookup lookup, SelectionError& error);

    // selected.size() becomes table.atomCount.
    void Evaluate(const AtomTable& table, std::vector<std::uint8_t>& selected) const;

private:
    enum class Op : std::uint8_t {
        All,
        None,
        Hydrogen,
        Water,
        Element,
        Name,
        ResidueName,
        Chain,
        ResidueNumber,
        Index,
        Serial,
        Within,
        Not,
        And,
        Or,
    };
    struct Node {
        Op op = Op::None;
        double distance = 0.0; // Within
        std::vector<int> children; // Within and Not: one; And, Or: two or more
        std::vector<std::string> names; // Name, ResidueName, Chain
        std::vector<int> elements; // Element
        std::vector<Range> ranges; // ResidueNumber, Index, Serial
    };
    friend class SelectionParser;

    void EvaluateNode(int node, const AtomTable& table, std::vector<std::uint8_t>& selected) const;

    std::vector<Node> nodes;
    int root = 0;
};
