// WOPen: owns one pen, either created from its style, width and colour or one of the system's
// stock pens.
//
// A created pen is deleted on release and in the destructor; a stock pen is never deleted. When
// deleting fails the "Pen failed to delete!" box appears and the handle is forgotten all the same.
// A pen that could not be created leaves the handle 0: drawing with it then uses the device
// context's own pen (WODC::line).
#pragma once

#include "platform/win/Gdi.h"
#include "platform/win/Types.h"

class WOPen {
public:
    WOPen() = default;
    ~WOPen();
    WOPen(const WOPen&) = delete;
    WOPen& operator=(const WOPen&) = delete;

    // Releases the pen and takes the stock pen with that index (WHITE_PEN, BLACK_PEN, NULL_PEN).
    void useStock(int stockIndex);
    // Each stores its value, releases the pen and creates a new one from style, width and colour.
    void setColour(COLORREF colour);
    void setWidth(int width);
    void setStyle(int style);
    // Releases the pen and creates one of its own with the other pen's style, width and colour,
    // which it takes over. The other pen keeps its handle.
    void assign(const WOPen& other);

    HPEN handle() const { return pen; }
    bool isStock() const { return stock; }
    COLORREF colour() const { return penColour; }
    int style() const { return penStyle; }
    int width() const { return penWidth; }

    void release();

private:
    void create();

    bool stock = false;
    HPEN pen;
    COLORREF penColour = 0;
    int penStyle = PS_SOLID;
    int penWidth = 1;
};
