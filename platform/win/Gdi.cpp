// Index:
//   objects and DCs: the tables, stock objects, lookups
//   DCs and the display
//   pens, brushes, selection, deletion, GetObject
//   drawing: pixels, lines, rectangles, text, BitBlt
//   bitmaps and DIB transfers
//   palettes
#include "platform/win/Gdi.h"

#include "platform/win/Faults.h"
#include "platform/win/HandleTable.h"
#include "platform/win/TextRenderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// ---- objects and DCs ----

enum class Kind : std::uint8_t { None, Pen, Brush, Bitmap, Palette };

// One entry of the object table, whatever its kind. A created object owns its surface or its
// entries, and DeleteObject frees them; the copy made by AddObject takes the pointers over.
struct GdiObject {
    Kind kind = Kind::None;
    COLORREF colour = 0;
    int style = 0; // PS_* for pens, BS_* for brushes
    int width = 1;
    Surface* surface = nullptr; // bitmaps; null for the stock 1 x 1 bitmap of memory DCs
    PALETTEENTRY* entries = nullptr; // palettes
    UINT entryCount = 0;
    // The exact size given to ChargeAllocation, kept so that DeleteObject refunds the same amount.
    // It stays 0 for stock objects, which are never charged.
    std::size_t charged = 0;
    int selections = 0; // DCs that hold it now; a selected object cannot be deleted
};

// The drawing state of one DC. The target is borrowed: a memory DC takes it from the selected
// bitmap, whose selection count keeps it from being deleted, and other DCs get it from the caller
// of CreateSurfaceDC. A null target is allowed, and drawing calls then put down no pixels.
struct DeviceContext {
    Surface* target = nullptr;
    HWND owner;
    bool memory = false;
    HPEN pen;
    HBRUSH brush;
    HBITMAP bitmap;
    HPALETTE palette;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    int backgroundMode = OPAQUE;
    int rop = R2_COPYPEN;
    int x = 0;
    int y = 0;
};

HandleTable<GdiObject, 4096> objects;
static_assert(4096 < 0xFF00, "table slots must stay below the stock handles' low words");
HandleTable<DeviceContext, 256> contexts;
std::atomic<std::size_t> livePalettes { 0 }; // palettes are made on every thread that draws
int displayPlanes = 1;
int displayBitsPerPixel = 24;

// Stock objects live outside the table: their high 16 bits are 0xFFFF and their low 16 bits are
// 0xFF00 + the stock number, which no table slot reaches. Each stock object thus has a low word of its
// own, so one still names the right object after a 16-bit reply (WM_CTLCOLOR hooks) has cut it short.
constexpr std::uint32_t StockMark = 0xFFFFFF00;
constexpr int StockCount = 32;
constexpr int StockBitmap = 31; // the 1 x 1 bitmap a memory DC starts with; not offered by GetStockObject

// Index 31 gives 0xFFFFFF1F, whose low word is 0xFF1F.
constexpr std::uint32_t StockValue(int index) { return StockMark | static_cast<std::uint32_t>(index); }

// The twenty colours a palette-based display reserves for itself.
constexpr std::array<PALETTEENTRY, 20> DefaultPaletteEntries { {
    { 0, 0, 0, 0 },
    { 128, 0, 0, 0 },
    { 0, 128, 0, 0 },
    { 128, 128, 0, 0 },
    { 0, 0, 128, 0 },
    { 128, 0, 128, 0 },
    { 0, 128, 128, 0 },
    { 192, 192, 192, 0 },
    { 192, 220, 192, 0 },
    { 166, 202, 240, 0 },
    { 255, 251, 240, 0 },
    { 160, 160, 164, 0 },
    { 128, 128, 128, 0 },
    { 255, 0, 0, 0 },
    { 0, 255, 0, 0 },
    { 255, 255, 0, 0 },
    { 0, 0, 255, 0 },
    { 255, 0, 255, 0 },
    { 0, 255, 255, 0 },
    { 255, 255, 255, 0 },
} };
// A writable copy, because GdiObject holds a plain pointer to its entries. It is filled when
// StockObjects first runs, so it has to be reached through the stock palette's object.
PALETTEENTRY defaultPalette[DefaultPaletteEntries.size()];

