// The common dialogs' extended error and the count of live callback instances. See Commdlg.h.
#include "platform/win/Commdlg.h"

namespace {

DWORD lastError = 0;
std::size_t liveProcInstances = 0;

} // namespace

DWORD CommDlgExtendedError() { return lastError; }
void SetCommDlgExtendedError(DWORD error) { lastError = error; }

void CountProcInstance(int change)
{
    if (change > 0)
        ++liveProcInstances;
    else if (liveProcInstances > 0)
        --liveProcInstances;
}

std::size_t LiveProcInstances() { return liveProcInstances; }
