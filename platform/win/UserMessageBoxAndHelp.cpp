// Message boxes and help requests, both answered by the host. See User.h.
#include "platform/win/User.h"

#include "platform/win/Host.h"
#include "platform/win/UserInternal.h"

#include <string>

using namespace user_internal;

// Passes message boxes and help requests to the host, replacing null texts with empty ones.
// MessageBox narrows the answer to an OK/Cancel box to IDOK or IDCANCEL, and WinHelp logs its
// calls in the shared state for HelpCalls to read.
int MessageBox(HWND owner, const char* text, const char* title, UINT flags)
{
    if (owner && !Find(owner))
        owner = HWND();
    int answer = GetHost().MessageBox(owner, text ? text : "", title ? title : "", flags);
    if ((flags & MB_TYPEMASK) == MB_OKCANCEL)
        return answer == IDOK ? IDOK : IDCANCEL;
    return IDOK;
}

BOOL WinHelp(HWND window, const char* helpFile, UINT command, DWORD data)
{
    std::string file = helpFile ? helpFile : "";
    // Logged before the command is examined, so commands that are not passed to the host appear
    // too.
    Shared().helpCalls.push_back(HelpCall { window, file, command, data });
    if (command == HELP_QUIT) {
        GetHost().CloseHelp();
    } else if (command == HELP_CONTEXT || command == HELP_INDEX) {
        const HelpFile* found = FindHelpFile(file.c_str());
        DWORD context = data;
        // The index opens at the file's first topic, or at context 0 when the file is not found or
        // has no topics.
        if (command == HELP_INDEX)
            context = found && !found->topics.empty() ? found->topics.front().context : 0;
        GetHost().ShowHelp(file.c_str(), found, context);
    }
    return TRUE;
}

const std::vector<HelpCall>& HelpCalls() { return Shared().helpCalls; }
void ClearHelpCalls() { Shared().helpCalls.clear(); }
