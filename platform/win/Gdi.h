// Device contexts that draw in software onto 32-bit surfaces, and the drawing objects.
//
// Provides: DCs on surfaces (CreateSurfaceDC for window client areas, CreateCompatibleDC for
// memory DCs), stock objects, pens, solid and hollow brushes, bitmaps in the display format,
// palettes, MoveTo/LineTo, SetROP2 (R2_COPYPEN, R2_NOT), FillRect, Rectangle, DrawText (single
// line, centred, unclipped), text and background colours and mode, BitBlt (SRCCOPY),
// SetDIBitsToDevice/SetDIBits (1, 4, 8 and 24 bits, DIB_RGB_COLORS), GetObject, GetDeviceCaps.
// Leaves out: fonts, regions and clipping other than to the surface, mapping modes, wide or
// styled pens, hatched and pattern brushes, compressed or top-down DIBs, other raster ops.
//
// Coordinates are device pixels, origin at the top-left of the surface; everything is clipped to
// the surface. Lines and rectangles cover left..right-1 and top..bottom-1; a line leaves out its
// end pixel. Colours are COLORREF (red in the low byte); the high byte is ignored. The display is
// true colour: drawing never goes through a palette, whatever GetDeviceCaps reports.
//
// A DC starts with black text, a white background colour, OPAQUE mode, R2_COPYPEN, BLACK_PEN,
// WHITE_BRUSH, the default palette and the current position (0, 0). Every call on DC 0 or on
// handle 0 does nothing and returns 0 / FALSE.
//
// Objects: DeleteObject fails for an object still selected into a DC, succeeds without deleting
// for stock objects, and can be made to fail (Faults.h). A bitmap can be selected into one
// memory DC at a time. Objects that allocate (CreatePen, CreateSolidBrush, CreateCompatibleBitmap,
// CreatePalette) are subject to the injected allocation faults and return 0 when refused.
#pragma once

#include "platform/win/Surface.h"
#include "platform/win/Types.h"

#include <cstdint>

// ---- Device contexts onto surfaces (used by the window layer) ----

// A DC with the default state that draws onto target, owned by the window owner (may be 0).
// Returns 0 when target is null or no DC can be had.
[[nodiscard]] HDC CreateSurfaceDC(Surface* target, HWND owner);
void DeleteSurfaceDC(HDC dc);
HWND WindowFromDC(HDC dc);
// The surface a DC draws on (a memory DC: its selected bitmap's); null for an unknown DC.
Surface* GetDCSurface(HDC dc);
// A bitmap's pixels; null for a handle that is not a live bitmap.
const Surface* GetBitmapSurface(HBITMAP bitmap);
Surface* GetBitmapSurfaceForWriting(HBITMAP bitmap);
// A bitmap in the display format, w x h, filled black; 0 when refused. Same as
// CreateCompatibleBitmap, for callers without a DC (loading bitmap resources).
[[nodiscard]] HBITMAP CreateSurfaceBitmap(int width, int height);

// ---- The display ----

// What GetDeviceCaps reports for PLANES and BITSPIXEL. Default 1 plane of 24 bits.
void SetDisplayFormat(int planes, int bitsPerPixel);

constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
int GetDeviceCaps(HDC dc, int index);

// ---- Stock objects ----

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int DEFAULT_PALETTE = 15;

// 0 for an index that names no stock object.
HGDIOBJ GetStockObject(int index);

// ---- Pens and brushes ----

constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Any width draws one pixel wide; styles other than PS_SOLID and PS_NULL are refused.
[[nodiscard]] HPEN CreatePen(int style, int width, COLORREF colour);
[[nodiscard]] HBRUSH CreateSolidBrush(COLORREF colour);

// Selects a pen, brush or bitmap; returns the object of that kind it displaced, or 0 on failure
// (palettes go through SelectPalette).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
template <class Tag> GdiHandle<Tag> SelectObject(HDC dc, GdiHandle<Tag> object)
{
    return GdiHandle<Tag>(SelectObject(dc, static_cast<HGDIOBJ>(object)));
}
BOOL DeleteObject(HGDIOBJ object);

