// The window's own switches in the settings file. See ViewOptions.h.
#include "app/ViewOptions.h"

#include "platform/win/Profile.h"

namespace {

bool ReadSwitch(const char* key, const char* file)
{
    return GetPrivateProfileLong(ViewOptionsSection, key, 0, file) == 1;
}

} // namespace

ViewOptions LoadViewOptions(const char* file)
{
    ViewOptions options;
    options.hideHydrogens = ReadSwitch("HIDEHYDROGENS", file);
    options.hideWaters = ReadSwitch("HIDEWATERS", file);
    return options;
}

bool SaveViewOptions(const ViewOptions& options, const char* file)
{
    ProfileBatch batch;
    (void)batch.Add(ViewOptionsSection, "HIDEHYDROGENS", options.hideHydrogens ? "1" : "0");
    (void)batch.Add(ViewOptionsSection, "HIDEWATERS", options.hideWaters ? "1" : "0");
    return batch.Commit(file) != FALSE;
}
