// floor(k |l| / by) for k = first, first + 1, ... (k >= 0, by > 0), stepping the
// quotient and the remainder instead of dividing once per k. The sphere shader and the scene
// rasteriser form their light levels with it, so that both give the same quotients.
#pragma once

#include <cstdlib>

class QuotientRun {
public:
    QuotientRun(int first, int l, int by)
        : step(std::abs(l) / by)
        , stepRemainder(std::abs(l) % by)
        , divisor(by)
        , quotient(first * std::abs(l) / by)
        , remainder(first * std::abs(l) % by)
    {
    }
    int Value() const { return quotient; }
    void Next()
    {
        quotient += step;
        remainder += stepRemainder;
        if (remainder >= divisor) {
            remainder -= divisor;
            ++quotient;
        }
    }

private:
    int step;
    int stepRemainder;
    int divisor;
    int quotient;
    int remainder;
};
