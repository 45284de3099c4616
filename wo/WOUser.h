// WOUser: owns one loaded resource of the program, locked so that its data can be read.
//
// load() finds, loads and locks a resource named by number; each failing step shows its box
// (title "WOUser::load()") with the handles involved in hexadecimal and returns 1. release() and
// the destructor unlock the data and free the resource.
#pragma once

#include "platform/win/Resource.h"
#include "platform/win/Types.h"

class WOUser {
public:
    WOUser() = default;
    // Loads at once; whether it worked shows in data().
    WOUser(HINSTANCE instance, WORD resource, WORD type);
    ~WOUser();
    WOUser(const WOUser&) = delete;
    WOUser& operator=(const WOUser&) = delete;

    // Releases what it holds, then finds, loads and locks the resource. 0 on success, 1 after the
    // failure message.
    [[nodiscard]] UINT load(HINSTANCE instance, WORD resource, WORD type);

    HGLOBAL handle() const { return resourceData; }
    // The locked data; null when nothing is loaded.
    const void* data() const { return lockedData; }

    void release();

private:
    HGLOBAL resourceData;
    void* lockedData = nullptr;
};
