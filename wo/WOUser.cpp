/*
 * Holds at most one resource per object, as a handle and a pointer to its locked data. load()
 * empties the object first, then stops at the first step that fails; release() undoes whatever
 * steps had succeeded.
 */
#include "wo/WOUser.h"

#include "platform/win/Memory.h"
#include "platform/win/User.h"
#include "wo/WOAlert.h"

#include <cstdio>

WOUser::WOUser(HINSTANCE instance, WORD resource, WORD type) { (void)load(instance, resource, type); }

WOUser::~WOUser() { release(); }

void WOUser::release()
{
    // Resource data are global blocks: a locked one could not be freed.
    if (lockedData)
        (void)GlobalUnlock(resourceData);
    if (resourceData)
        (void)FreeResource(resourceData);
    // Clearing both members makes a repeated release() do nothing, such as the destructor's after
    // an explicit call.
    lockedData = nullptr;
    resourceData = HGLOBAL();
}

UINT WOUser::load(HINSTANCE instance, WORD resource, WORD type)
{
    // Runs before the lookup, so a failed load leaves the object empty, not holding the previous
    // resource.
    release();
    char text[96];
    HRSRC found = FindResource(instance, MAKEINTRESOURCE(resource), MAKEINTRESOURCE(type));
    if (!found) {
        std::snprintf(text, sizeof text, WOText::FindResourceFailed, static_cast<unsigned>(instance.value),
            static_cast<unsigned>(resource), static_cast<unsigned>(type));
        WOAlert(text, WOText::LoadTitle, MB_ICONEXCLAMATION);
        return 1;
    }
    resourceData = LoadResource(instance, found);
    if (!resourceData) {
        std::snprintf(text, sizeof text, WOText::LoadResourceFailed, static_cast<unsigned>(instance.value),
            static_cast<unsigned>(found.value));
        WOAlert(text, WOText::LoadTitle, MB_ICONEXCLAMATION);
        return 1;
    }
    lockedData = LockResource(resourceData);
    if (!lockedData) {
        std::snprintf(
            text, sizeof text, WOText::LockResourceFailed, static_cast<unsigned>(resourceData.value));
        WOAlert(text, WOText::LoadTitle, MB_ICONEXCLAMATION);
        // Here the resource is loaded but lockedData is null, so release() skips the unlock and
        // only frees it.
        release();
        return 1;
    }
    return 0;
}
