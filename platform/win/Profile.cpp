#include "platform/win/Profile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A settings file larger than this is not ours; it is neither read nor rewritten.
constexpr long MaxFileBytes = 16L * 1024 * 1024;

struct Lines {
    std::vector<std::string> text; // each line without its '\n' (a '\r' before it stays)
    bool crlf = false; // the file ends its lines with "\r\n": new lines do the same
    bool readable = true;
};

Lines ReadLines(const std::string& path)
{
    Lines lines;
    // Only a regular file is a settings file. Opening a FIFO would wait for a writer (the program
    // would never start), a device may never end, and a directory reads nothing but cannot be
    // replaced: each is neither read nor rewritten. O_NONBLOCK makes the open itself return.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return lines;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        lines.readable = false;
        return lines;
    }
    std::FILE* file = ::fdopen(descriptor, "rb");
    if (file == nullptr) {
        ::close(descriptor);
        lines.readable = false;
        return lines;
    }
    std::string all;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        all.append(chunk, got);
        if (all.size() > static_cast<std::size_t>(MaxFileBytes)) {
            lines.readable = false;
            break;
        }
    }
    std::fclose(file);
    if (!lines.readable)
        return lines;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        lines.text.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    lines.crlf = !lines.text.empty() && !lines.text.front().empty() && lines.text.front().back() == '\r';
    return lines;
}

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The name of a "[name]" line, or false for any other line.
bool SectionName(std::string_view line, std::string_view* name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    std::size_t close = line.find(']');
    *name = Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

// The key and value of a "key=value" line; comments (';') and other lines give false.
bool KeyValue(std::string_view line, std::string_view* key, std::string_view* value)
{
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';')
        return false;
    std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return false;
    *key = Trim(trimmed.substr(0, equals));
    *value = Trim(trimmed.substr(equals + 1));
    return true;
}

// Lines [begin, end) of the first section with that name: begin is its header line.
bool FindSection(const Lines& lines, std::string_view section, std::size_t* begin, std::size_t* end)
{
    std::size_t count = lines.text.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view name;
        if (!SectionName(lines.text[i], &name) || !SameName(name, section))
            continue;
        std::size_t j = i + 1;
        while (j < count && !SectionName(lines.text[j], &name))
            ++j;
        *begin = i;
        *end = j;
        return true;
    }
    return false;
}

bool FindKey(const Lines& lines, std::size_t begin, std::size_t end, std::string_view key, std::size_t* at,
    std::string_view* value)
{
    for (std::size_t i = begin + 1; i < end; ++i) {
        std::string_view name;
        if (KeyValue(lines.text[i], &name, value) && SameName(name, key)) {
            *at = i;
            return true;
        }
    }
    return false;
}

bool Lookup(const char* section, const char* key, const char* file, std::string* value)
{
    if (section == nullptr || key == nullptr || file == nullptr)
        return false;
    Lines lines = ReadLines(ProfilePath(file));
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t at = 0;
    std::string_view found;
    if (!FindSection(lines, section, &begin, &end) || !FindKey(lines, begin, end, key, &at, &found))
        return false;
    value->assign(found);
    return true;
}

// Creates each missing directory of path's parent, private to the user.
bool MakeParentDirectories(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string directory = path.substr(0, slash);
        if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Writes to a fresh file beside the old one and renames it over, so that a failed write never
// leaves a half-written settings file.
bool WriteLines(const std::string& path, const Lines& lines)
{
    if (!MakeParentDirectories(path))
        return false;
    std::string temporary = path + ".XXXXXX";
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        return false;
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return false;
    }
    bool ok = true;
    for (const std::string& line : lines.text) {
        ok = ok && std::fwrite(line.data(), 1, line.size(), file) == line.size();
        ok = ok && std::fputc('\n', file) != EOF;
    }
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Names and values are written on one line: a line break in them would forge other entries.
bool FitsOneLine(const char* text) { return text == nullptr || std::strpbrk(text, "\r\n") == nullptr; }

std::int32_t ParseLeadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<std::int64_t>(INT32_MAX) + 1)
            value = static_cast<std::int64_t>(INT32_MAX) + 1; // saturate; the sign decides below
    }
    if (negative)
        return static_cast<std::int32_t>(std::max(-value, static_cast<std::int64_t>(INT32_MIN)));
    return static_cast<std::int32_t>(std::min(value, static_cast<std::int64_t>(INT32_MAX)));
}

} // namespace

std::string ProfilePath(const char* file)
{
    std::string name = file ? file : "";
    if (name.find('/') != std::string::npos)
        return name;
    // Relative XDG directories are to be ignored, as the base-directory rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string directory;
    if (config != nullptr && config[0] == '/') {
        directory = config;
    } else {
        const char* home = std::getenv("HOME");
        directory.assign(home != nullptr && home[0] != '\0' ? home : ".").append("/.config");
    }
    directory.append("/orbitrax/").append(name);
    return directory;
}

std::int32_t GetPrivateProfileLong(
    const char* section, const char* key, std::int32_t defaultValue, const char* file)
{
    std::string value;
    if (!Lookup(section, key, file, &value))
        return defaultValue;
    return ParseLeadingInteger(value);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file)
{
    std::int32_t value = GetPrivateProfileLong(section, key, defaultValue, file);
    return static_cast<UINT>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}

int GetPrivateProfileString(
    const char* section, const char* key, const char* defaultValue, char* buffer, int size, const char* file)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    std::string value;
    if (!Lookup(section, key, file, &value))
        value = defaultValue ? defaultValue : "";
    std::size_t copied = std::min(value.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, value.data(), copied);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file)
{
    if (section == nullptr || file == nullptr || !FitsOneLine(section) || !FitsOneLine(key)
        || !FitsOneLine(value))
        return FALSE;
    if (std::strchr(section, ']') != nullptr || (key != nullptr && std::strchr(key, '=') != nullptr))
        return FALSE;
    std::string path = ProfilePath(file);
    Lines lines = ReadLines(path);
    if (!lines.readable)
        return FALSE;
    std::string ending = lines.crlf ? "\r" : "";
    std::size_t begin = 0;
    std::size_t end = 0;
    bool haveSection = FindSection(lines, section, &begin, &end);
    auto& text = lines.text;
    if (key == nullptr) {
        if (haveSection)
            text.erase(text.begin() + static_cast<std::ptrdiff_t>(begin),
                text.begin() + static_cast<std::ptrdiff_t>(end));
        return WriteLines(path, lines) ? TRUE : FALSE;
    }
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on chains of operator+ here.
    std::string entry(key);
    entry.append("=").append(value ? value : "").append(ending);
    if (!haveSection) {
        if (value == nullptr)
            return TRUE; // nothing to delete
        if (!text.empty() && !Trim(text.back()).empty())
            text.push_back(ending);
        std::string header("[");
        header.append(section).append("]").append(ending);
        text.push_back(header);
        text.push_back(entry);
        return WriteLines(path, lines) ? TRUE : FALSE;
    }
    std::size_t at = 0;
    std::string_view old;
    if (FindKey(lines, begin, end, key, &at, &old)) {
        if (value == nullptr)
            text.erase(text.begin() + static_cast<std::ptrdiff_t>(at));
        else
            text[at] = entry;
    } else if (value != nullptr) {
        // After the section's last non-blank line, so blank separators stay before the next one.
        std::size_t last = end;
        while (last > begin + 1 && Trim(text[last - 1]).empty())
            --last;
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(last), entry);
    }
    return WriteLines(path, lines) ? TRUE : FALSE;
}
