#include "platform/win/Profile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A settings file larger than this is not ours; it is neither read nor rewritten.
constexpr std::size_t MaxFileBytes = std::size_t { 16 } * 1024 * 1024;
// More links than this in a row are a loop.
constexpr int MaxLinkHops = 40;
// A temporary of a save is ".<name>.orbitrax-tmp-" and six letters or digits: a name no person
// gives a backup, so the clean-up at start can tell it beyond doubt. A long name is cut so that
// the temporary's still fits the system's 255 bytes.
constexpr char TemporaryInfix[] = ".orbitrax-tmp-";
constexpr std::size_t TemporaryLetters = 6;
constexpr std::size_t MaxNameBytes = 255;
constexpr char LockSuffix[] = ".lock";
// How long a save waits for another program's lock (a viewer stopped in its save, a hung network
// file system) before it leaves the file as it is.
constexpr int LockWaitMilliseconds = 3000;
constexpr int LockPollMilliseconds = 50;
// A UTF-8 byte-order mark some editors put first: not part of the first line.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

long failWritesAfter = -1; // FailProfileWritesAfter

struct Lines {
    std::vector<std::string> text; // each line without its '\n' (a '\r' before it stays)
    bool crlf = false; // the file ends its lines with "\r\n": new lines do the same
    bool byteOrderMark = false; // the file starts with one: kept in front of the first line
    ProfileState state = ProfileState::Missing;
    mode_t mode = 0600; // the permission bits of the file read, kept when it is replaced
    uid_t owner = 0; // the file's owner and group, kept when it is replaced (Readable only)
    gid_t group = 0;
};

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int descriptor)
        : fd(descriptor)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int Get() const { return fd; }
    bool Valid() const { return fd >= 0; }
    // The result of close(), which reports delayed write errors.
    bool Close()
    {
        if (fd < 0)
            return true;
        const bool ok = ::close(fd) == 0;
        fd = -1;
        return ok;
    }

private:
    int fd;
};

// Reads the whole file; false on a read error or when it is larger than MaxFileBytes.
bool ReadAll(int descriptor, std::string& all)
{
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        all.append(chunk, static_cast<std::size_t>(got));
        if (all.size() > MaxFileBytes)
            return false;
    }
}

Lines ReadLines(const std::string& path)
{
    Lines lines;
    // Only a regular file is a settings file. Opening a FIFO would wait for a writer (the program
    // would never start), a device may never end, and a directory reads nothing but cannot be
    // replaced. O_NONBLOCK makes the open itself return. Only a file that is not there counts as
    // missing: one that is there but cannot be read must not be replaced by the defaults.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.Valid()) {
        lines.state = errno == ENOENT ? ProfileState::Missing : ProfileState::Unreadable;
        return lines;
    }
    lines.state = ProfileState::Unreadable;
    struct stat info { };
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return lines;
    // Back to blocking reads: a regular file never waits, but some file systems return EAGAIN.
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return lines;
    std::string all;
    if (!ReadAll(file.Get(), all))
        return lines;
    lines.state = ProfileState::Readable;
    lines.mode = info.st_mode & 07777;
    lines.owner = info.st_uid;
    lines.group = info.st_gid;
    lines.byteOrderMark = std::string_view(all).substr(0, ByteOrderMark.size()) == ByteOrderMark;
    std::size_t start = lines.byteOrderMark ? ByteOrderMark.size() : 0;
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

// The readings of the live ProfileSnapshots, the newest last.
struct Snapshot {
    std::string path;
    Lines lines;
};
std::vector<Snapshot> snapshots;

Snapshot* HeldSnapshot(const std::string& path)
{
    for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it)
        if (it->path == path)
            return &*it;
    return nullptr;
}

// The file's lines: the snapshot's when one of this file is held, else a fresh reading.
Lines CurrentLines(const std::string& path)
{
    if (const Snapshot* held = HeldSnapshot(path))
        return held->lines;
    return ReadLines(path);
}

bool Lookup(const char* section, const char* key, const char* file, std::string* value)
{
    if (section == nullptr || key == nullptr || file == nullptr)
        return false;
    Lines lines = CurrentLines(ProfilePath(file));
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t at = 0;
    std::string_view found;
    if (!FindSection(lines, section, &begin, &end) || !FindKey(lines, begin, end, key, &at, &found))
        return false;
    value->assign(found);
    return true;
}

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates each missing directory of path's parent, private to the user. Root, saving a user's
// settings (sudo keeps $HOME), gives each directory it makes to the owner of the one above, so that
// the user can still save there afterwards.
bool MakeParentDirectories(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string directory = path.substr(0, slash);
        if (::mkdir(directory.c_str(), 0700) == 0) {
            struct stat parent { };
            if (::geteuid() == 0 && ::stat(DirectoryOf(directory).c_str(), &parent) == 0)
                (void)!::chown(directory.c_str(), parent.st_uid, parent.st_gid);
        } else if (errno != EEXIST) {
            return false;
        }
    }
    return true;
}