// The table is built once, on first use, and C++ makes that initialization run once even when
// several threads arrive together. Numbers not filled in keep Kind::None, which FindObject and
// GetStockObject treat as no object.
std::array<GdiObject, StockCount>& StockObjects()
{
    static std::array<GdiObject, StockCount> stock = [] {
        std::array<GdiObject, StockCount> made {};
        auto brush = [&](int index, COLORREF colour, int style) {
            made[static_cast<std::size_t>(index)] = GdiObject { Kind::Brush, colour, style };
        };
        auto pen = [&](int index, COLORREF colour, int style) {
            made[static_cast<std::size_t>(index)] = GdiObject { Kind::Pen, colour, style };
        };
        brush(WHITE_BRUSH, RGB(255, 255, 255), BS_SOLID);
        brush(LTGRAY_BRUSH, RGB(192, 192, 192), BS_SOLID);
        brush(GRAY_BRUSH, RGB(128, 128, 128), BS_SOLID);
        brush(DKGRAY_BRUSH, RGB(64, 64, 64), BS_SOLID);
        brush(BLACK_BRUSH, RGB(0, 0, 0), BS_SOLID);
        brush(NULL_BRUSH, RGB(0, 0, 0), BS_NULL);
        pen(WHITE_PEN, RGB(255, 255, 255), PS_SOLID);
        pen(BLACK_PEN, RGB(0, 0, 0), PS_SOLID);
        pen(NULL_PEN, RGB(0, 0, 0), PS_NULL);
        std::copy(DefaultPaletteEntries.begin(), DefaultPaletteEntries.end(), defaultPalette);
        GdiObject& palette = made[DEFAULT_PALETTE];
        palette.kind = Kind::Palette;
        palette.entries = defaultPalette;
        palette.entryCount = static_cast<UINT>(DefaultPaletteEntries.size());
        made[StockBitmap].kind = Kind::Bitmap;
        return made;
    }();
    return stock;
}

// Compares the upper 24 bits. Values with a low byte of 32 to 255 also pass, so FindObject still
// checks the index against StockCount.
bool IsStock(HGDIOBJ object) { return (object.value & ~std::uint32_t { 0xFF }) == StockMark; }

GdiObject* FindObject(HGDIOBJ object)
{
    if (!object)
        return nullptr;
    if (IsStock(object)) {
        std::uint32_t index = object.value & 0xFF;
        if (index >= StockCount)
            return nullptr;
        GdiObject& stock = StockObjects()[index];
        return stock.kind == Kind::None ? nullptr : &stock;
    }
    return objects.Find(object.value);
}

// All kinds share one table, so a valid handle may name the wrong sort of object. Such a handle
// gives null, just as an unknown one does.
GdiObject* FindObject(HGDIOBJ object, Kind kind)
{
    GdiObject* found = FindObject(object);
    return found && found->kind == kind ? found : nullptr;
}

DeviceContext* FindDC(HDC dc) { return dc ? contexts.Find(dc.value) : nullptr; }

// Stock objects are shared by every DC and never deleted, so only created ones are counted.
void Hold(HGDIOBJ object)
{
    if (GdiObject* found = IsStock(object) ? nullptr : FindObject(object))
        ++found->selections;
}

// The counterpart of Hold: every handle leaving a DC's slot goes through here. An empty handle,
// such as the bitmap of a DC that is not a memory DC, finds nothing and is ignored.
void Drop(HGDIOBJ object)
{
    if (GdiObject* found = IsStock(object) ? nullptr : FindObject(object))
        found->selections = std::max(0, found->selections - 1);
}

// On an empty result the caller still owns the surface or entries and must refund the charge; on
// success the table entry owns them.
HGDIOBJ AddObject(const GdiObject& object)
{
    GdiObject* slot = nullptr;
    std::uint32_t value = objects.Add(&slot);
    if (value == 0)
        return HGDIOBJ();
    *slot = object;
    if (object.kind == Kind::Palette)
        ++livePalettes;
    return HGDIOBJ(value);
}

// The starting objects are all stock ones, so no Hold is needed. A memory DC begins with no target
// and draws nothing until SelectObject gives it a bitmap with a surface.
HDC MakeDC(Surface* target, HWND owner, bool memory)
{
    DeviceContext* dc = nullptr;
    std::uint32_t value = contexts.Add(&dc);
    if (value == 0)
        return HDC();
    dc->target = target;
    dc->owner = owner;
    dc->memory = memory;
    dc->pen = HPEN(StockValue(BLACK_PEN));
    dc->brush = HBRUSH(StockValue(WHITE_BRUSH));
    dc->palette = HPALETTE(StockValue(DEFAULT_PALETTE));
    dc->bitmap = memory ? HBITMAP(StockValue(StockBitmap)) : HBITMAP();
    return HDC(value);
}

// The program's coordinates are 16-bit; clamping keeps every loop and product below bounded.
int Clamp16(int v) { return std::clamp(v, -32768, 32767); }

} // namespace

// ---- DCs and the display ----

HDC CreateSurfaceDC(Surface* target, HWND owner)
{
    if (target == nullptr)
        return HDC();
    return MakeDC(target, owner, false);
}

BOOL DeleteDC(HDC dc)
{
    DeviceContext* found = FindDC(dc);
    if (found == nullptr)
        return FALSE;
    // The objects stay alive; they are only no longer selected anywhere.
    Drop(found->pen);
    Drop(found->brush);
    Drop(found->bitmap);
    Drop(found->palette);
    // Done last because found points into the slot given up here, and the four drops above read
    // their handles from it.
    contexts.Remove(dc.value);
    return TRUE;
}

void DeleteSurfaceDC(HDC dc) { (void)DeleteDC(dc); }

HWND WindowFromDC(HDC dc)
{
    DeviceContext* found = FindDC(dc);
    return found ? found->owner : HWND();
}

Surface* GetDCSurface(HDC dc)
{
    DeviceContext* found = FindDC(dc);
    return found ? found->target : nullptr;
}

