// The common dialogs. See Commdlg.h for the contract.
//
// Sections: errors and callback instances · the hook dialog · GetOpenFileName · the colour
// chooser (swatch control, dialog, ChooseColor).
#include "platform/win/Commdlg.h"

#include "platform/host.h"
#include "platform/win/Gdi.h"
#include "platform/win/User.h"
#include "platform/win/UserDialog.h"
#include "platform/win/UserInternal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

// ---- Errors and callback instances ----

namespace {

// One value for the whole process. Both dialog functions zero it on entry and set nothing on a
// cancel, so FALSE with a nonzero error means failure and FALSE with 0 means the user cancelled.
DWORD lastError = 0;
std::size_t liveProcInstances = 0;

} // namespace

DWORD CommDlgExtendedError() { return lastError; }
void SetCommDlgExtendedError(DWORD error) { lastError = error; }

// Only the sign of the change matters: a positive one adds one instance, anything else takes one
// away. The count stops at 0, so a surplus release cannot wrap it round.
void CountProcInstance(int change)
{
    if (change > 0)
        ++liveProcInstances;
    else if (liveProcInstances > 0)
        --liveProcInstances;
}

std::size_t LiveProcInstances() { return liveProcInstances; }

// ---- The hook dialog ----
// The hook sees every message of the dialog first; a nonzero answer is the dialog's answer.

namespace {

// Attached to the dialog as its window object; a null hook means that the default handling runs
// alone.
struct HookState {
    HOOKPROC hook = nullptr;
};

LRESULT HookDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = static_cast<HookState*>(GetWindowObject(dialog));
    if (state && state->hook) {
        UINT reply = state->hook(dialog, message, wParam, lParam);
        if (reply != 0)
            return reply;
    }
    // Cancel (also Esc and the close box) ends the dialog; choosing a file is the host's.
    if (message == WM_COMMAND && wParam == IDCANCEL) {
        EndDialog(dialog, 2);
        return 0;
    }
    return DefDlgProc(dialog, message, wParam, lParam);
}

std::string CurrentDirectory()
{
    std::string directory(4096, '\0');
    if (!getcwd(directory.data(), directory.size()))
        return ".";
    // The buffer is cut at the terminator getcwd wrote, or the string would keep its 4096
    // characters, mostly zeros.
    directory.resize(std::strlen(directory.c_str()));
    return directory;
}

// Splits a list such as "Text\0*.txt\0\0" into description and pattern pairs. Each step skips the
// string and its terminator, so "Text" moves the pointer on by 5. A null list gives no filters,
// and a description without a pattern is dropped.
std::vector<FileDialogFilter> ParseFilters(const char* list)
{
    std::vector<FileDialogFilter> filters;
    if (!list)
        return filters;
    // Pairs of strings, ended by an empty one; at most a few hundred, so a runaway list without its
    // final empty string stops at the first missing pattern.
    while (*list && filters.size() < 256) {
        FileDialogFilter f;
        f.description = list;
        list += f.description.size() + 1;
        if (!*list)
            break;
        f.patterns = list;
        list += f.patterns.size() + 1;
        filters.push_back(std::move(f));
    }
    return filters;
}

} // namespace

// ---- GetOpenFileName ----

