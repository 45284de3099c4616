// The colour chooser: the swatch control, the chooser dialog and ChooseColor. See Commdlg.h.
#include "platform/win/Commdlg.h"

#include "platform/win/Gdi.h"
#include "platform/win/Host.h"
#include "platform/win/User.h"
#include "platform/win/UserDialog.h"
#include "platform/win/UserInternal.h"

#include <algorithm>

namespace {

// A modal dialog holds three swatch windows that share one window procedure and draw from Swatches
// records kept in a ChooserState on RunColourChooser's stack. RunColourChooser fills that state,
// and WM_INITDIALOG ties each record to its control; until then a swatch has no object and paints
// nothing. A click or key marks a cell in the record and sends WM_COMMAND to the dialog, which
// copies the colour into current, where the preview reads it through a pointer. The caller's
// rgbResult is written on OK alone. ChooseColor checks the record, lets the host run the chooser
// and turns its result into an error code.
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
// Travels in the high word of lParam, beside the window's value in the low word. ChooserProc goes
// by the control id in wParam and does not read it.
constexpr WORD SwatchChosen = 1;
constexpr const char* SwatchClass = "ColourSwatches";

// A grid of colour cells; a click chooses one and tells the parent (WM_COMMAND, SwatchChosen).
// With the keyboard focus, a mark shows the cell the arrow keys move to; Space or Enter chooses it.
struct Swatches {
    // Not owned: it points to the basic table, to the state's copy of the custom colours or to its
    // current colour, which must outlive the window.
    const COLORREF* colours = nullptr;
    int count = 0;
    // A divisor in CellRect and Key, so it must be at least 1.
    int columns = 1;
    // The chosen cell, or -1 when this grid holds no choice.
    int selected = -1;
    int focus = -1; // the cell under the keyboard's mark
    bool focused = false;
};

// Painting and hit testing both take their cells from here, so a click lands on the cell that is
// drawn there. The divisions round down, and pixels left over at the right and bottom belong to no
// cell.
RECT CellRect(HWND window, const Swatches& s, int index)
{
    RECT client {};
    GetClientRect(window, &client);
    // Rounded up so that a part-filled last row counts: 48 cells in 8 columns give 55 / 8 = 6
    // rows, 16 cells give 23 / 8 = 2.
    int rows = (s.count + s.columns - 1) / s.columns;
    int cellWidth = std::max(client.right / s.columns, 1);
    int cellHeight = std::max(client.bottom / std::max(rows, 1), 1);
    // With 8 columns, index 13 is column 5 of row 1.
    int x = (index % s.columns) * cellWidth;
    int y = (index / s.columns) * cellHeight;
    return RECT { x, y, x + cellWidth, y + cellHeight };
}

// The right and bottom of r lie outside it, hence the - 1. LineTo leaves out its end point, but
// each next line starts there, so the corners are closed.
void Outline(HDC dc, RECT r, int stockPen)
{
    HGDIOBJ old = SelectObject(dc, GetStockObject(stockPen));
    MoveTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left, r.bottom - 1);
    LineTo(dc, r.left, r.top);
    // The caller's pen goes back in, so the DC leaves as it came.
    SelectObject(dc, old);
}

// Black at r and white just inside it: a mark that shows on any colour.
void BlackWhiteOutline(HDC dc, RECT r)
{
    Outline(dc, r, BLACK_PEN);
    Outline(dc, RECT { r.left + 1, r.top + 1, r.right - 1, r.bottom - 1 }, WHITE_PEN);
}

void PaintSwatches(HWND window, HDC dc, const Swatches& s)
{
    RECT client {};
    GetClientRect(window, &client);
    HWND parent = GetParent(window);
    // Asks the dialog for its own background, so a brush answered by the hook also shows between
    // the cells.
    LRESULT reply = SendMessage(
        parent, WM_CTLCOLOR, WParamFromDC(dc), MAKELPARAM(static_cast<WORD>(parent.value), CTLCOLOR_DLG));
    HBRUSH ground = user_internal::BrushFromReply(reply);
    if (!ground)
        ground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
    FillRect(dc, &client, ground);
    for (int i = 0; i < s.count; ++i) {
        RECT cell = CellRect(window, s, i);
        // The margin of 3 leaves two pixels for the black and white selection mark and one for the
        // thin black frame around the colour.
        RECT inner { cell.left + 3, cell.top + 3, cell.right - 3, cell.bottom - 3 };
        // When no brush can be made the fill is left out, but the frame and marks are still drawn.
        if (HBRUSH brush = CreateSolidBrush(s.colours[i])) {
            FillRect(dc, &inner, brush);
            DeleteObject(brush);
        }
        Outline(dc, RECT { inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1 }, BLACK_PEN);
        if (i == s.selected)
            BlackWhiteOutline(dc, cell);
        // The keyboard's mark, inside the colour.
        if (s.focused && i == s.focus && inner.right - inner.left > 6 && inner.bottom - inner.top > 6)
            BlackWhiteOutline(dc, RECT { inner.left + 2, inner.top + 2, inner.right - 2, inner.bottom - 2 });
    }
}