HDC CreateCompatibleDC(HDC dc)
{
    // DC 0 means "compatible with the screen", which every DC here is.
    if (dc && FindDC(dc) == nullptr)
        return HDC();
    return MakeDC(nullptr, HWND(), true);
}

// Changes what GetDeviceCaps reports and nothing else: surfaces keep 32 bits per pixel. Negative
// numbers become 0.
void SetDisplayFormat(int planes, int bitsPerPixel)
{
    displayPlanes = std::max(0, planes);
    displayBitsPerPixel = std::max(0, bitsPerPixel);
}

int GetDeviceCaps(HDC dc, int index)
{
    if (FindDC(dc) == nullptr)
        return 0;
    switch (index) {
    case PLANES:
        return displayPlanes;
    case BITSPIXEL:
        return displayBitsPerPixel;
    default:
        return 0;
    }
}

// ---- pens, brushes, selection, deletion ----

HGDIOBJ GetStockObject(int index)
{
    if (index < 0 || index >= StockCount || index == StockBitmap)
        return HGDIOBJ();
    return StockObjects()[static_cast<std::size_t>(index)].kind == Kind::None ? HGDIOBJ()
                                                                              : HGDIOBJ(StockValue(index));
}

// The charge comes before the table entry and is given back if the table is full. The width is
// kept for GetObject to report; LineTo and Rectangle draw one pixel wide whatever it is.
HPEN CreatePen(int style, int width, COLORREF colour)
{
    if (style != PS_SOLID && style != PS_NULL)
        return HPEN();
    if (!ChargeAllocation(sizeof(GdiObject)))
        return HPEN();
    HGDIOBJ made = AddObject(GdiObject {
        Kind::Pen, colour, style, std::max(width, 0), nullptr, nullptr, 0, sizeof(GdiObject), 0 });
    if (!made)
        RefundAllocation(sizeof(GdiObject));
    return HPEN(made);
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    if (!ChargeAllocation(sizeof(GdiObject)))
        return HBRUSH();
    HGDIOBJ made = AddObject(GdiObject {
        Kind::Brush, colour, static_cast<int>(BS_SOLID), 1, nullptr, nullptr, 0, sizeof(GdiObject), 0 });
    if (!made)
        RefundAllocation(sizeof(GdiObject));
    return HBRUSH(made);
}

// The object's kind picks the DC's slot, and the handle that was there is returned so that the
// caller can put it back. An empty handle means nothing changed. Palettes are refused here and go
// through SelectPalette.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    DeviceContext* found = FindDC(dc);
    GdiObject* selected = FindObject(object);
    if (found == nullptr || selected == nullptr)
        return HGDIOBJ();
    HGDIOBJ* slot = nullptr;
    switch (selected->kind) {
    case Kind::Pen:
        slot = &found->pen;
        break;
    case Kind::Brush:
        slot = &found->brush;
        break;
    case Kind::Bitmap:
        // Any other DC draws on the surface it was made with, which selecting a bitmap would
        // replace.
        if (!found->memory)
            return HGDIOBJ();
        // A bitmap is drawn on through one DC at a time.
        if (!IsStock(object) && selected->selections > 0 && !(found->bitmap == HBITMAP(object)))
            return HGDIOBJ();
        slot = &found->bitmap;
        break;
    default:
        return HGDIOBJ();
    }
    HGDIOBJ previous = *slot;
    // Selecting the same object again must return here, before the counts and the target are
    // touched.
    if (previous == object)
        return previous;
    // The selection count moves from the old object to the new one. DeleteObject refuses while a
    // count is above zero, so an object must be deselected, or its DC deleted, before it can go.
    Hold(object);
    Drop(previous);
    *slot = object;
    // Selecting the stock bitmap back sets the target to null, because that bitmap has no surface.
    // This detaches the DC from the pixels of the bitmap it held.
    if (selected->kind == Kind::Bitmap)
        found->target = selected->surface;
    return previous;
}

// Deleting a stock object reports success and does nothing, so callers need not tell stock handles
// from their own. An object that is still selected is refused and stays whole.
BOOL DeleteObject(HGDIOBJ object)
{
    GdiObject* found = FindObject(object);
    if (found == nullptr)
        return FALSE;
    if (IsStock(object))
        return TRUE;
    if (found->selections > 0 || DeleteObjectFails())
        return FALSE;
    if (found->kind == Kind::Palette)
        --livePalettes;
    // Deleting a null pointer does nothing, so pens and brushes, which have neither surface nor
    // entries, need no case of their own.
    delete found->surface;
    delete[] found->entries;
    RefundAllocation(found->charged);
    // The entry is removed after its pointers and charge have been read, since found refers to
    // this slot.
    objects.Remove(object.value);
    return TRUE;
}

