// WORect: a rectangle of 16-bit device coordinates, as a value.
//
// As everywhere in the window system, right and bottom are exclusive: the rectangle covers the
// columns left .. right-1 and the rows top .. bottom-1. Corners are saturated to the 16-bit range
// like WOPoint's coordinates.
#pragma once

#include "platform/win/Types.h"
#include "wo/WOPoint.h"

#include <cstdint>

struct WORect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;

    constexpr WORect() = default;
    constexpr WORect(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b)
        : left(WOCoordinate(l))
        , top(WOCoordinate(t))
        , right(WOCoordinate(r))
        , bottom(WOCoordinate(b))
    {
    }
    constexpr explicit WORect(const RECT& rect)
        : WORect(rect.left, rect.top, rect.right, rect.bottom)
    {
    }
    constexpr RECT toRECT() const { return RECT { left, top, right, bottom }; }

    // Each corner moved by the point, or by the negated point.
    constexpr WORect operator+(WOPoint p) const
    {
        return { left + p.x, top + p.y, right + p.x, bottom + p.y };
    }
    constexpr WORect operator-(WOPoint p) const
    {
        return { left - p.x, top - p.y, right - p.x, bottom - p.y };
    }

    // The smallest rectangle holding both: smallest left and top, largest right and bottom.
    // united() and operator| are the same thing under two names.
    constexpr WORect united(const WORect& other) const
    {
        return { left < other.left ? left : other.left, top < other.top ? top : other.top,
            right > other.right ? right : other.right, bottom > other.bottom ? bottom : other.bottom };
    }
    constexpr WORect operator|(const WORect& other) const { return united(other); }

    // The common part when the two overlap or touch, else (0, 0, 0, 0). Touching rectangles
    // give an empty rectangle of width or height 0 on the shared edge.
    constexpr WORect operator&(const WORect& other) const
    {
        bool meet = right >= other.left && other.right >= left && bottom >= other.top && other.bottom >= top;
        if (!meet)
            return {};
        return { left > other.left ? left : other.left, top > other.top ? top : other.top,
            right < other.right ? right : other.right, bottom < other.bottom ? bottom : other.bottom };
    }

    constexpr bool contains(WOPoint p) const
    {
        return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
    }
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }

    // Moves window to (left, top) with the size width() x height(), and repaints it.
    BOOL moveWindow(HWND window) const;

    friend constexpr bool operator==(const WORect&, const WORect&) = default;
};