void Choose(HWND window, Swatches& s, int index)
{
    // Must be set before the message goes out: SendMessage returns only after the dialog has
    // handled it, and the dialog reads selected to find the new colour.
    s.selected = index;
    InvalidateRect(window, nullptr, FALSE);
    SendMessage(GetParent(window), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(window)),
        MAKELPARAM(static_cast<WORD>(window.value), SwatchChosen));
}

// The arrows move the mark within the grid (stopping at its edges), Space and Enter choose.
void Key(HWND window, Swatches& s, WPARAM key)
{
    // The mark may still be -1, which becomes cell 0. The count must be at least 1 for the clamp
    // to be valid; SwatchProc calls this only for grids of more than one cell.
    int focus = std::clamp(s.focus, 0, s.count - 1);
    int column = focus % s.columns;
    switch (key) {
    case VK_LEFT:
        // In column 0 the mark stays, rather than going to the end of the row above.
        focus -= column > 0 ? 1 : 0;
        break;
    case VK_RIGHT:
        // The first test stops at the end of a row, the second at the last cell when the last row
        // is short.
        focus += column + 1 < s.columns && focus + 1 < s.count ? 1 : 0;
        break;
    case VK_UP:
        focus -= focus >= s.columns ? s.columns : 0;
        break;
    case VK_DOWN:
        // Of 48 cells, 35 moves down to 43, but 43 stays, since 51 is past the end.
        focus += focus + s.columns < s.count ? s.columns : 0;
        break;
    case VK_SPACE:
    case VK_RETURN:
        s.focus = focus;
        Choose(window, s, focus);
        return;
    default:
        return;
    }
    if (focus != s.focus) {
        s.focus = focus;
        InvalidateRect(window, nullptr, FALSE);
    }
}

LRESULT SwatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* s = static_cast<Swatches*>(GetWindowObject(window));
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (s)
            PaintSwatches(window, dc, *s);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // The preview has a single cell and takes neither clicks nor keys.
        if (!s || s->count <= 1)
            return 0;
        // Read as signed 16-bit values, so that 0xFFFF means -1, left of or above the window, and
        // not 65535.
        int x = static_cast<std::int16_t>(LOWORD(static_cast<std::uint32_t>(lParam)));
        int y = static_cast<std::int16_t>(HIWORD(static_cast<std::uint32_t>(lParam)));
        for (int i = 0; i < s->count; ++i) {
            RECT c = CellRect(window, *s, i);
            if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
                s->focus = i;
                Choose(window, *s, i);
                break;
            }
        }
        return 0;
    }
    case WM_GETDLGCODE:
        // Asks for the keys itself, so that the arrows and Enter reach Key instead of working the
        // dialog.
        return s && s->count > 1 ? DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS : 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (s) {
            s->focused = message == WM_SETFOCUS;
            // The first time the focus changes, the mark goes to the chosen cell, or to the first;
            // later it stays where the keys or a click left it.
            if (s->focus < 0)
                s->focus = s->selected >= 0 ? s->selected : 0;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_KEYDOWN:
        if (s && s->count > 1)
            Key(window, *s, wParam);
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

void RegisterSwatches()
{
    WNDCLASS c;
    // Each run of the chooser comes through here, but the class is registered only once.
    if (GetClassInfo(HINSTANCE(), SwatchClass, &c))
        return;
    c = WNDCLASS {};
    c.lpfnWndProc = SwatchProc;
    c.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    c.lpszClassName = SwatchClass;
    RegisterClass(&c);
}

const DialogTemplate& ChooserTemplate()
{
    constexpr DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
    // Built on the first call and kept, so the returned reference stays valid for later dialogs.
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

// The three Swatches point into this same object, so a copy would still show the original's
// colours. It has to stay in place while the dialog is open.
struct ChooserState {
    CHOOSECOLOR* record = nullptr;
    HOOKPROC hook = nullptr;
    COLORREF custom[16] = {};
    COLORREF current = 0;
    Swatches basic { basicColours, BasicColourCount, 8, -1 };
    Swatches customSwatches { custom, 16, 8, -1 };
    Swatches preview { &current, 1, 1, -1 };
};

LRESULT ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = static_cast<ChooserState*>(GetWindowObject(dialog));
    if (!state)
        return DefDlgProc(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        // Done before the hook is asked, because a nonzero answer to WM_INITDIALOG returns early
        // and would leave the swatches without their records.
        SetWindowObject(GetDlgItem(dialog, IdBasic), &state->basic);
        SetWindowObject(GetDlgItem(dialog, IdCustom), &state->customSwatches);
        SetWindowObject(GetDlgItem(dialog, IdPreview), &state->preview);
    }
    if (state->hook) {
        // This covers WM_COMMAND too: a hook that answers nonzero to IDOK keeps the dialog open
        // and rgbResult unchanged.
        UINT reply = state->hook(dialog, message, wParam, lParam);
        if (reply != 0)
            return reply;
    }
    if (message != WM_COMMAND)
        return DefDlgProc(dialog, message, wParam, lParam);
    switch (wParam) {
    case IDOK:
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
        if (chosen.selected >= 0)
            state->current = chosen.colours[chosen.selected];
        // The two grids share one choice, so the mark in the other is removed, and that grid is
        // repainted only if it had one.
        if (other.selected >= 0) {
            other.selected = -1;
            InvalidateRect(GetDlgItem(dialog, basic ? IdCustom : IdBasic), nullptr, FALSE);
        }
        InvalidateRect(GetDlgItem(dialog, IdPreview), nullptr, FALSE);
        return 0;
    }
    default:
        return 0;
    }
}