int GetObject(HGDIOBJ object, int size, void* buffer)
{
    GdiObject* found = FindObject(object);
    if (found == nullptr || buffer == nullptr || size <= 0)
        return 0;
    // Copies no more than the caller's size and returns the number of bytes copied, so a short
    // buffer receives the first part of the description.
    auto copy = [&](const auto& description) {
        int bytes = std::min(size, static_cast<int>(sizeof(description)));
        std::memcpy(buffer, &description, static_cast<std::size_t>(bytes));
        return bytes;
    };
    switch (found->kind) {
    case Kind::Pen:
        return copy(LOGPEN { static_cast<UINT>(found->style), POINT { found->width, 0 }, found->colour });
    case Kind::Brush:
        return copy(LOGBRUSH { static_cast<UINT>(found->style), found->colour, 0 });
    case Kind::Bitmap:
        // The stock bitmap has no surface to measure, so it is described as 1 x 1, one plane, one
        // bit per pixel, with a row of 2 bytes.
        if (found->surface == nullptr)
            return copy(BITMAP { 0, 1, 1, 2, 1, 1, nullptr });
        // The real storage: 32 bits per pixel, whatever the display reports.
        return copy(BITMAP {
            0, found->surface->width, found->surface->height, found->surface->width * 4, 1, 32, nullptr });
    // A palette is described by its number of entries alone; GetPaletteEntries gives the colours.
    case Kind::Palette:
        return copy(static_cast<WORD>(found->entryCount));
    default:
        return 0;
    }
}

// ---- drawing ----

namespace {

void Plot(Surface& target, int x, int y, std::uint32_t pixel, int rop)
{
    if (!target.Contains(x, y))
        return;
    std::uint32_t& destination = target.Row(y)[x];
    // Inverting flips the 24 colour bits and sets the top byte to 0xFF: 0xFF123456 becomes
    // 0xFFEDCBA9, and a second pass brings it back.
    destination = rop == R2_NOT ? (~destination & 0x00FFFFFFu) | 0xFF000000u : pixel;
}

// Fills left..right-1 x top..bottom-1, clipped, either with the pixel or by inverting.
void FillSpan(Surface& target, int left, int top, int right, int bottom, std::uint32_t pixel, int rop)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, target.width);
    bottom = std::min(bottom, target.height);
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* row = target.Row(y);
        if (rop == R2_NOT) {
            for (int x = left; x < right; ++x)
                row[x] = (~row[x] & 0x00FFFFFFu) | 0xFF000000u;
        } else if (left < right) {
            // Clipping can leave left at or past right. The inverting loop then does not start,
            // but std::fill over a reversed range would run off the row, hence the test before it.
            std::fill(row + left, row + right, pixel);
        }
    }
}

// Null means there is nothing to draw, either because the style is PS_NULL or because the handle
// no longer finds a pen. Callers skip the drawing and still report success.
const GdiObject* DrawingPen(const DeviceContext& dc)
{
    const GdiObject* pen = FindObject(dc.pen, Kind::Pen);
    return pen && pen->style != PS_NULL ? pen : nullptr;
}

const GdiObject* FillingBrush(HBRUSH brush)
{
    const GdiObject* found = FindObject(brush, Kind::Brush);
    return found && found->style != static_cast<int>(BS_NULL) ? found : nullptr;
}

} // namespace

// Two modes are supported. Any other leaves the DC as it was and gives 0, the same answer as for
// an unknown DC.
int SetROP2(HDC dc, int mode)
{
    DeviceContext* found = FindDC(dc);
    if (found == nullptr || (mode != R2_COPYPEN && mode != R2_NOT))
        return 0;
    int previous = found->rop;
    found->rop = mode;
    return previous;
}

int GetROP2(HDC dc)
{
    DeviceContext* found = FindDC(dc);
    return found ? found->rop : 0;
}

DWORD MoveTo(HDC dc, int x, int y)
{
    DeviceContext* found = FindDC(dc);
    if (found == nullptr)
        return 0;
    // The old position is packed with x in the low word and y in the high word. Positions are
    // clamped to 16 bits when stored, so none is cut here; -1 appears as 0xFFFF.
    DWORD previous = static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(found->x), static_cast<WORD>(found->y)));
    found->x = Clamp16(x);
    found->y = Clamp16(y);
    return previous;
}

BOOL LineTo(HDC dc, int x, int y)
{
    DeviceContext* found = FindDC(dc);
    if (found == nullptr)
        return FALSE;
    int x0 = found->x;
    int y0 = found->y;
    int x1 = Clamp16(x);
    int y1 = Clamp16(y);
    // The position moves even when the pen is null or there is no target, so a chain of LineTo
    // calls keeps its shape. As the end pixel is left out, the next segment draws it, once.
    found->x = x1;
    found->y = y1;
    const GdiObject* pen = DrawingPen(*found);
    if (pen == nullptr || found->target == nullptr)
        return TRUE;
    // Bresenham: max(|dx|, |dy|) pixels, the start included and the end left out.
    std::uint32_t pixel = PixelFromColour(pen->colour);
    int dx = std::abs(x1 - x0);
    int dy = -std::abs(y1 - y0);
    int stepX = x0 < x1 ? 1 : -1;
    int stepY = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    while (x0 != x1 || y0 != y1) {
        Plot(*found->target, x0, y0, pixel, found->rop);
        // Both tests use the same doubled error, so one pass may step in x, in y or in both. From
        // (0,0) to (3,1), dx is 3, dy is -1 and the error starts at 2; the pixels are (0,0), (1,0)
        // and (2,1), and the loop stops on reaching (3,1).
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y0 += stepY;
        }
    }
    return TRUE;
}

