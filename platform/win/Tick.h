// The tick counter: milliseconds from a steady clock, modulo 2^32.
//
// SetTickSource replaces the clock (tests step time by hand); nullptr restores the steady clock.
#pragma once

#include "platform/win/Types.h"

DWORD GetTickCount();
void SetTickSource(DWORD (*source)());
