// Owners of the things the program acquires and must give back: one type per way of giving back.
//
// Owner<Held, Release> holds one acquired value and calls Release on it exactly once: when the
// owner goes out of scope, or on reset(). release() hands the value over without giving it back
// (the caller or a new owner is then responsible); a move hands it to the new owner, so the moved-
// from owner gives nothing back. An owner holding nothing (a value that tests false: a 0 handle,
// a failed acquisition) gives nothing back.
//
// The types below say what each acquisition is paired with; each is made by the call that
// acquires, so acquisition and release sit in one place:
//   UniqueGdiObject<H>  CreatePen, CreateSolidBrush, CreateCompatibleBitmap, CreatePalette ... / DeleteObject
//   UniqueMemoryDC      CreateCompatibleDC / DeleteDC
//   UniqueMenu          LoadMenu / DestroyMenu (a menu bar not attached to a window)
//   UniqueProcInstance  MakeProcInstance / FreeProcInstance
//   UniqueGlobal        GlobalAlloc / GlobalFree;  UniqueLocal  LocalAlloc / LocalFree
//   GlobalLockOwner     GlobalLock / GlobalUnlock; LocalLockOwner LocalLock / LocalUnlock
//   WindowDC            GetDC / ReleaseDC
//   PaintDC             BeginPaint / EndPaint
//   ObjectSelection     SelectObject / SelectObject of the object it displaced
//   MouseCapture        SetCapture / ReleaseCapture
//   OpenedClipboard     OpenClipboard / CloseClipboard
//   WindowTimer         SetTimer / KillTimer
#pragma once

#include "platform/win/Commdlg.h"
#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"
#include "platform/win/Types.h"
#include "platform/win/User.h"
#include "platform/win/UserClipboard.h"
#include "platform/win/UserMenu.h"

#include <utility>

