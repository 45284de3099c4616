// Line-by-line reading of a structure file's text in memory, and locale-independent numbers.
//
// A line ends at LF, CR LF or a CR alone. Line numbers start at 1. Numbers are read with
// std::from_chars (never the C locale, which the desktop may have set to a decimal comma).
#pragma once

#include <cstdint>
#include <string_view>

class TextLines {
public:
    explicit TextLines(std::string_view text)
        : text_(text)
    {
    }

    // The next line without its line end; false at the end of the text.
    [[nodiscard]] bool Next(std::string_view& line);
    // The number of the line Next returned last.
    std::int64_t Number() const { return number_; }

private:
    std::string_view text_;
    std::size_t position_ = 0;
    std::int64_t number_ = 0;
};

// Blanks and tabs off both ends.
std::string_view Trim(std::string_view text);
// Columns [first, first + count) of a line, 0-based, shorter or empty where the line ends.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t count);
// The next blank-separated word of text from position (advanced past it); empty at the end.
std::string_view NextWord(std::string_view text, std::size_t& position);

// A decimal number making up the whole (trimmed) text: an optional sign, digits with an optional
// point, an optional exponent (E, e, D or d). False for anything else, for inf and nan, and for
// values beyond +-1e6 (a structure file's coordinates are angstrom; larger ones are corrupt).
[[nodiscard]] bool ParseCoordinateText(std::string_view text, double& value);
// A decimal integer making up the whole (trimmed) text, with an optional sign.
[[nodiscard]] bool ParseInteger(std::string_view text, std::int64_t& value);

// A PDB serial or residue number of width columns in hybrid-36: decimal up to 10^width - 1, then
// width base-36 digits that begin with an upper-case letter ("A0000" is 100000), then with a
// lower-case one. False for anything else (a blank field, "*****").
[[nodiscard]] bool ParseHybrid36(std::string_view field, std::size_t width, std::int64_t& value);

bool StartsWith(std::string_view text, std::string_view prefix);

// Up to 40 characters of a word for a message, unprintable bytes as '?', so that it always fits.
struct Shown {
    explicit Shown(std::string_view word)
    {
        const std::size_t n = word.size() < 40 ? word.size() : 40;
        for (std::size_t i = 0; i < n; ++i)
            text[i] = word[i] >= 32 && word[i] < 127 ? word[i] : '?';
        text[n] = '\0';
    }
    char text[41];
};