// The rectangle's right and bottom edges are left out. The DC's drawing mode is not used: the fill
// always copies. A null-style brush draws nothing and still gives 1, while a handle that is not a
// brush gives 0.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    DeviceContext* found = FindDC(dc);
    if (found == nullptr || rect == nullptr || FindObject(brush, Kind::Brush) == nullptr)
        return 0;
    const GdiObject* filling = FillingBrush(brush);
    if (filling != nullptr && found->target != nullptr)
        FillSpan(*found->target, rect->left, rect->top, rect->right, rect->bottom,
            PixelFromColour(filling->colour), R2_COPYPEN);
    return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    DeviceContext* found = FindDC(dc);
    if (found == nullptr)
        return FALSE;
    if (found->target == nullptr)
        return TRUE;
    Surface& target = *found->target;
    left = Clamp16(left);
    top = Clamp16(top);
    right = Clamp16(right);
    bottom = Clamp16(bottom);
    // Corners may come in either order; the spans below need left before right and top before
    // bottom.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (right - left < 1 || bottom - top < 1)
        return TRUE;
    // The inside leaves out a one-pixel border even when the pen is null. For 0, 0, 4, 3 the brush
    // covers x 1 to 2 on row 1, and the pen has the other 10 of the 12 pixels.
    if (const GdiObject* brush = FillingBrush(found->brush))
        FillSpan(
            target, left + 1, top + 1, right - 1, bottom - 1, PixelFromColour(brush->colour), found->rop);
    if (const GdiObject* pen = DrawingPen(*found)) {
        // Each border pixel once, so that R2_NOT drawn twice gives the picture back.
        std::uint32_t pixel = PixelFromColour(pen->colour);
        FillSpan(target, left, top, right, top + 1, pixel, found->rop);
        // In a rectangle one pixel high the bottom row is the top row, and inverting it again
        // would undo the first pass. The right side is tested the same way for a width of one.
        if (bottom - 1 > top)
            FillSpan(target, left, bottom - 1, right, bottom, pixel, found->rop);
        FillSpan(target, left, top + 1, left + 1, bottom - 1, pixel, found->rop);
        if (right - 1 > left)
            FillSpan(target, right - 1, top + 1, right, bottom - 1, pixel, found->rop);
    }
    return TRUE;
}

// The 0 for an unknown DC is also the value of black, so the result alone does not tell the two
// apart. SetTextColor answers in the same way.
COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    DeviceContext* found = FindDC(dc);
    if (found == nullptr)
        return 0;
    COLORREF previous = found->background;
    found->background = colour;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    DeviceContext* found = FindDC(dc);
    if (found == nullptr)
        return 0;
    COLORREF previous = found->text;
    found->text = colour;
    return previous;
}

int SetBkMode(HDC dc, int mode)
{
    DeviceContext* found = FindDC(dc);
    if (found == nullptr || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int previous = found->backgroundMode;
    found->backgroundMode = mode;
    return previous;
}

// Returns the text's height, even when the DC has no target and nothing is drawn. The text is one
// run placed from the rectangle's corner; the rectangle is neither changed nor used to clip.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format)
{
    DeviceContext* found = FindDC(dc);
    if (found == nullptr || text == nullptr || rect == nullptr || length < -1)
        return 0;
    std::size_t count = length == -1 ? std::strlen(text) : static_cast<std::size_t>(length);
    // '&' marks the next character as the mnemonic; "&&" stands for one '&'.
    std::string shown;
    shown.reserve(count);
    // "S&ave && exit" is shown as "Save & exit". A single '&' at the very end has no character to
    // mark and is dropped.
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] == '&' && i + 1 < count)
            ++i;
        else if (text[i] == '&')
            continue;
        shown.push_back(text[i]);
    }
    int shownLength = static_cast<int>(std::min<std::size_t>(shown.size(), 32767));
    int width = 0;
    int height = 0;
    TextRenderer* renderer = GetTextRenderer();
    if (renderer != nullptr) {
        renderer->Measure(shown.data(), shownLength, &width, &height);
    } else {
        // Without a renderer each byte counts as a cell 8 wide and 16 high. The limit on
        // shownLength keeps this product small: 8 times 32767 is 262136.
        width = 8 * shownLength;
        height = 16;
    }
    int x = rect->left;
    int y = rect->top;
    // With a rectangle 100 wide and a text 40 wide, x moves 30 to the right. A text wider than the
    // rectangle gets a negative shift and sticks out on both sides.
    if (format & DT_CENTER)
        x = rect->left + (rect->right - rect->left - width) / 2;
    // Vertical centring needs DT_SINGLELINE as well; DT_VCENTER alone leaves the text at the top.
    if ((format & DT_VCENTER) && (format & DT_SINGLELINE))
        y = rect->top + (rect->bottom - rect->top - height) / 2;
    if (found->target == nullptr)
        return height;
    // The background covers the box of the measured text, not the whole rectangle, and is painted
    // first so that the text lands on it. It ignores the DC's drawing mode.
    if (found->backgroundMode == OPAQUE)
        FillSpan(*found->target, x, y, x + width, y + height, PixelFromColour(found->background), R2_COPYPEN);
    if (renderer != nullptr && shownLength > 0)
        renderer->Draw(*found->target, x, y, shown.data(), shownLength, found->text);
    return height;
}

