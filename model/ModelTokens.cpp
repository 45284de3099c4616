#include "model/ModelTokens.h"

#include "geometry/Numeric.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

static_assert(ModelLineReader::PieceLength < 256, "token references are single bytes");

ModelLineReader::ModelLineReader(std::string_view text)
    : text_(text)
{
}

ModelLineReader::ModelLineReader(std::FILE* file)
    : file_(file)
{
}

int ModelLineReader::NextByte()
{
    if (file_ != nullptr)
        return std::getc(file_);
    if (position_ >= text_.size())
        return -1;
    return static_cast<unsigned char>(text_[position_++]);
}

int ModelLineReader::PeekByte()
{
    if (file_ != nullptr) {
        const int c = std::getc(file_);
        if (c != EOF)
            std::ungetc(c, file_);
        return c;
    }
    return position_ < text_.size() ? static_cast<unsigned char>(text_[position_]) : -1;
}

std::int16_t ModelLineReader::ReadTokens()
{
    storedTokens_ = 0;

    // 1. One piece: up to PieceLength characters, through the line end if it comes first.
    int length = 0;
    bool readAny = false;
    while (length < PieceLength) {
        const int c = NextByte();
        if (c < 0)
            break;
        readAny = true;
        if (c == '\r' && PeekByte() == '\n')
            continue; // text mode: CR LF is a line end of one character
        line_[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (!readAny)
        return -1;
    line_[length] = '\0';
    // An embedded zero byte ends the piece's text.
    const int textLength = static_cast<int>(std::strlen(line_));

    // 2. Upper-case a-z by hand: the C library's toupper depends on the locale.
    for (int i = 0; i < textLength; ++i) {
        if (line_[i] >= 'a' && line_[i] <= 'z')
            line_[i] = static_cast<char>(line_[i] - 'a' + 'A');
    }

    // 3. Split at separators (0-32 and 128-255), terminating each token in place.
    auto isSeparator = [](char c) {
        const unsigned char byte = static_cast<unsigned char>(c);
        return byte <= 32 || byte >= 128;
    };
    std::int16_t count = 0;
    int i = 0;
    while (i < textLength) {
        if (isSeparator(line_[i])) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < textLength && !isSeparator(line_[i]))
            ++i;
        if (storedTokens_ < TokenTableSize)
            tokens_[storedTokens_++]
                = { static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(i - start) };
        ++count;
        line_[i] = '\0'; // a separator or the closing zero
    }
    return count;
}

std::string_view ModelLineReader::Token(int index) const
{
    assert(index >= 0 && index < storedTokens_ && "ModelLineReader::Token: no such token on this line");
    return std::string_view(line_ + tokens_[index].start, tokens_[index].length);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::int32_t ParsePlaceNumber(std::string_view token)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    // Beyond 2^31 the value only saturates, so stop growing there.
    constexpr std::int64_t cap = std::int64_t { 1 } << 31;
    std::int64_t value = 0;
    for (; i < token.size() && IsDigit(token[i]); ++i)
        value = std::min(value * 10 + (token[i] - '0'), cap);
    return SaturateToInt32(negative ? -value : value);
}

float ParseCoordinate(std::string_view token)
{
    // Scan the grammar by hand; strtod would also take INF, NAN and hexadecimal numbers.
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    const std::size_t mantissaStart = i;
    // The decimal exponent of the first significant digit, relative to the decimal point; used only
    // to tell overflow from underflow when the value is beyond the range of a double.
    std::int64_t magnitude = 0;
    bool significant = false;
    int digits = 0;
    for (; i < token.size() && IsDigit(token[i]); ++i, ++digits) {
        if (significant)
            ++magnitude;
        else if (token[i] != '0')
            significant = true;
    }
    if (i < token.size() && token[i] == '.') {
        for (++i; i < token.size() && IsDigit(token[i]); ++i, ++digits) {
            if (!significant) {
                --magnitude;
                if (token[i] != '0')
                    significant = true;
            }
        }
    }
    if (digits == 0)
        return 0.0f; // no leading number, also for "-", "." and "+.E5"
    std::size_t end = i;
    if (i < token.size() && token[i] == 'E') {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < token.size() && (token[j] == '+' || token[j] == '-')) {
            negativeExponent = token[j] == '-';
            ++j;
        }
        if (j < token.size() && IsDigit(token[j])) {
            std::int64_t exponent = 0;
            for (; j < token.size() && IsDigit(token[j]); ++j)
                exponent = std::min<std::int64_t>(exponent * 10 + (token[j] - '0'), 1'000'000);
            magnitude += negativeExponent ? -exponent : exponent;
            end = j;
        }
    }
    if (!significant)
        return negative ? -0.0f : 0.0f;

    // from_chars takes no '+', and is independent of the locale.
    double value = 0.0;
    const char* first = token.data() + mantissaStart;
    const std::from_chars_result result = std::from_chars(first, token.data() + end, value);
    if (result.ec == std::errc::result_out_of_range)
        value = magnitude >= 0 ? std::numeric_limits<double>::max() : 0.0;
    else if (result.ec != std::errc() || result.ptr != token.data() + end)
        value = 0.0; // cannot happen: the prefix was scanned to fit the grammar
    return ToFiniteFloat(negative ? -value : value);
}
