// The preview control. See TSphere.h for the contract.
#include "dialogs/TSphere.h"

#include "imaging/BufferLocks.h"
#include "platform/owl/TApplication.h"
#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"
#include "platform/win/User.h"
#include "resources/ResourceIds.h"

#include <algorithm>

namespace {

constexpr int PaletteEntries = 256;
// The palette record's temporary block: a header and 256 four-byte entries, with room to spare.
constexpr UINT PaletteRecordBytes = 1032;
static_assert(PaletteRecordBytes >= sizeof(LOGPALETTE) + (PaletteEntries - 1) * sizeof(PALETTEENTRY));

constexpr std::int16_t PreviewColour = 1; // RED among the model file's colours

std::int16_t Saturate16(int value)
{
    return static_cast<std::int16_t>(std::clamp(value, int { INT16_MIN }, int { INT16_MAX }));
}

HINSTANCE ProgramInstance()
{
    TApplication* application = GetApplicationObject();
    return application ? application->hInstance : HINSTANCE();
}

// A 256-entry grey ramp, built in a temporary local block; 0 when the block or the palette is
// refused.
HPALETTE CreateGreyRamp()
{
    const UniqueLocal block(LocalAlloc(LHND, PaletteRecordBytes));
    if (!block)
        return {};
    HPALETTE palette;
    if (const LocalLockOwner lock(block.get()); auto* record = static_cast<LOGPALETTE*>(lock.address())) {
        record->palVersion = 0x300;
        record->palNumEntries = PaletteEntries;
        // The entries run on past the declared one, inside the block.
        PALETTEENTRY* entries = record->palPalEntry;
        for (int i = 0; i < PaletteEntries; ++i) {
            const auto level = static_cast<BYTE>(i);
            entries[i] = PALETTEENTRY { level, level, level, 0 };
        }
        palette = CreatePalette(record);
    }
    return palette;
}

} // namespace

TSphere::TSphere(TWindow* parent, int id, ColourMode colourMode)
    : TControl(parent, id)
    , mode(colourMode)
{
    DepthBuffer::Enabled(0);
    DibBitmap::Enabled(1);
    if (mode == ColourMode::Dither) {
        SetDither(true);
    } else {
        SetDither(false);
        palette.reset(CreateGreyRamp());
    }
}

void TSphere::GetWindowClass(WNDCLASS& windowClass)
{
    TControl::GetWindowClass(windowClass);
    windowClass.hCursor = LoadCursor(ProgramInstance(), MAKEINTRESOURCE(LightBulbCursorId));
}

const TResponseTable& TSphere::GetResponseTable() const
{
    static const TResponseTable table(&TControl::GetResponseTable(),
        {
            OnMessage<&TSphere::WMPaint>(WM_PAINT),
            OnMessage<&TSphere::WMSize>(WM_SIZE),
            OnMessage<&TSphere::WMLButtonDown>(WM_LBUTTONDOWN),
            OnMessage<&TSphere::WMRButtonDown>(WM_RBUTTONDOWN),
            OnMessage<&TSphere::WMQueryNewPalette>(WM_QUERYNEWPALETTE),
            OnMessage<&TSphere::WMPaletteChanged>(WM_PALETTECHANGED),
        });
    return table;
}

void TSphere::SetSurface(std::int16_t ambient, std::int16_t reflected, std::int16_t specular,
    std::int16_t highlight, COLORREF background)
{
    BuildShadeTables(ambient, reflected, specular, highlight, background);
    if (mode == ColourMode::Palette256) {
        const CanvasBuffersUnlock unlockPicture(*this);
        UpdatePalette(palette.get(), 0);
    }
    InvalidateRect(HWindow, nullptr, FALSE);
}

void TSphere::WMSize(TMessage& message)
{
    const CanvasBuffersUnlock unlockPicture(*this);
    // One pixel more each way than the client area, as every picture of the program. Kept in 16
    // bits: a side of 32767 stays 32767 instead of wrapping.
    const std::int16_t width = Saturate16(int { message.Lo() } + 1);
    const std::int16_t height = Saturate16(int { message.Hi() } + 1);
    // A refused picture leaves the control without one; it then draws nothing.
    (void)Resize(width, height, mode == ColourMode::Dither ? 4 : 8);
    if (mode == ColourMode::Palette256) {
        UpdatePalette(palette.get(), 0);
        SetDither(false);
    } else {
        SetDither(true);
    }
    sphereCentreX = static_cast<std::int16_t>(width / 2);
    sphereCentreY = static_cast<std::int16_t>(height / 2);
    sphereRadius = static_cast<std::int16_t>(std::min(width, height) / 2);
    message.Result = 0;
}

void TSphere::WMPaint(TMessage& message)
{
    const PaintDC paint(message.Receiver);
    // Unlocked before the paint ends.
    const CanvasBuffersUnlock unlockPicture(*this);
    const HDC dc = paint.dc();
    if (mode == ColourMode::Palette256)
        (void)RealizeOn(dc);
    SetLightDirection(light.x, light.y, light.z);
    // No clearing: the disc is the same every time, and the rest keeps index 0 from the resize.
    DrawSphere(sphereCentreX, sphereCentreY, 0, sphereRadius, PreviewColour);
    (void)Draw(dc, 0, 0, HBITMAP());
    message.Result = 0;
}

void TSphere::PlaceLight(const TMessage& message, bool inFront)
{
    const int x = static_cast<std::int16_t>(message.Lo());
    const int y = static_cast<std::int16_t>(message.Hi());
    // Twice the offset against the radius: a click on the rim tilts the light about 63 degrees
    // (tan^-1 2) from the viewing axis, not 90.
    light.x = Saturate16(2 * (x - sphereCentreX));
    light.y = Saturate16(2 * (sphereCentreY - y));
    light.z = inFront ? sphereRadius : Saturate16(-int { sphereRadius });
    InvalidateRect(HWindow, nullptr, FALSE);
}

void TSphere::WMLButtonDown(TMessage& message)
{
    PlaceLight(message, true);
    message.Result = 0;
}

void TSphere::WMRButtonDown(TMessage& message)
{
    PlaceLight(message, false);
    message.Result = 0;
}

bool TSphere::RealizeOn(HDC dc)
{
    (void)SelectPalette(dc, palette.get(), FALSE);
    return RealizePalette(dc) != 0;
}

void TSphere::WMQueryNewPalette(TMessage& message)
{
    if (mode == ColourMode::Dither)
        return;
    const bool changed = RealizeOn(WindowDC(HWindow).dc());
    if (changed)
        InvalidateRect(HWindow, nullptr, FALSE);
    message.Result = changed ? 1 : 0;
}

void TSphere::WMPaletteChanged(TMessage& message)
{
    if (mode == ColourMode::Dither || HWND(message.WParam) == HWindow)
        return;
    const WindowDC dc(HWindow);
    if (RealizeOn(dc.dc()))
        InvalidateRect(HWindow, nullptr, FALSE);
}