template <typename Held, auto Release> class Owner {
public:
    Owner() = default;
    explicit Owner(Held acquired)
        : held(acquired)
    {
    }
    ~Owner() { reset(); }
    Owner(Owner&& other) noexcept
        : held(other.release())
    {
    }
    Owner& operator=(Owner&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    const Held& get() const { return held; }
    explicit operator bool() const { return static_cast<bool>(held); }

    // Gives back what it holds, then holds next.
    void reset(Held next = Held())
    {
        Held old = std::exchange(held, next);
        if (old)
            Release(old);
    }
    // Hands over what it holds without giving it back.
    [[nodiscard]] Held release() { return std::exchange(held, Held()); }

private:
    Held held {};
};

namespace owners {

template <typename H> void DeleteGdiObject(H object) { (void)DeleteObject(object); }
inline void DeleteMemoryDC(HDC dc) { (void)DeleteDC(dc); }
inline void DestroyMenuBar(HMENU menu) { (void)DestroyMenu(menu); }
inline void FreeHook(HOOKPROC hook) { FreeProcInstance(hook); }
inline void FreeGlobal(HGLOBAL block) { (void)GlobalFree(block); }
inline void FreeLocal(HLOCAL block) { (void)LocalFree(block); }

// The states of the owners that need more than one handle to give back.
struct GlobalLockState {
    HGLOBAL block;
    void* address = nullptr;
    explicit operator bool() const { return address != nullptr; }
};
struct LocalLockState {
    HLOCAL block;
    void* address = nullptr;
    explicit operator bool() const { return address != nullptr; }
};
struct WindowDCState {
    HWND window;
    HDC dc;
    explicit operator bool() const { return static_cast<bool>(dc); }
};
struct PaintState {
    HWND window;
    PAINTSTRUCT paint {};
    HDC dc;
    // The paint is ended even when BeginPaint gave no DC: it validated the window all the same.
    explicit operator bool() const { return static_cast<bool>(window); }
};
struct SelectionState {
    HDC dc;
    HGDIOBJ previous;
    explicit operator bool() const { return static_cast<bool>(previous); }
};
struct CaptureState {
    HWND window;
    explicit operator bool() const { return static_cast<bool>(window); }
};
struct ClipboardState {
    HWND owner;
    explicit operator bool() const { return static_cast<bool>(owner); }
};
struct TimerState {
    HWND window;
    UINT id = 0;
    explicit operator bool() const { return static_cast<bool>(window); }
};

inline void UnlockGlobal(const GlobalLockState& lock) { (void)GlobalUnlock(lock.block); }
inline void UnlockLocal(const LocalLockState& lock) { (void)LocalUnlock(lock.block); }
inline void ReleaseWindowDC(const WindowDCState& held) { (void)ReleaseDC(held.window, held.dc); }
inline void EndPaintOf(const PaintState& held) { (void)EndPaint(held.window, &held.paint); }
inline void RestoreSelection(const SelectionState& held) { (void)SelectObject(held.dc, held.previous); }
inline void ReleaseMouse(const CaptureState&) { ReleaseCapture(); }
inline void CloseClipboardOf(const ClipboardState&) { (void)CloseClipboard(); }
inline void KillWindowTimer(const TimerState& held) { (void)KillTimer(held.window, held.id); }

} // namespace owners

template <typename H> using UniqueGdiObject = Owner<H, &owners::DeleteGdiObject<H>>;
using UniquePen = UniqueGdiObject<HPEN>;
using UniqueBrush = UniqueGdiObject<HBRUSH>;
using UniqueBitmap = UniqueGdiObject<HBITMAP>;
using UniquePalette = UniqueGdiObject<HPALETTE>;
using UniqueMemoryDC = Owner<HDC, &owners::DeleteMemoryDC>;
using UniqueMenu = Owner<HMENU, &owners::DestroyMenuBar>;
using UniqueProcInstance = Owner<HOOKPROC, &owners::FreeHook>;
using UniqueGlobal = Owner<HGLOBAL, &owners::FreeGlobal>;
using UniqueLocal = Owner<HLOCAL, &owners::FreeLocal>;

// The lock of a global block; address() is null (and nothing is unlocked) when the lock failed.
class GlobalLockOwner : public Owner<owners::GlobalLockState, &owners::UnlockGlobal> {
public:
    GlobalLockOwner() = default;
    explicit GlobalLockOwner(HGLOBAL block)
        : Owner({ block, GlobalLock(block) })
    {
    }
    void* address() const { return get().address; }
};

class LocalLockOwner : public Owner<owners::LocalLockState, &owners::UnlockLocal> {
public:
    LocalLockOwner() = default;
    explicit LocalLockOwner(HLOCAL block)
        : Owner({ block, LocalLock(block) })
    {
    }
    void* address() const { return get().address; }
};

// The window's client-area DC.
class WindowDC : public Owner<owners::WindowDCState, &owners::ReleaseWindowDC> {
public:
    WindowDC() = default;
    explicit WindowDC(HWND window)
        : Owner({ window, GetDC(window) })
    {
    }
    HDC dc() const { return get().dc; }
};

// A paint of the window: the DC and the record BeginPaint filled in.
class PaintDC : public Owner<owners::PaintState, &owners::EndPaintOf> {
public:
    PaintDC() = default;
    explicit PaintDC(HWND window)
        : Owner(Begin(window))
    {
    }
    HDC dc() const { return get().dc; }

private:
    static owners::PaintState Begin(HWND window)
    {
        owners::PaintState held;
        held.window = window;
        held.dc = BeginPaint(window, &held.paint);
        return held;
    }
};

// An object selected into a DC; the object it displaced is selected back.
class ObjectSelection : public Owner<owners::SelectionState, &owners::RestoreSelection> {
public:
    ObjectSelection() = default;
    ObjectSelection(HDC dc, HGDIOBJ object)
        : Owner({ dc, SelectObject(dc, object) })
    {
    }
};

// The mouse captured for the window.
class MouseCapture : public Owner<owners::CaptureState, &owners::ReleaseMouse> {
public:
    MouseCapture() = default;
    explicit MouseCapture(HWND window)
        : Owner({ window })
    {
        SetCapture(window);
    }
};

// The clipboard opened for owner. Closed on release whether or not the opening succeeded, so that
// a clipboard opened by this program is never left open.
class OpenedClipboard : public Owner<owners::ClipboardState, &owners::CloseClipboardOf> {
public:
    OpenedClipboard() = default;
    explicit OpenedClipboard(HWND owner)
        : Owner({ owner })
    {
        (void)OpenClipboard(owner);
    }
};

// A window's timer; holds nothing when SetTimer refused it.
class WindowTimer : public Owner<owners::TimerState, &owners::KillWindowTimer> {
public:
    WindowTimer() = default;
    WindowTimer(HWND window, UINT id, UINT milliseconds)
        : Owner(SetTimer(window, id, milliseconds, nullptr) != 0 ? owners::TimerState { window, id }
                                                                 : owners::TimerState {})
    {
    }
};