// The file a chain of symbolic links ends at, so that replacing it keeps the links. A link to
// nothing ends at the name it gives (writing creates that file); a loop ends where it was found,
// and the read there fails. A link in a sticky folder that everyone may write to is followed only
// when it is the user's or the folder owner's (the kernel's fs.protected_symlinks rule, whether or
// not that is on): another user may have planted it there to have a file of this user replaced.
// Such a link gives an empty path, which is never written.
std::string FollowLinks(std::string path)
{
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat info { };
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        struct stat folder { };
        if (::stat(DirectoryOf(path).c_str(), &folder) != 0)
            return path;
        const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
        if (shared && info.st_uid != ::geteuid() && info.st_uid != folder.st_uid)
            return {};
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            return path;
        target.resize(static_cast<std::size_t>(length));
        if (target.front() != '/')
            target = DirectoryOf(path).append("/").append(target);
        path = target;
    }
    return path;
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// ".<name>.orbitrax-tmp-", the name cut where the whole would be too long.
std::string TemporaryPrefix(const std::string& name)
{
    constexpr std::size_t room = MaxNameBytes - 1 - (sizeof TemporaryInfix - 1) - TemporaryLetters;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on chains of operator+ here.
    std::string prefix(".");
    return prefix.append(name, 0, room).append(TemporaryInfix);
}

// Writes all of text, failing like a full disk where tests ask for it.
bool WriteAll(int descriptor, std::string_view text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        std::size_t chunk = text.size() - written;
        if (failWritesAfter >= 0) {
            const auto allowed = static_cast<std::size_t>(failWritesAfter);
            if (written >= allowed) {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min(chunk, allowed - written);
        }
        const ssize_t done = ::write(descriptor, text.data() + written, chunk);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        written += static_cast<std::size_t>(done);
    }
    return true;
}

// Flushes the directory, so that a rename in it survives a power cut. File systems that cannot
// flush a directory say EINVAL; there is nothing more to do on them.
bool SyncDirectory(const std::string& directory)
{
    Descriptor handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle.Valid())
        return false;
    return ::fsync(handle.Get()) == 0 || errno == EINVAL;
}

// Replaces the file at path (no link) with the lines in one step: a temporary beside it, written
// whole and flushed, is renamed over it. On failure the file is as it was and the temporary gone.
// The replacement keeps the file's mode, its group where the user may give it, and its owner when
// root saves; a new file that root makes belongs to the directory's owner.
bool ReplaceFile(const std::string& path, const Lines& lines)
{
    std::string all(lines.byteOrderMark ? ByteOrderMark : "");
    for (const std::string& line : lines.text)
        all.append(line).push_back('\n');
    const std::string directory = DirectoryOf(path);
    std::string temporary = directory;
    temporary.append("/").append(TemporaryPrefix(NameOf(path))).append("XXXXXX");
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.Valid())
        return false;
    // The owner before the mode: a change of owner clears set-id bits.
    bool ok = true;
    const bool existed = lines.state == ProfileState::Readable;
    struct stat folder { };
    if (::geteuid() == 0 && existed)
        ok = ::fchown(file.Get(), lines.owner, lines.group) == 0;
    else if (::geteuid() == 0 && ::stat(directory.c_str(), &folder) == 0)
        ok = ::fchown(file.Get(), folder.st_uid, folder.st_gid) == 0;
    else if (existed && lines.group != ::getegid())
        (void)!::fchown(file.Get(), static_cast<uid_t>(-1), lines.group);
    ok = ok && ::fchmod(file.Get(), lines.mode) == 0;
    ok = ok && WriteAll(file.Get(), all);
    ok = ok && ::fsync(file.Get()) == 0;
    ok = file.Close() && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return SyncDirectory(directory);
}