struct BITMAP {
    int bmType;
    int bmWidth;
    int bmHeight;
    int bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    void* bmBits;
};
struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    int lbHatch;
};
// Copies the object's description (BITMAP, LOGPEN, LOGBRUSH, or a WORD entry count for a
// palette) into buffer, at most size bytes; returns the bytes copied, 0 on failure.
int GetObject(HGDIOBJ object, int size, void* buffer);

// ---- Drawing ----

constexpr int R2_NOT = 6;
constexpr int R2_COPYPEN = 13;
// Returns the previous mode; other modes are refused (0, mode unchanged).
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);

// Returns the previous position, x in the low word and y in the high word.
DWORD MoveTo(HDC dc, int x, int y);
// From the current position to (x, y), the end pixel left out; the position becomes (x, y).
BOOL LineTo(HDC dc, int x, int y);
// Fills the rectangle with the brush, whatever the raster operation.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outline with the pen (through the raster operation), inside filled with the brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF SetTextColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
// One line of text in rect: centred with DT_CENTER and DT_VCENTER, else at the left and top;
// '&' marks a prefix ("&&" a literal '&'). Drawn in the text colour on a box of the background
// colour in OPAQUE mode, never clipped to rect. length -1: up to the terminating zero. Returns
// the text height, 0 on failure.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);

constexpr DWORD SRCCOPY = 0x00CC0020;
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);

// ---- Bitmaps ----

[[nodiscard]] HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
[[nodiscard]] HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

// ---- Device-independent bitmaps ----
//
// The records below are plain (trivial) structs, like the memory they describe: value-initialise
// them ({}) or fill them with memset.

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

// Packed DIB layout: this header, the colour table, then the pixel rows, bottom row first, each
// padded to a multiple of 4 bytes. Attention: the colour table is blue, green, red, reserved.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the header is written into packed bitmaps");

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4, "colour-table entries are 4 bytes");

// The header and the first colour-table entry; the rest of the table follows in memory.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// Row stride of a packed DIB: width x bits rounded up to whole 32-bit words; 0 when too large.
DWORD DibStride(LONG width, WORD bitCount);

// Draws source rows startScan .. startScan+scanLines-1 (numbered from the bottom) of the DIB
// whose header (and colour table) info points to; the pixels of those rows are at bits. The
// source rectangle (sourceX, sourceY, width, height) has its origin at the DIB's bottom-left.
// DIB row r lands on DC row y + sourceY + height - 1 - r, so the bottom-up rows come out upright.
// Returns the number of scan lines given, 0 when the DIB is not understood.
int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, UINT startScan,
    UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colourUse);
// Converts DIB rows startScan .. startScan+scanLines-1 into bitmap (row r from the bottom of the
// DIB becomes row height-1-r of the bitmap). Returns the scan lines copied, 0 on failure.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits,
    const BITMAPINFO* info, UINT colourUse);

// ---- Palettes ----

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4, "palette records are laid out as in memory blocks");

// The version, the count and the first entry; the rest of the entries follow in memory.
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
static_assert(sizeof(LOGPALETTE) == 8, "a 256-entry record is sizeof(LOGPALETTE) + 255 entries");

// Version 0x300, 1 to 256 entries; 0 otherwise or when refused.
[[nodiscard]] HPALETTE CreatePalette(const LOGPALETTE* record);
// Returns the entries set (clipped to the palette's size), 0 on failure.
UINT SetPaletteEntries(HPALETTE palette, UINT first, UINT count, const PALETTEENTRY* entries);
UINT GetPaletteEntries(HPALETTE palette, UINT first, UINT count, PALETTEENTRY* entries);
// Returns the previous palette of the DC, 0 on failure.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// The number of system-palette entries that changed: what SetRealizePaletteCount set (0 by default).
UINT RealizePalette(HDC dc);
// Nothing to do on a true-colour display; returns TRUE for a live DC.
int UpdateColors(HDC dc);
