// The screenless host: what runs when no desktop is installed, and the base of every host.
#include "platform/win/Host.h"

#include "platform/win/UserDialog.h"
#include "platform/win/UserInternal.h"

namespace {

// Holds the pointer through which the window layer reaches the desktop, and gives the host's calls
// defaults that work with no screen. Notifications do nothing, geometry comes from the window
// records, questions are answered at once, and the loops dispatch work until none is left. GetHost
// falls back to a built-in host, made on first use, whenever no other is installed.
Host& BuiltInHost()
{
    static Host host;
    return host;
}

// Borrowed, not owned: the installed host must outlive its use, and SetHost(nullptr) brings back
// the built-in one.
Host* installed = nullptr;

} // namespace

void SetHost(Host* host) { installed = host; }

Host& GetHost() { return installed ? *installed : BuiltInHost(); }

Host::~Host() = default;

void Host::WindowCreated(HWND) { }
void Host::WindowDestroyed(HWND) { }
void Host::WindowShown(HWND, int) { }
void Host::WindowChanged(HWND) { }
void Host::SurfaceChanged(HWND) { }
// Null means no memory is lent, so PlaceSurface returns false and windows keep pixels of their
// own.
std::uint32_t* Host::SurfaceMemory(HWND, int, int, std::size_t*) { return nullptr; }
void Host::MenuChanged(HWND) { }

POINT Host::ClientOrigin(HWND topLevel) { return user_internal::RecordedClientOrigin(topLevel); }

RECT Host::FrameRect(HWND topLevel)
{
    RECT client {};
    GetClientRect(topLevel, &client);
    POINT origin = ClientOrigin(topLevel);
    // There is no frame to add, so the client area is the whole window; a minimised one gives an
    // empty rectangle at its origin.
    return RECT { origin.x, origin.y, origin.x + client.right, origin.y + client.bottom };
}

POINT Host::DefaultClientSize() { return POINT { 640, 480 }; }

void Host::RequestDispatch() { }

void Host::WakeUp() { }

void Host::RunLoop()
{
    while (!QuitRequested() && HostHasWork())
        HostDispatchStep();
}

void Host::RunModal(HWND dialog)
{
    while (!DialogEnded(dialog, nullptr) && HostHasWork())
        HostDispatchStep();
    // Nobody is there to answer: the dialog is closed as with its close box.
    if (!DialogEnded(dialog, nullptr))
        SendMessage(dialog, WM_CLOSE, 0, 0);
    // Closing may only have queued a command, so that work gets its turn before the dialog is
    // ended by force.
    while (!DialogEnded(dialog, nullptr) && HostHasWork())
        HostDispatchStep();
    // A procedure that ignores the close still ends, with IDCANCEL as its code.
    if (!DialogEnded(dialog, nullptr))
        EndDialog(dialog, IDCANCEL);
}

void Host::LoopStateChanged() { }

bool Host::StartTimer(DWORD, UINT) { return true; }
void Host::StopTimer(DWORD) { }

void Host::CaptureChanged(HWND) { }
void Host::CursorChanged(HCURSOR) { }

int Host::MessageBox(HWND, const char*, const char*, UINT) { return IDOK; }

FileDialogAnswer Host::ChooseOpenFile(const FileDialogRequest&) { return FileDialogAnswer {}; }

void Host::SavedFileWritten(const std::string&) { }

int Host::ChooseColour(CHOOSECOLOR*) { return 0; }

void Host::ShowHelp(const char*, const HelpFile*, DWORD) { }
void Host::CloseHelp() { }
void Host::ShowToolTip(HWND, int, int, const std::string&) { }
void Host::ShowTextList(HWND, const std::string&, const std::vector<std::string>&) { }
void Host::CloseTextList(HWND) { }
bool Host::TextListOpen(HWND) { return false; }
void Host::PublishClipboard(const Surface*, const std::vector<BYTE>&) { }
