// Private settings files: GetPrivateProfileInt, GetPrivateProfileString, WritePrivateProfileString,
// and ProfileBatch for several writes that must land together.
//
// The file is the usual sectioned text: "[name]" opens a section, "key=value" lines follow.
// Section and key names are compared without regard to case; blanks around names, around '='
// and around the value are ignored. A missing file, section or key gives the default.
// A file name without a directory lives in $XDG_CONFIG_HOME/orbitrax/ (default
// ~/.config/orbitrax/); a name with a '/' is used as it stands.
//
// Only "no such file" makes a file missing. A file that exists but cannot be read whole (no
// permission, an I/O error, not a regular file, larger than 16 MB) reads as giving every default
// and is never rewritten: GetProfileState tells the two apart.
//
// Reading an integer takes the leading signed decimal number after blanks, or 0 when there is
// none ("abc" and "" read 0); digits past the range saturate instead of overflowing.
// GetPrivateProfileInt keeps the low 16 bits of that (its callers hold 16-bit values); GetPrivateProfileLong
// gives the whole saturated value, so callers can tell 65664 from 128.
//
// Writing replaces the key's value in its first occurrence, or appends the key to the section,
// or appends the section to the file; every other line, comments included, stays as it was. The
// directory and the file are created when missing. A null value deletes the key; a null key
// deletes the section. Returns FALSE when the file cannot be written.
//
// Every write replaces the file whole and at once, so that a crash, a full disk or a second
// writer never leaves a file with some keys old and some new:
// - the new text goes to a temporary ".<name>.orbitrax-tmp-XXXXXX" beside the file, written whole
//   and flushed to the disk, then renamed over the file, and the directory is flushed;
// - a symbolic link is followed and its target replaced (the link stays), except another user's
//   link in a sticky folder that everyone may write to, which is not written through; the file's
//   permission bits and group are kept, and its owner when root writes; a new file is private to
//   the user (0600), and one that root makes (or a directory) belongs to the directory's owner;
// - writers take an advisory lock (flock) on "<name>.lock" beside the file and read the file
//   under it, so that two programs writing at once give the whole result of one, then the other.
//   A writer waits three seconds at most for another's lock, then leaves the file as it is; a
//   lock file that cannot be opened or locked does not stop the write.
// A UTF-8 byte-order mark at the start of the file is no part of its first line, and stays.
#pragma once

#include "platform/win/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file);
std::int32_t GetPrivateProfileLong(
    const char* section, const char* key, std::int32_t defaultValue, const char* file);
// Copies the value (or defaultValue when missing) into buffer, cut to size - 1 characters and
// zero-terminated; returns the characters copied.
int GetPrivateProfileString(
    const char* section, const char* key, const char* defaultValue, char* buffer, int size, const char* file);
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

enum class ProfileState {
    Missing, // no such file: every key has its default, and writing creates it
    Readable, // a regular file, read whole
    Unreadable, // it exists but cannot be read whole: every key has its default, writing refuses
};
ProfileState GetProfileState(const char* file);

// Writes to one file that land together: Add queues a write with WritePrivateProfileString's
// meaning, Commit applies every queued write in order to the file's text as it is then and
// replaces the file once. The file's text is the same as after the single writes one by one.
class ProfileBatch {
public:
    // FALSE, and nothing queued, when the names or the value would break the file's lines.
    BOOL Add(const char* section, const char* key, const char* value);
    // FALSE when the file is unreadable or cannot be replaced; the file is then as it was.
    [[nodiscard]] BOOL Commit(const char* file) const;

private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
        bool hasKey = true;
        bool hasValue = true;
    };
    std::vector<Entry> entries;
};

// While it lives, every read of that file (and GetProfileState) uses the one reading made when it
// was constructed, so that keys read one by one all come from the same version of the file, even
// while another program replaces it. Writes through this program refresh it. Snapshots nest; the
// newest one holds. One thread only, like the rest of this service.
class ProfileSnapshot {
public:
    explicit ProfileSnapshot(const char* file);
    ProfileSnapshot(const ProfileSnapshot&) = delete;
    ProfileSnapshot& operator=(const ProfileSnapshot&) = delete;
    ~ProfileSnapshot();
};

// Removes the temporaries of interrupted writes beside the file (beside a link's target): regular
// files of this user named ".<name>.orbitrax-tmp-XXXXXX" that were last changed more than
// maxAgeSeconds ago; a younger one may belong to a writer at work. Nothing else is touched, however
// much it looks like a temporary (a person's "<name>.bak001"). Returns the count.
std::size_t RemoveStaleProfileTemporaries(const char* file, long maxAgeSeconds = 60);

// Where a settings file name resolves to (for tests and messages).
std::string ProfilePath(const char* file);

// For tests: writes of settings files fail like a full disk (ENOSPC) once this many bytes of
// their temporaries are written; -1 (the default) turns it off.
void FailProfileWritesAfter(long bytes);
