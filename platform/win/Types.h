// Basic types of the window-system layer: integer widths, typed handles, colours, geometry records.
//
// Handles are small typed values, 0 meaning "none". Each kind of system object has its own handle
// type so that, say, a pen cannot be passed where a palette is expected; HGDIOBJ is the common
// currency of SelectObject/DeleteObject, and every GDI handle converts to it implicitly.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint16_t; // 16 bits, as the program was written against
using BOOL = int;
using WPARAM = std::uint16_t;
using LPARAM = std::int32_t;
using LRESULT = std::int32_t;
using COLORREF = std::uint32_t; // 0x00BBGGRR: attention, red in the low byte

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

template <class Tag> struct Handle {
    std::uint32_t value = 0;

    constexpr Handle() = default;
    constexpr explicit Handle(std::uint32_t v)
        : value(v)
    {
    }
    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr bool operator==(Handle, Handle) = default;
};

struct GlobalTag;
struct LocalTag;
struct WindowTag;
struct DcTag;
struct GdiTag;
struct MenuTag;
struct CursorTag;
struct IconTag;
struct InstanceTag;

using HGLOBAL = Handle<GlobalTag>;
using HLOCAL = Handle<LocalTag>;
using HWND = Handle<WindowTag>;
using HDC = Handle<DcTag>;
using HMENU = Handle<MenuTag>;
using HCURSOR = Handle<CursorTag>;
using HICON = Handle<IconTag>;
using HINSTANCE = Handle<InstanceTag>;

// GDI objects share one handle space; the typed handles below convert to HGDIOBJ.
using HGDIOBJ = Handle<GdiTag>;

template <class Tag> struct GdiHandle : HGDIOBJ {
    constexpr GdiHandle() = default;
    constexpr explicit GdiHandle(std::uint32_t v)
        : HGDIOBJ(v)
    {
    }
    constexpr explicit GdiHandle(HGDIOBJ object)
        : HGDIOBJ(object.value)
    {
    }
    friend constexpr bool operator==(GdiHandle, GdiHandle) = default;
};

struct PenTag;
struct BrushTag;
struct BitmapTag;
struct PaletteTag;
using HPEN = GdiHandle<PenTag>;
using HBRUSH = GdiHandle<BrushTag>;
using HBITMAP = GdiHandle<BitmapTag>;
using HPALETTE = GdiHandle<PaletteTag>;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8)
        | (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

constexpr WORD LOWORD(std::uint32_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uint32_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high)
{
    return static_cast<LPARAM>(static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16));
}

struct POINT {
    int x = 0;
    int y = 0;
};

// Columns left .. right-1 and rows top .. bottom-1.
struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