// An advisory lock on "<path>.lock" while it lives. The lock file is opened read-only (flock needs
// no more), so that one another user made (root's, from a run as root) still serves; a new one that
// root makes belongs to the directory's owner. A lock file that cannot be opened or locked (a file
// system without locks) does not stop the save: one writer alone is the usual case, and its write
// is whole either way. Only another program holding the lock past the wait stops it.
class WriteLock {
public:
    explicit WriteLock(const std::string& path)
        : file(Open(path + LockSuffix))
    {
        if (!file.Valid())
            return;
        // Tried again after 1, 2, 4 ... ms, at most LockPollMilliseconds apart: another save
        // usually ends within a few milliseconds.
        int pause = 1;
        for (int waited = 0;; waited += pause, pause = std::min(2 * pause, LockPollMilliseconds)) {
            if (::flock(file.Get(), LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR))
                return;
            if (waited >= LockWaitMilliseconds) {
                busy = true;
                return;
            }
            ::usleep(static_cast<useconds_t>(pause) * 1000);
        }
    }
    // Another program held the lock all the time waited.
    bool Busy() const { return busy; }

private:
    static int Open(const std::string& lockPath)
    {
        constexpr int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::open(lockPath.c_str(), flags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        fd = ::open(lockPath.c_str(), flags | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return errno == EEXIST ? ::open(lockPath.c_str(), flags) : -1;
        struct stat folder { };
        if (::geteuid() == 0 && ::stat(DirectoryOf(lockPath).c_str(), &folder) == 0)
            (void)!::fchown(fd, folder.st_uid, folder.st_gid);
        return fd;
    }

    Descriptor file; // closing it releases the lock
    bool busy = false;
};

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

// Applies one write with WritePrivateProfileString's meaning to the lines in memory.
void ApplyWrite(Lines& lines, const char* section, const char* key, const char* value)
{
    std::string ending = lines.crlf ? "\r" : "";
    std::size_t begin = 0;
    std::size_t end = 0;
    bool haveSection = FindSection(lines, section, &begin, &end);
    auto& text = lines.text;
    if (key == nullptr) {
        if (haveSection)
            text.erase(text.begin() + static_cast<std::ptrdiff_t>(begin),
                text.begin() + static_cast<std::ptrdiff_t>(end));
        return;
    }
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on chains of operator+ here.
    std::string entry(key);
    entry.append("=").append(value ? value : "").append(ending);
    if (!haveSection) {
        if (value == nullptr)
            return; // nothing to delete
        if (!text.empty() && !Trim(text.back()).empty())
            text.push_back(ending);
        std::string header("[");
        header.append(section).append("]").append(ending);
        text.push_back(header);
        text.push_back(entry);
        return;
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
}

bool WritableNames(const char* section, const char* key, const char* value)
{
    if (section == nullptr || !FitsOneLine(section) || !FitsOneLine(key) || !FitsOneLine(value))
        return false;
    return std::strchr(section, ']') == nullptr && (key == nullptr || std::strchr(key, '=') == nullptr);
}

// A name of a temporary that a save of the file `name` left: TemporaryPrefix and six letters or
// digits, as mkostemp makes them.
bool IsTemporaryName(std::string_view entry, const std::string& name)
{
    const std::string prefix = TemporaryPrefix(name);
    if (entry.size() != prefix.size() + TemporaryLetters || entry.substr(0, prefix.size()) != prefix)
        return false;
    for (const char c : entry.substr(prefix.size())) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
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
    ProfileBatch batch;
    if (!batch.Add(section, key, value))
        return FALSE;
    return batch.Commit(file);
}

ProfileState GetProfileState(const char* file)
{
    if (file == nullptr)
        return ProfileState::Missing;
    return CurrentLines(ProfilePath(file)).state;
}

ProfileSnapshot::ProfileSnapshot(const char* file)
{
    const std::string path = ProfilePath(file);
    snapshots.push_back(Snapshot { path, ReadLines(path) });
}

ProfileSnapshot::~ProfileSnapshot() { snapshots.pop_back(); }

BOOL ProfileBatch::Add(const char* section, const char* key, const char* value)
{
    if (!WritableNames(section, key, value))
        return FALSE;
    Entry entry;
    entry.section = section;
    entry.hasKey = key != nullptr;
    entry.key = key ? key : "";
    entry.hasValue = value != nullptr;
    entry.value = value ? value : "";
    entries.push_back(std::move(entry));
    return TRUE;
}

BOOL ProfileBatch::Commit(const char* file) const
{
    if (file == nullptr)
        return FALSE;
    const std::string path = FollowLinks(ProfilePath(file));
    // A file that cannot be read is left alone, without so much as a lock file beside it.
    if (path.empty() || ReadLines(path).state == ProfileState::Unreadable || !MakeParentDirectories(path))
        return FALSE;
    const WriteLock lock(path);
    if (lock.Busy())
        return FALSE;
    // Read under the lock: what another writer finished just now is the text this one edits.
    Lines lines = ReadLines(path);
    if (lines.state == ProfileState::Unreadable)
        return FALSE;
    for (const Entry& entry : entries)
        ApplyWrite(lines, entry.section.c_str(), entry.hasKey ? entry.key.c_str() : nullptr,
            entry.hasValue ? entry.value.c_str() : nullptr);
    if (!ReplaceFile(path, lines))
        return FALSE;
    for (Snapshot& held : snapshots)
        if (held.path == ProfilePath(file))
            held.lines = lines; // what is read next is what was written
    return TRUE;
}

std::size_t RemoveStaleProfileTemporaries(const char* file, long maxAgeSeconds)
{
    if (file == nullptr)
        return 0;
    const std::string path = FollowLinks(ProfilePath(file));
    if (path.empty())
        return 0;
    const std::string directory = DirectoryOf(path);
    const std::string name = NameOf(path);
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr)
        return 0;
    const std::time_t now = std::time(nullptr);
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTemporaryName(entry->d_name, name))
            continue;
        struct stat info { };
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || now - info.st_mtime <= maxAgeSeconds)
            continue;
        if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

void FailProfileWritesAfter(long bytes) { failWritesAfter = bytes; }