// SRCCOPY is the one operation carried out. A valid call with nothing to copy, because a target is
// missing or everything is clipped away, still returns TRUE.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    DeviceContext* to = FindDC(dest);
    DeviceContext* from = FindDC(source);
    if (to == nullptr || from == nullptr || rop != SRCCOPY || width < 0 || height < 0)
        return FALSE;
    if (to->target == nullptr || from->target == nullptr)
        return TRUE;
    Surface& target = *to->target;
    const Surface& origin = *from->target;
    // Clip the rectangle against both surfaces, moving both corners together.
    long left = std::max({ 0L, -static_cast<long>(x), -static_cast<long>(sourceX) });
    long top = std::max({ 0L, -static_cast<long>(y), -static_cast<long>(sourceY) });
    // All four limits are offsets within the requested rectangle, so one pair serves source and
    // destination alike. With x at -3 and sourceX at 2, left is 3: the copy starts at destination
    // column 0 and source column 5.
    long right = std::min({ static_cast<long>(width), static_cast<long>(target.width) - x,
        static_cast<long>(origin.width) - sourceX });
    long bottom = std::min({ static_cast<long>(height), static_cast<long>(target.height) - y,
        static_cast<long>(origin.height) - sourceY });
    if (left >= right || top >= bottom)
        return TRUE;
    auto count = static_cast<std::size_t>(right - left);
    bool sameSurface = &target == &origin;
    // Rows are copied with memmove; on one surface, walk upwards when the copy moves down.
    bool upwards = sameSurface && y > sourceY;
    for (long i = 0; i < bottom - top; ++i) {
        // Copying from row 4 to row 5 top first would overwrite row 5 before it had been copied to
        // row 6, so the last row goes first. Overlap within a row is handled by memmove.
        long row = upwards ? bottom - 1 - i : top + i;
        const std::uint32_t* from_row = origin.Row(static_cast<int>(sourceY + row)) + sourceX + left;
        std::uint32_t* to_row = target.Row(static_cast<int>(y + row)) + x + left;
        std::memmove(to_row, from_row, count * sizeof(std::uint32_t));
    }
    return TRUE;
}

// ---- bitmaps and DIB transfers ----

HBITMAP CreateSurfaceBitmap(int width, int height)
{
    if (width <= 0 || height <= 0 || width > Surface::MaxSide || height > Surface::MaxSide)
        return HBITMAP();
    // The charge covers the pixels and the Surface object together, and is stored with the object
    // for the refund.
    std::size_t bytes
        = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(std::uint32_t)
        + sizeof(Surface);
    if (!ChargeAllocation(bytes))
        return HBITMAP();
    auto* surface = new (std::nothrow) Surface;
    HGDIOBJ made;
    // A new bitmap starts out opaque black. The object is added to the table once its pixels
    // exist.
    if (surface != nullptr && surface->TryResize(width, height, 0xFF000000u))
        made = AddObject(GdiObject { Kind::Bitmap, 0, 0, 0, surface, nullptr, 0, bytes, 0 });
    // The handle is empty if the surface, its pixels or the table slot could not be had, so this
    // one branch cleans up after all three.
    if (!made) {
        delete surface;
        RefundAllocation(bytes);
    }
    return HBITMAP(made);
}

// The DC is checked and otherwise unused, because every bitmap has the same 32-bit storage.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    if (FindDC(dc) == nullptr)
        return HBITMAP();
    return CreateSurfaceBitmap(width, height);
}

const Surface* GetBitmapSurface(HBITMAP bitmap) { return GetBitmapSurfaceForWriting(bitmap); }

// Null for a handle that is not a bitmap, and also for the stock bitmap, which has no pixels. The
// surface still belongs to the bitmap and goes with it when DeleteObject succeeds.
Surface* GetBitmapSurfaceForWriting(HBITMAP bitmap)
{
    GdiObject* found = FindObject(bitmap, Kind::Bitmap);
    return found ? found->surface : nullptr;
}

DWORD DibStride(LONG width, WORD bitCount)
{
    if (width <= 0 || width > 65535 || bitCount == 0 || bitCount > 32)
        return 0;
    // Rows are padded to whole 32-bit units. Ten pixels of 24 bits are 240 bits; 240 plus 31,
    // divided by 32, is 8 units, or 32 bytes.
    std::uint64_t bits = static_cast<std::uint64_t>(width) * bitCount;
    return static_cast<DWORD>((bits + 31) / 32 * 4);
}

