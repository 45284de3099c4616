// Reading a model file line by line into tokens, and the decimal conversions of its operands.
//
// ModelLineReader::ReadTokens reads the next line through a 255-byte buffer, so that existing
// model files split into lines, and their messages count lines, the same on every system:
// - At most 254 characters per read, the line end included when it fits; a longer line is read in
//   pieces of 254 characters and each piece counts as a line of its own. A line of exactly 254
//   characters and its line end thus counts as two lines.
// - Line ends of either kind read alike: a carriage return immediately before a line feed is
//   dropped before the characters are counted; any other carriage return is kept (a separator).
// - An embedded zero byte ends the text of its piece (the buffer is a C string); the piece still
//   counts as a line. Ctrl-Z (0x1A) is an ordinary separator, not the end of the file.
// - Letters a-z become upper case (by hand: never the C locale).
// - Separators are the bytes 0-32 and 128-255; a token is a maximal run of other bytes and is
//   terminated in place in the buffer.
// ReadTokens returns the number of tokens, or -1 at the end of the text (or on a read error). The
// table keeps the first 64 tokens; further tokens are counted but not kept, so a 127-token line
// still counts as having 127.
//
// The conversions are locale-independent and defined for every token:
// - ParsePlaceNumber: an optional sign, then decimal digits; stops at the first other character;
//   no leading digit gives 0. Saturates to the 32-bit range (99999999999 gives 2147483647).
// - ParseCoordinate: an optional sign, digits with an optional decimal point, an optional exponent
//   introduced by E; stops at the first character that does not fit, no leading number gives 0.
//   "INF", "NAN" and "0X10" are thus 0 (and 0). Values beyond the float range saturate to
//   +-FLT_MAX ("1E39" gives FLT_MAX); values too small for a float become 0 or a subnormal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

class ModelLineReader {
public:
    static constexpr int LineBufferSize = 255;
    static constexpr int PieceLength = LineBufferSize - 1; // characters per read, line end included
    static constexpr int TokenTableSize = 64;

    // Reads from text in memory; the text must outlive the reader.
    explicit ModelLineReader(std::string_view text);
    // Reads from an open file; the reader neither opens nor closes it.
    explicit ModelLineReader(std::FILE* file);

    ModelLineReader(const ModelLineReader&) = delete;
    ModelLineReader& operator=(const ModelLineReader&) = delete;

    [[nodiscard]] std::int16_t ReadTokens();

    // The tokens of the last line kept in the table: min(count, TokenTableSize).
    int StoredTokenCount() const { return storedTokens_; }
    // Token index (0-based) of the last line; index < StoredTokenCount().
    std::string_view Token(int index) const;

private:
    // The next byte (0..255) of the input, or -1 at its end.
    int NextByte();
    int PeekByte();

    std::string_view text_;
    std::size_t position_ = 0;
    std::FILE* file_ = nullptr;

    char line_[LineBufferSize] = {};
    struct TokenReference {
        std::uint8_t start;
        std::uint8_t length;
    };
    TokenReference tokens_[TokenTableSize] = {};
    int storedTokens_ = 0;
};

std::int32_t ParsePlaceNumber(std::string_view token);
float ParseCoordinate(std::string_view token);