BOOL GetOpenFileName(OPENFILENAME* record)
{
    lastError = 0;
    if (!record || !record->lpstrFile || record->nMaxFile == 0) {
        lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    bool hooked = (record->Flags & OFN_ENABLEHOOK) != 0;
    if (hooked && !record->lpfnHook) {
        lastError = CDERR_NOHOOK;
        return FALSE;
    }

    FileDialogRequest request;
    // An owner that is no longer a window is replaced by the null handle, for the request and the
    // hook dialog alike.
    request.owner = IsWindow(record->hwndOwner) ? record->hwndOwner : HWND();
    request.title = record->lpstrTitle ? record->lpstrTitle : "Open";
    request.filters = ParseFilters(record->lpstrFilter);
    // The record counts filters from 1 and the request from 0, so 2 becomes 1. Zero or an index
    // past the list leaves the request's default.
    if (record->nFilterIndex > 0 && record->nFilterIndex <= request.filters.size())
        request.filterIndex = static_cast<int>(record->nFilterIndex - 1);
    request.initialDirectory
        = record->lpstrInitialDir && *record->lpstrInitialDir ? record->lpstrInitialDir : CurrentDirectory();
    request.flags = record->Flags;

    // The dialog keeps a pointer to this local, so the dialog has to be destroyed before the
    // function returns. No return may be added between its creation and DestroyWindow.
    HookState state { hooked ? record->lpfnHook : nullptr };
    DialogTemplate frame;
    // Borrows the title's characters, so request.title must not change before the dialog is
    // created.
    frame.caption = request.title.c_str();
    frame.cx = 280;
    frame.cy = 170;
    frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // Made even without a hook. Its style lacks WS_VISIBLE, and it gives the hook a dialog to
    // receive messages for while the host does the choosing.
    request.hookDialog
        = CreateDialogIndirectParam(HINSTANCE(), &frame, request.owner, HookDialogProc, 0, &state);

    FileDialogAnswer answer = GetHost().ChooseOpenFile(request);
    if (request.hookDialog)
        DestroyWindow(request.hookDialog);

    if (answer.outcome == FileDialogAnswer::Outcome::Cancelled)
        return FALSE;
    if (answer.outcome == FileDialogAnswer::Outcome::Failed || answer.path.empty()) {
        lastError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    // Counts the terminator. The 0xFFFF limit also keeps the two offsets stored below within a
    // WORD.
    std::size_t needed = answer.path.size() + 1;
    if (needed > record->nMaxFile || needed > 0xFFFF) {
        // The size that would have been needed goes in the buffer's first word, for callers that look.
        if (record->nMaxFile >= 2) {
            // Low byte first: a path of 300 characters needs 301, stored as 0x2D, 0x01. A one-byte
            // buffer has no room for it and is left alone.
            auto size = static_cast<WORD>(std::min<std::size_t>(needed, 0xFFFF));
            record->lpstrFile[0] = static_cast<char>(size & 0xFF);
            record->lpstrFile[1] = static_cast<char>(size >> 8);
        }
        lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::memcpy(record->lpstrFile, answer.path.c_str(), needed);
    // Offsets into the full path: "/pics/a.bmp" gives name 6 and extension 8. A dot before the
    // name belongs to a directory, so "/data/v1.2/pic" has no extension and gets its length, 14,
    // which points at the terminator.
    std::size_t slash = answer.path.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = answer.path.rfind('.');
    record->nFileOffset = static_cast<WORD>(nameStart);
    record->nFileExtension
        = static_cast<WORD>(dot == std::string::npos || dot < nameStart ? answer.path.size() : dot + 1);
    if (record->lpstrFileTitle && record->nMaxFileTitle > 0) {
        std::string name = answer.path.substr(nameStart);
        // A long name is cut to leave room for the terminator; a title buffer of one byte receives
        // an empty string.
        std::size_t n = std::min<std::size_t>(name.size(), record->nMaxFileTitle - 1);
        std::memcpy(record->lpstrFileTitle, name.data(), n);
        record->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

// ---- The colour chooser ----

namespace {

// In grid order, eight to a row as ChooserState lays them out. A position here is the index of the
// cell that shows the colour, so reordering the table moves the cells.
constexpr COLORREF basicColours[BasicColourCount] = {
    RGB(255, 128, 128),
    RGB(255, 255, 128),
    RGB(128, 255, 128),
    RGB(0, 255, 128),
    RGB(128, 255, 255),
    RGB(0, 128, 255),
    RGB(255, 128, 192),
    RGB(255, 128, 255), //
    RGB(255, 0, 0),
    RGB(255, 255, 0),
    RGB(128, 255, 0),
    RGB(0, 255, 64),
    RGB(0, 255, 255),
    RGB(0, 128, 192),
    RGB(128, 128, 192),
    RGB(255, 0, 255), //
    RGB(128, 64, 64),
    RGB(255, 128, 64),
    RGB(0, 255, 0),
    RGB(0, 128, 128),
    RGB(0, 64, 128),
    RGB(128, 128, 255),
    RGB(128, 0, 64),
    RGB(255, 0, 128), //
    RGB(128, 0, 0),
    RGB(255, 128, 0),
    RGB(0, 128, 0),
    RGB(0, 128, 64),
    RGB(0, 0, 255),
    RGB(0, 0, 160),
    RGB(128, 0, 128),
    RGB(128, 0, 255), //
    RGB(64, 0, 0),
    RGB(128, 64, 0),
    RGB(0, 64, 0),
    RGB(0, 64, 64),
    RGB(0, 0, 128),
    RGB(0, 0, 64),
    RGB(64, 0, 64),
    RGB(64, 0, 128), //
    RGB(0, 0, 0),
    RGB(128, 128, 0),
    RGB(128, 128, 64),
    RGB(128, 128, 128),
    RGB(64, 128, 128),
    RGB(192, 192, 192),
    RGB(64, 64, 64),
    RGB(255, 255, 255),
};

constexpr int IdBasic = 720;
constexpr int IdCustom = 721;
constexpr int IdDefineCustom = 719;
constexpr int IdPreview = 709;
constexpr WORD SwatchChosen = 1;
constexpr const char* SwatchClass = "ColourSwatches";

// A grid of colour cells; a click chooses one and tells the parent (WM_COMMAND, SwatchChosen).
struct Swatches {
    // Borrowed, not copied: the array must outlive the control, and a change in it shows at the
    // next paint.
    const COLORREF* colours = nullptr;
    int count = 0;
    int columns = 1;
    // -1 when no cell is chosen.
    int selected = -1;
};

// Works out a cell from the current client size, for painting and hit testing alike, so the two
// cannot disagree. Rows are rounded up: 16 colours in 8 columns make 2. Division drops the
// remainder, so a client 285 wide has cells of 35 and leaves 5 pixels at the right outside the
// grid. The minimum of 1 keeps cells from vanishing in a tiny window.
RECT CellRect(HWND window, const Swatches& s, int index)
{
    RECT client {};
    GetClientRect(window, &client);
    int rows = (s.count + s.columns - 1) / s.columns;
    int cellWidth = std::max(client.right / s.columns, 1);
    int cellHeight = std::max(client.bottom / std::max(rows, 1), 1);
    int x = (index % s.columns) * cellWidth;
    int y = (index / s.columns) * cellHeight;
    return RECT { x, y, x + cellWidth, y + cellHeight };
}

// Draws just inside the rectangle, whose right and bottom edges are exclusive, hence the - 1. The
// old pen goes back into the DC so that later drawing is unaffected.
void Outline(HDC dc, RECT r, int stockPen)
{
    HGDIOBJ old = SelectObject(dc, GetStockObject(stockPen));
    MoveTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left, r.bottom - 1);
    LineTo(dc, r.left, r.top);
    SelectObject(dc, old);
}

void PaintSwatches(HWND window, HDC dc, const Swatches& s)
{
    RECT client {};
    GetClientRect(window, &client);
    HWND parent = GetParent(window);
    // Asks the dialog for its own background, so the gaps between cells match it, including a
    // colour supplied by the dialog's hook. The brush is not deleted here because it belongs to
    // whoever answered.
    LRESULT reply = SendMessage(
        parent, WM_CTLCOLOR, WParamFromDC(dc), MAKELPARAM(static_cast<WORD>(parent.value), CTLCOLOR_DLG));
    HBRUSH ground = user_internal::BrushFromReply(reply);
    if (!ground)
        ground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
    FillRect(dc, &client, ground);
    for (int i = 0; i < s.count; ++i) {
        RECT cell = CellRect(window, s, i);
        // The 3-pixel margin holds the frames: for a cell from 0 to 35 the colour fills 3 to 32,
        // the black frame lies at 2, and a selected cell adds white at 1 and black at 0.
        RECT inner { cell.left + 3, cell.top + 3, cell.right - 3, cell.bottom - 3 };
        if (HBRUSH brush = CreateSolidBrush(s.colours[i])) {
            FillRect(dc, &inner, brush);
            DeleteObject(brush);
        }
        Outline(dc, RECT { inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1 }, BLACK_PEN);
        if (i == s.selected) {
            Outline(dc, RECT { cell.left, cell.top, cell.right, cell.bottom }, BLACK_PEN);
            Outline(dc, RECT { cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1 }, WHITE_PEN);
        }
    }
}

LRESULT SwatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* s = static_cast<Swatches*>(GetWindowObject(window));
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // Begin and end are paired even when no object is attached yet; otherwise the area would
        // stay invalid and be painted again and again.
        HDC dc = BeginPaint(window, &paint);
        if (s)
            PaintSwatches(window, dc, *s);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // A single cell offers no choice, which makes the preview ignore clicks.
        if (!s || s->count <= 1)
            return 0;
        // Taken as signed 16-bit values, so a point left of or above the window is negative and
        // hits no cell instead of becoming a large positive number.
        int x = static_cast<std::int16_t>(LOWORD(static_cast<std::uint32_t>(lParam)));
        int y = static_cast<std::int16_t>(HIWORD(static_cast<std::uint32_t>(lParam)));
        for (int i = 0; i < s->count; ++i) {
            RECT c = CellRect(window, *s, i);
            if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
                s->selected = i;
                // No erase is needed, as PaintSwatches fills the whole client area first.
                InvalidateRect(window, nullptr, FALSE);
                // Sent after the selection is stored, because the dialog reads it while handling
                // the message. The id alone is in wParam; lParam packs the low word of the
                // window's handle with the notification code.
                SendMessage(GetParent(window), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(window)),
                    MAKELPARAM(static_cast<WORD>(window.value), SwatchChosen));
                break;
            }
        }
        return 0;
    }
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

// Runs before each chooser, but a class that is already known is left as it is. It has to come
// before the dialog is created, since the template names this class for three of its controls.
void RegisterSwatches()
{
    WNDCLASS c;
    if (GetClassInfo(HINSTANCE(), SwatchClass, &c))
        return;
    c = WNDCLASS {};
    c.lpfnWndProc = SwatchProc;
    c.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    c.lpszClassName = SwatchClass;
    RegisterClass(&c);
}

// Built on the first call and shared from then on, so it holds nothing that depends on a
// particular chooser. The three swatch controls get their colours later, in WM_INITDIALOG.
const DialogTemplate& ChooserTemplate()
{
    constexpr DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
    static const DialogTemplate chooser {
        "Color",
        20,
        20,
        150,
        176,
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
        "System",
        10,
        {
            { "STATIC", "&Basic Colors:", -1, 4, 4, 140, 9, SS_LEFT },
            { SwatchClass, "", IdBasic, 4, 14, 142, 72, WS_TABSTOP },
            { "STATIC", "&Custom Colors:", -1, 4, 90, 140, 9, SS_LEFT },
            { SwatchClass, "", IdCustom, 4, 100, 142, 24, WS_TABSTOP },
            { "BUTTON", "&Define Custom Colors >>", IdDefineCustom, 4, 128, 142, 14, button | WS_DISABLED },
            { "STATIC", "Color|Solid", -1, 4, 146, 44, 9, SS_LEFT },
            { SwatchClass, "", IdPreview, 4, 156, 44, 14, 0 },
            { "BUTTON", "OK", IDOK, 54, 156, 44, 14, button | BS_DEFPUSHBUTTON },
            { "BUTTON", "Cancel", IDCANCEL, 102, 156, 44, 14, button },
        },
    };
    return chooser;
}

// What one run of the chooser works on. The swatches point into this same object, at custom and
// current, so a copied or moved state would still show the old one's colours. Clicks change only
// this state; the caller's record waits for OK.
struct ChooserState {
    CHOOSECOLOR* record = nullptr;
    HookState hook;
    COLORREF custom[16] = {};
    COLORREF current = 0;
    Swatches basic { basicColours, BasicColourCount, 8, -1 };
    Swatches customSwatches { custom, 16, 8, -1 };
    Swatches preview { &current, 1, 1, -1 };
};

LRESULT ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = static_cast<ChooserState*>(GetWindowObject(dialog));
    // Messages that arrive before the state is attached get the default handling.
    if (!state)
        return DefDlgProc(dialog, message, wParam, lParam);
    // The swatches are connected before the hook runs, so a hook handling WM_INITDIALOG already
    // finds working controls.
    if (message == WM_INITDIALOG) {
        SetWindowObject(GetDlgItem(dialog, IdBasic), &state->basic);
        SetWindowObject(GetDlgItem(dialog, IdCustom), &state->customSwatches);
        SetWindowObject(GetDlgItem(dialog, IdPreview), &state->preview);
    }
    if (state->hook.hook) {
        UINT reply = state->hook.hook(dialog, message, wParam, lParam);
        // A nonzero answer ends the handling, so a hook can keep OK or a swatch click from having
        // its usual effect.
        if (reply != 0)
            return reply;
    }
    if (message != WM_COMMAND)
        return DefDlgProc(dialog, message, wParam, lParam);
    switch (wParam) {
    case IDOK:
        // The one place where the choice reaches the caller; a cancel leaves rgbResult as it was.
        state->record->rgbResult = state->current;
        EndDialog(dialog, 1);
        return 0;
    case IDCANCEL:
        EndDialog(dialog, 0);
        return 0;
    case IdBasic:
    case IdCustom: {
        bool basic = wParam == IdBasic;
        Swatches& chosen = basic ? state->basic : state->customSwatches;
        Swatches& other = basic ? state->customSwatches : state->basic;
        // Guards the array index, since a hook or other code can send this command without any
        // cell being chosen.
        if (chosen.selected >= 0)
            state->current = chosen.colours[chosen.selected];
        // At most one grid shows a selection: choosing a custom colour clears the mark among the
        // basic ones, and the other way round.
        if (other.selected >= 0) {
            other.selected = -1;
            InvalidateRect(GetDlgItem(dialog, basic ? IdCustom : IdBasic), nullptr, FALSE);
        }
        // The preview points at state->current, so a repaint is enough to show the new colour.
        InvalidateRect(GetDlgItem(dialog, IdPreview), nullptr, FALSE);
        return 0;
    }
    default:
        return 0;
    }
}

// Compares the low 24 bits, which hold red, green and blue, and ignores the top byte. The first
// match wins among duplicates; -1 means none, which is also how Swatches marks no selection.
int IndexOf(const COLORREF* colours, int count, COLORREF colour)
{
    for (int i = 0; i < count; ++i)
        if ((colours[i] & 0xFFFFFF) == (colour & 0xFFFFFF))
            return i;
    return -1;
}

} // namespace

