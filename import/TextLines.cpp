#include "import/TextLines.h"

#include "import/Structure.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>

// Returns false in every case, so that a reader can record the problem and leave in one statement.
bool Fail(ReadProblem& problem, std::int64_t line, const char* format, ...)
{
    problem.line = line;
    std::va_list arguments;
    va_start(arguments, format);
    // A message longer than the buffer is cut, and still ends in a zero.
    std::vsnprintf(problem.text, sizeof problem.text, format, arguments);
    va_end(arguments);
    return false;
}

bool TextLines::Next(std::string_view& line)
{
    if (position_ >= text_.size())
        return false;
    const std::size_t end = text_.find('\n', position_);
    std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    std::size_t next = stop + 1;
    // A CR alone ends a line too (old Mac files); before an LF it is dropped.
    const void* cr = std::memchr(text_.data() + position_, '\r', stop - position_);
    if (cr != nullptr) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(cr) - text_.data());
        if (at + 1 != stop || end == std::string_view::npos) {
            stop = at;
            next = at + 1;
        } else {
            stop = at;
        }
    }
    line = text_.substr(position_, stop - position_);
    position_ = next;
    ++number_;
    return true;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

} // namespace

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view Columns(std::string_view line, std::size_t first, std::size_t count)
{
    // substr throws when it starts past the end, which short lines would cause. A count that
    // reaches too far is simply clamped.
    if (first >= line.size())
        return {};
    return line.substr(first, count);
}

// position must not exceed text.size() on entry.
std::string_view NextWord(std::string_view text, std::size_t& position)
{
    while (position < text.size() && IsBlank(text[position]))
        ++position;
    const std::size_t start = position;
    while (position < text.size() && !IsBlank(text[position]))
        ++position;
    return text.substr(start, position - start);
}

namespace {

// Plain decimals ("-12.345") of at most 15 digits, the coordinates of nearly every file: the
// digits as a whole number, exact in a double, divided by an exact power of ten is the correctly
// rounded value, the very double from_chars gives. False for anything else (exponents, more
// digits), which takes the general path.
bool ParsePlainDecimal(std::string_view text, double& value)
{
    static constexpr double Powers[]
        = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative)
        i = 1;
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = -1; // digits after the point; -1 before it
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (++count > 15)
                return false;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            if (fraction >= 0)
                ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (count == 0)
        return false;
    const double magnitude = static_cast<double>(digits) / Powers[fraction > 0 ? fraction : 0];
    if (magnitude > 1e6)
        return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

bool ParseCoordinateText(std::string_view text, double& value)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.size() > 64)
        return false;
    if (ParsePlainDecimal(text, value))
        return true;
    // Fortran writes exponents with D; from_chars takes only E. Letters other than an exponent's
    // (inf, nan, hexadecimal digits) are refused before the conversion sees them.
    char digits[65];
    std::size_t n = 0;
    for (const char c : text) {
        const bool numeric = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
        const bool exponent = c == 'e' || c == 'E' || c == 'd' || c == 'D';
        if (!numeric && !exponent)
            return false;
        digits[n++] = exponent ? 'e' : c;
    }
    double parsed = 0;
    const std::from_chars_result result = std::from_chars(digits, digits + n, parsed);
    if (result.ec != std::errc() || result.ptr != digits + n || !std::isfinite(parsed)
        || std::fabs(parsed) > 1e6)
        return false;
    value = parsed;
    return true;
}

bool ParseInteger(std::string_view text, std::int64_t& value)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    std::int64_t parsed = 0;
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // A value beyond 64 bits sets ec and is refused, not wrapped.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

bool ParseHybrid36(std::string_view field, std::size_t width, std::int64_t& value)
{
    const std::string_view text = Trim(field);
    if (text.empty() || width == 0 || width > 8)
        return false;
    const char lead = text.front();
    const bool upper = lead >= 'A' && lead <= 'Z';
    const bool lower = lead >= 'a' && lead <= 'z';
    if (!upper && !lower)
        return ParseInteger(text, value);
    if (text.size() != width)
        return false;
    std::int64_t number = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (upper && c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        else if (lower && c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        if (digit < 0)
            return false;
        number = number * 36 + digit;
    }
    std::int64_t power36 = 1; // 36^(width - 1)
    std::int64_t power10 = 10; // 10^width
    for (std::size_t i = 1; i < width; ++i) {
        power36 *= 36;
        power10 *= 10;
    }
    // Upper case runs on from 10^width; lower case from there plus the 26 x 36^(width-1) upper values.
    value = upper ? number - 10 * power36 + power10 : number + 16 * power36 + power10;
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}
