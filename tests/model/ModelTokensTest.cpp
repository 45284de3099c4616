// Reading lines into tokens, and the two decimal conversions, as tables.
#include "model/ModelTokens.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each read as its tokens joined by '|', or "END" for -1; a count beyond the table is shown as
// "(n tokens)".
std::vector<std::string> ReadAll(ModelLineReader& reader)
{
    std::vector<std::string> reads;
    for (;;) {
        // A blank line gives 0 and is recorded as an empty string, so only a negative count may
        // end the loop; stopping at 0 would lose every line after the first blank one.
        const std::int16_t count = reader.ReadTokens();
        if (count < 0) {
            reads.push_back("END");
            return reads;
        }
        std::string joined;
        // The loop runs to the stored count and not to the returned one, because a line can have
        // more tokens than the table keeps, and Token(i) has to stay inside the table.
        for (int i = 0; i < reader.StoredTokenCount(); ++i) {
            if (i > 0)
                joined += '|';
            joined += reader.Token(i);
        }
        // With 127 tokens on the line and 64 stored, the text is the 64 joined tokens followed by
        // "(127 tokens)".
        if (count != reader.StoredTokenCount())
            joined.append("(").append(std::to_string(count)).append(" tokens)");
        reads.push_back(joined);
    }
}

// N counts the closing zero of the literal, hence N - 1. Building the string from a plain pointer
// would stop at the first embedded zero: "A B\0C D\nE\n" has to arrive as 10 bytes, not 3.
template <std::size_t N> std::string Bytes(const char (&text)[N]) { return std::string(text, N - 1); }

// count tokens "X" joined by the separator.
std::string OneCharacterTokens(int count, const char* separator)
{
    // The first token stands before the loop, so 127 tokens make 127 + 126 = 253 characters, which
    // still fit one piece of 254.
    std::string line = "X";
    for (int i = 1; i < count; ++i)
        line += std::string(separator) + "X";
    return line;
}

// The text is a std::string so that zero bytes and the exact length reach the reader. The expected
// reads include the closing "END".
struct TokenCase {
    std::string name;
    std::string text;
    std::vector<std::string> reads;
};

// 254 characters fill one piece, so 300 letters read as 254 and 46. It must stay above the table,
// whose initialisers copy it.
const std::string a254(254, 'A');

// Literals are split after a hex escape because the escape takes in every hex digit that follows:
// "\x01C" would be the one byte 0x1C. When 254 characters fill a piece, the line end is left for
// the next read and comes back as an empty line.
const TokenCase tokenCases[] = {
    { "empty_text_is_the_end", "", { "END" } },
    { "blank_line_has_no_token", "\n", { "", "END" } },
    { "last_line_without_line_end", "A B", { "A|B", "END" } },
    { "upper_cases_a_to_z_only", "atom Red z9_{}\n", { "ATOM|RED|Z9_{}", "END" } },
    { "separators_0_to_32",
        "A\tB\x01"
        "C\x1f"
        "D E\n",
        { "A|B|C|D|E", "END" } },
    { "bytes_128_to_255_are_separators",
        "A\x80"
        "B\xff"
        "C\xc3\xa9"
        "D\n",
        { "A|B|C|D", "END" } },
    { "delete_is_not_a_separator",
        "A\x7f"
        "B\n",
        { "A\x7f"
          "B",
            "END" } },
    { "ctrl_z_is_a_separator",
        "A\x1a"
        "B\nC\n",
        { "A|B", "C", "END" } },
    { "nul_ends_the_text_of_its_line", Bytes("A B\0C D\nE\n"), { "A|B", "E", "END" } },
    { "nul_first_gives_an_empty_line", Bytes("\0A\nB\n"), { "", "B", "END" } },
    { "crlf_is_one_line_end", "A\r\nB\r\n", { "A", "B", "END" } },
    { "lone_cr_is_a_separator", "A\rB\n", { "A|B", "END" } },
    { "cr_at_the_end_is_a_separator", "A\r", { "A", "END" } },
    { "cr_cr_lf_keeps_the_first_cr", "A\r\r\nB", { "A", "B", "END" } },
    { "300_characters_are_two_pieces", std::string(300, 'A') + "\nB\n",
        { a254, std::string(46, 'A'), "B", "END" } },
    { "254_characters_and_line_end_are_two_lines", a254 + "\nB\n", { a254, "", "B", "END" } },
    { "253_characters_and_crlf_are_one_line", a254.substr(1) + "\r\nB\n", { a254.substr(1), "B", "END" } },
    { "254_characters_and_crlf_are_two_lines", a254 + "\r\nB\n", { a254, "", "B", "END" } },
    // 127 tokens: the first 64 are kept, all are counted.
    { "more_tokens_than_the_table_holds", OneCharacterTokens(127, " ") + "\n",
        { OneCharacterTokens(64, "|") + "(127 tokens)", "END" } },
};