// Only the low 24 bits count, so 0x010000FF matches RGB(255, 0, 0) at index 8 of the basic
// colours. Of duplicates the first is found; -1 means none.
int IndexOf(const COLORREF* colours, int count, COLORREF colour)
{
    for (int i = 0; i < count; ++i)
        if ((colours[i] & 0xFFFFFF) == (colour & 0xFFFFFF))
            return i;
    return -1;
}

} // namespace

const COLORREF* BasicColours() { return basicColours; }

int RunColourChooser(CHOOSECOLOR* record)
{
    if (!record)
        return -1;
    RegisterSwatches();
    ChooserState state;
    state.record = record;
    if (record->Flags & CC_ENABLEHOOK)
        state.hook = record->lpfnHook;
    // Exactly 16 entries are read, so the caller's array must be that long. Without one, the
    // custom cells stay black.
    if (record->lpCustColors)
        std::copy(record->lpCustColors, record->lpCustColors + 16, state.custom);
    // Without CC_RGBINIT the start is black, which marks basic cell 40, the first of the last row.
    state.current = (record->Flags & CC_RGBINIT) ? (record->rgbResult & 0xFFFFFF) : RGB(0, 0, 0);
    state.basic.selected = IndexOf(basicColours, BasicColourCount, state.current);
    // Custom colours are searched only when no basic one matches, so at most one grid opens with a
    // mark.
    if (state.basic.selected < 0)
        state.customSwatches.selected = IndexOf(state.custom, 16, state.current);
    HWND owner = IsWindow(record->hwndOwner) ? record->hwndOwner : HWND();
    // The state can live on the stack because this call returns only once the dialog has ended.
    return DialogBoxIndirectParam(HINSTANCE(), &ChooserTemplate(), owner, ChooserProc, 0, &state);
}

BOOL ChooseColor(CHOOSECOLOR* record)
{
    SetCommDlgExtendedError(0);
    if (!record) {
        SetCommDlgExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    // Checked here alone: RunColourChooser takes a null hook as no hook.
    if ((record->Flags & CC_ENABLEHOOK) && !record->lpfnHook) {
        SetCommDlgExtendedError(CDERR_NOHOOK);
        return FALSE;
    }
    int result = GetHost().ChooseColour(record);
    if (result < 0)
        SetCommDlgExtendedError(CDERR_DIALOGFAILURE);
    // A cancel returns FALSE with the error still 0, which is how the caller tells it from a
    // failure.
    return result == 1 ? TRUE : FALSE;
}