const COLORREF* BasicColours() { return basicColours; }

// Runs the dialog until it ends and returns 1 for OK, 0 for Cancel and -1 for a null record. The
// state lives on this stack frame, which is enough because the call is modal.
int RunColourChooser(CHOOSECOLOR* record)
{
    if (!record)
        return -1;
    RegisterSwatches();
    ChooserState state;
    state.record = record;
    if (record->Flags & CC_ENABLEHOOK)
        state.hook.hook = record->lpfnHook;
    // A copy of the caller's 16 colours, so the swatches stay valid without touching the caller's
    // array.
    if (record->lpCustColors)
        std::copy(record->lpCustColors, record->lpCustColors + 16, state.custom);
    state.current = (record->Flags & CC_RGBINIT) ? (record->rgbResult & 0xFFFFFF) : RGB(0, 0, 0);
    // A colour found in both grids is marked in the basic one only, which keeps to the single
    // selection that ChooserProc maintains.
    state.basic.selected = IndexOf(basicColours, BasicColourCount, state.current);
    if (state.basic.selected < 0)
        state.customSwatches.selected = IndexOf(state.custom, 16, state.current);
    HWND owner = IsWindow(record->hwndOwner) ? record->hwndOwner : HWND();
    return DialogBoxIndirectParam(HINSTANCE(), &ChooserTemplate(), owner, ChooserProc, 0, &state);
}

// Checks the record, then lets the host choose. A result of 1 becomes TRUE, 0 is a cancel without
// an error, and a negative one is reported as CDERR_DIALOGFAILURE.
BOOL ChooseColor(CHOOSECOLOR* record)
{
    lastError = 0;
    if (!record) {
        lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // Asking for a hook without giving one is refused before anything is shown, as in
    // GetOpenFileName.
    if ((record->Flags & CC_ENABLEHOOK) && !record->lpfnHook) {
        lastError = CDERR_NOHOOK;
        return FALSE;
    }
    int result = GetHost().ChooseColour(record);
    if (result < 0)
        lastError = CDERR_DIALOGFAILURE;
    return result == 1 ? TRUE : FALSE;
}
