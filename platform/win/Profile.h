// Private settings files: GetPrivateProfileInt, GetPrivateProfileString, WritePrivateProfileString.
//
// The file is the usual sectioned text: "[name]" opens a section, "key=value" lines follow.
// Section and key names are compared without regard to case; blanks around names, around '='
// and around the value are ignored. A missing file, section or key gives the default. A name
// that is not a regular file (a directory, a FIFO, a device) reads as a missing file and is never
// rewritten.
// A file name without a directory lives in $XDG_CONFIG_HOME/orbitrax/ (default
// ~/.config/orbitrax/); a name with a '/' is used as it stands.
//
// Reading an integer takes the leading signed decimal number after blanks, or 0 when there is
// none ("abc" and "" read 0); digits past the range saturate instead of overflowing.
// GetPrivateProfileInt keeps the low 16 bits of that, as the 16-bit original; GetPrivateProfileLong
// gives the whole saturated value, so callers can tell 65664 from 128.
//
// Writing replaces the key's value in its first occurrence, or appends the key to the section,
// or appends the section to the file; every other line, comments included, stays as it was. The
// directory and the file are created when missing. A null value deletes the key; a null key
// deletes the section. Returns FALSE when the file cannot be written.
#pragma once

#include "platform/win/Types.h"

#include <cstdint>
#include <string>

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file);
std::int32_t GetPrivateProfileLong(
    const char* section, const char* key, std::int32_t defaultValue, const char* file);
// Copies the value (or defaultValue when missing) into buffer, cut to size - 1 characters and
// zero-terminated; returns the characters copied.
int GetPrivateProfileString(
    const char* section, const char* key, const char* defaultValue, char* buffer, int size, const char* file);
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

// Where a settings file name resolves to (for tests and messages).
std::string ProfilePath(const char* file);