namespace {

// A packed DIB as understood here: what SetDIBits and SetDIBitsToDevice accept.
struct DibFormat {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::size_t stride = 0;
    std::array<std::uint32_t, 256> colours {}; // surface pixels for each index
};

// The header is read with memcpy: callers point into a memory block, not at a real object.
bool ReadDibFormat(const BITMAPINFO* info, UINT colourUse, DibFormat* format)
{
    if (info == nullptr || colourUse != DIB_RGB_COLORS)
        return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, info, sizeof header);
    // A header longer than the plain one is accepted and its extra fields are ignored; biSize then
    // says where the colour table begins.
    if (header.biSize < sizeof header || header.biSize > 1024 || header.biPlanes != 1
        || header.biCompression != BI_RGB)
        return false;
    // Bottom-up DIBs of 16-bit sizes only; top-down (negative height) ones are not made here.
    if (header.biWidth <= 0 || header.biWidth > 65535 || header.biHeight <= 0 || header.biHeight > 65535)
        return false;
    WORD bits = header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return false;
    format->width = static_cast<int>(header.biWidth);
    format->height = static_cast<int>(header.biHeight);
    format->bitCount = bits;
    format->stride = DibStride(header.biWidth, bits);
    format->colours.fill(0xFF000000u); // indices past the table show black
    if (bits <= 8) {
        DWORD size = 1u << bits;
        // A count of 0 means a full table. A larger count is cut to what the pixels can address,
        // which keeps the index inside the 256 colours: with 4 bits, both 0 and 200 give 16.
        DWORD used = header.biClrUsed == 0 ? size : std::min(header.biClrUsed, size);
        const auto* table = reinterpret_cast<const unsigned char*>(info) + header.biSize;
        for (DWORD i = 0; i < used; ++i) {
            RGBQUAD entry; // attention: blue, green, red, reserved
            std::memcpy(&entry, table + std::size_t { 4 } * i, sizeof entry);
            format->colours[i] = 0xFF000000u | (static_cast<std::uint32_t>(entry.rgbRed) << 16)
                | (static_cast<std::uint32_t>(entry.rgbGreen) << 8) | entry.rgbBlue;
        }
    }
    return true;
}

// Converts columns first .. first+count-1 of one DIB row into surface pixels.
void ConvertRow(const DibFormat& format, const unsigned char* row, int first, int count, std::uint32_t* out)
{
    switch (format.bitCount) {
    case 1:
        for (int i = 0; i < count; ++i) {
            int c = first + i;
            // The leftmost pixel is the highest bit of its byte. Column 10 is in byte 1, and 7
            // minus 2 shifts its bit down by 5.
            out[i] = format.colours[(row[c >> 3] >> (7 - (c & 7))) & 1];
        }
        break;
    case 4:
        for (int i = 0; i < count; ++i) {
            int c = first + i;
            unsigned char pair = row[c >> 1];
            out[i] = format.colours[(c & 1) ? pair & 0x0F : pair >> 4]; // the high nibble is the even pixel
        }
        break;
    case 8:
        for (int i = 0; i < count; ++i)
            out[i] = format.colours[row[first + i]];
        break;
    default: // 24 bits: blue, green, red
        for (int i = 0; i < count; ++i) {
            const unsigned char* p = row + std::ptrdiff_t { 3 } * (first + i);
            out[i] = 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16)
                | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
        }
        break;
    }
}

// Rows startScan .. startScan+scanLines-1 of the DIB are present at bits, startScan's first.
// Returns the scan lines present that belong to the DIB.
int TransferDib(Surface& target, int x, int y, int width, int height, int sourceX, int sourceY,
    UINT startScan, UINT scanLines, const void* bits, const DibFormat& format)
{
    // Since bits begins with row startScan, the buffer must hold every row from there to last,
    // each a full stride long. Rows announced past the DIB's height are not counted.
    long first = static_cast<long>(startScan);
    long last = std::min(first + static_cast<long>(scanLines), static_cast<long>(format.height)); // exclusive
    if (bits == nullptr || first >= last || width <= 0 || height <= 0)
        return 0;
    // Columns: the source span within the DIB, then within the target.
    long left = std::max({ 0L, -static_cast<long>(sourceX), -static_cast<long>(x) });
    long right = std::min({ static_cast<long>(width), static_cast<long>(format.width) - sourceX,
        static_cast<long>(target.width) - x });
    const auto* pixels = static_cast<const unsigned char*>(bits);
    // When clipping leaves no columns the loop does not run, but the scan lines are still counted
    // in the result.
    for (long j = 0; j < height && left < right; ++j) {
        // The first target row takes the highest DIB row: with sourceY 0 and height 4, j = 0 reads
        // row 3. If rows 0 and 1 alone are present, the upper two target rows are skipped, so a
        // picture can be sent in bands over several calls.
        long row = static_cast<long>(sourceY) + height - 1 - j; // DIB rows count from the bottom
        long destY = static_cast<long>(y) + j;
        if (row < first || row >= last || destY < 0 || destY >= target.height)
            continue;
        const unsigned char* source = pixels + static_cast<std::size_t>(row - first) * format.stride;
        ConvertRow(format, source, static_cast<int>(sourceX + left), static_cast<int>(right - left),
            target.Row(static_cast<int>(destY)) + x + left);
    }
    // Counts the rows supplied that lie in the DIB, not those that reached the target; clipping
    // does not lower it.
    return static_cast<int>(last - first);
}

} // namespace