TEST(ModelTokens, ReadTokensFromText)
{
    for (const TokenCase& c : tokenCases) {
        ModelLineReader reader(c.text);
        EXPECT_EQ(ReadAll(reader), c.reads) << c.name;
    }
}

// The file-backed reader looks one byte ahead for CR LF with ungetc; it must see the same lines.
TEST(ModelTokens, ReadTokensFromAFileGivesTheSameLines)
{
    for (const TokenCase& c : tokenCases) {
        // tmpfile opens in binary mode, so CR LF and Ctrl-Z bytes are stored and read back
        // unchanged.
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(c.text.data(), 1, c.text.size(), file), c.text.size());
        // A stream open for update needs a repositioning call between writing and reading; this
        // one also returns to the first byte.
        std::rewind(file);
        ModelLineReader reader(file);
        EXPECT_EQ(ReadAll(reader), c.reads) << c.name;
        std::fclose(file);
    }
}

// The expected value is compared exactly, without a tolerance, so it has to be the float nearest
// to the decimal text.
struct CoordinateCase {
    const char* token;
    float expected;
};

// Letters are in upper case, as the reader delivers them. The size of the whole number decides,
// not its exponent alone: 0.001E310 is 1E307 and saturates, while 0E99999999999 stays 0.
const CoordinateCase coordinateCases[] = {
    { "1.5", 1.5f },
    { "-2", -2.0f },
    { "+3", 3.0f },
    { ".5", 0.5f },
    { "5.", 5.0f },
    { "-.25", -0.25f },
    { "1E3", 1000.0f },
    { "1E+3", 1000.0f },
    { "2.5E-1", 0.25f },
    { "1.2345678", 1.2345678f },
    // The conversion stops at the first character that does not fit.
    { "1E", 1.0f },
    { "1E+", 1.0f },
    { "1EX", 1.0f },
    { "1.5.3", 1.5f },
    { "12ABC", 12.0f },
    { "3,5", 3.0f }, // never a decimal comma, whatever the locale
    // No leading number gives 0: words, and what strtod would read as special or hexadecimal.
    { "ABC", 0.0f },
    { "-", 0.0f },
    { ".", 0.0f },
    { "-.E3", 0.0f },
    { "--1", 0.0f },
    { "E5", 0.0f },
    { "INF", 0.0f },
    { "-INF", 0.0f },
    { "NAN", 0.0f },
    { "INFINITY", 0.0f },
    { "0X10", 0.0f },
    { "0X1P3", 0.0f },
    // Beyond the float range: saturated; below it: 0 or a subnormal.
    { "1E39", FLT_MAX },
    { "-1E39", -FLT_MAX },
    { "3.5E38", FLT_MAX },
    { "1E400", FLT_MAX },
    { "-1E400", -FLT_MAX },
    { "1E99999999999999999999", FLT_MAX },
    { "0.001E310", FLT_MAX },
    { "1E-40", 1e-40f },
    { "1E-50", 0.0f },
    { "1E-400", 0.0f },
    { "1000E-330", 0.0f },
    { "0E99999999999", 0.0f },
    { "0.0000E400", 0.0f },
};

TEST(ModelTokens, ParseCoordinate)
{
    for (const CoordinateCase& c : coordinateCases) {
        const float value = ParseCoordinate(c.token);
        EXPECT_TRUE(std::isfinite(value)) << c.token;
        EXPECT_EQ(value, c.expected) << c.token;
    }
    // -0 compares equal to 0, so a table row could not show a lost sign; signbit can.
    EXPECT_TRUE(std::signbit(ParseCoordinate("-0")));
}

struct PlaceCase {
    const char* token;
    std::int32_t expected;
};

// 65537 has to come back whole, since cut to 16 bits it would be 1, a valid place. The lowest
// value is written as -2147483647 - 1 because 2147483648 does not fit an int. The row of 32 nines
// is too large even for 64 bits, so saturation cannot rest on a wider integer type.
const PlaceCase placeCases[] = {
    { "1", 1 },
    { "256", 256 },
    { "+7", 7 },
    { "-3", -3 },
    { "007", 7 },
    { "3A", 3 },
    { "1.9", 1 },
    { "A", 0 },
    { "", 0 },
    { "-", 0 },
    { "0X10", 0 },
    { "65537", 65537 },
    { "2147483647", 2147483647 },
    { "2147483648", 2147483647 },
    { "99999999999", 2147483647 },
    { "-2147483648", -2147483647 - 1 },
    { "-99999999999", -2147483647 - 1 },
    { "99999999999999999999999999999999", 2147483647 },
};

TEST(ModelTokens, ParsePlaceNumber)
{
    for (const PlaceCase& c : placeCases)
        EXPECT_EQ(ParsePlaceNumber(c.token), c.expected) << c.token;
}

} // namespace