int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, UINT startScan,
    UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colourUse)
{
    DeviceContext* found = FindDC(dc);
    DibFormat format;
    if (found == nullptr || !ReadDibFormat(info, colourUse, &format))
        return 0;
    if (found->target == nullptr)
        return 0;
    // Clamping keeps the sums of position and size in TransferDib far from overflow.
    return TransferDib(*found->target, Clamp16(x), Clamp16(y), Clamp16(width), Clamp16(height),
        Clamp16(sourceX), Clamp16(sourceY), startScan, scanLines, bits, format);
}

// The DC has to be valid but has no influence on the result. A DIB larger than the bitmap is cut
// off at the right and bottom.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits,
    const BITMAPINFO* info, UINT colourUse)
{
    DibFormat format;
    Surface* target = GetBitmapSurfaceForWriting(bitmap);
    if (FindDC(dc) == nullptr || target == nullptr || !ReadDibFormat(info, colourUse, &format))
        return 0;
    // The DIB's top row lands on the bitmap's top row.
    return TransferDib(*target, 0, 0, format.width, format.height, 0, 0, startScan, scanLines, bits, format);
}

// ---- palettes ----

HPALETTE CreatePalette(const LOGPALETTE* record)
{
    if (record == nullptr)
        return HPALETTE();
    WORD version = 0;
    WORD count = 0;
    // Version and count are copied from byte offsets 0 and 2, so the record needs no particular
    // alignment.
    std::memcpy(&version, record, sizeof version);
    std::memcpy(&count, reinterpret_cast<const unsigned char*>(record) + 2, sizeof count);
    if (version != 0x300 || count == 0 || count > 256)
        return HPALETTE();
    std::size_t bytes = count * sizeof(PALETTEENTRY) + sizeof(GdiObject);
    if (!ChargeAllocation(bytes))
        return HPALETTE();
    auto* entries = new (std::nothrow) PALETTEENTRY[count];
    HGDIOBJ made;
    if (entries != nullptr) {
        // Entries follow the 4-byte header, however the record was allocated.
        std::memcpy(
            entries, reinterpret_cast<const unsigned char*>(record) + 4, count * sizeof(PALETTEENTRY));
        made = AddObject(GdiObject { Kind::Palette, 0, 0, 0, nullptr, entries, count, bytes, 0 });
    }
    // Covers a failed allocation of the entries as well as a full table; in both cases the whole
    // charge goes back.
    if (!made) {
        delete[] entries;
        RefundAllocation(bytes);
    }
    return HPALETTE(made);
}

// Stock palettes are refused because every DC shares them. Entries past the end are dropped: in a
// palette of 256, first 250 and count 10 change 6 entries, and 6 is returned.
UINT SetPaletteEntries(HPALETTE palette, UINT first, UINT count, const PALETTEENTRY* entries)
{
    GdiObject* found = FindObject(palette, Kind::Palette);
    if (found == nullptr || IsStock(palette) || entries == nullptr || first >= found->entryCount)
        return 0;
    UINT n = static_cast<UINT>(std::min<unsigned>(count, found->entryCount - first));
    std::memcpy(found->entries + first, entries, n * sizeof(PALETTEENTRY));
    return n;
}

UINT GetPaletteEntries(HPALETTE palette, UINT first, UINT count, PALETTEENTRY* entries)
{
    GdiObject* found = FindObject(palette, Kind::Palette);
    if (found == nullptr)
        return 0;
    // A null buffer asks for the size: the answer is the number of entries, whatever first and
    // count say.
    if (entries == nullptr)
        return found->entryCount;
    if (first >= found->entryCount)
        return 0;
    // The check of first above keeps this subtraction from wrapping below zero.
    UINT n = static_cast<UINT>(std::min<unsigned>(count, found->entryCount - first));
    std::memcpy(entries, found->entries + first, n * sizeof(PALETTEENTRY));
    return n;
}

// The last argument has no effect. The selected palette is held like any other object, so it
// cannot be deleted until another one replaces it or the DC is deleted.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL)
{
    DeviceContext* found = FindDC(dc);
    if (found == nullptr || FindObject(palette, Kind::Palette) == nullptr)
        return HPALETTE();
    HPALETTE previous = found->palette;
    if (!(previous == palette)) {
        Hold(palette);
        Drop(previous);
        found->palette = palette;
    }
    return previous;
}

// No colours are remapped; a valid DC gets the number set through SetRealizePaletteCount.
UINT RealizePalette(HDC dc) { return FindDC(dc) ? RealizePaletteCount() : 0; }

// Redraws nothing: the answer says whether the DC exists.
int UpdateColors(HDC dc) { return FindDC(dc) ? TRUE : FALSE; }

std::size_t LiveGdiObjects() { return objects.Live(); }

std::size_t LivePalettes() { return livePalettes; }

std::size_t LiveDCs() { return contexts.Live(); }
