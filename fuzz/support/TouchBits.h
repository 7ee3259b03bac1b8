#pragma once
// Reads the last byte of a decoded bitmap's bits, so a store smaller than
// its width, height and row bytes say is caught by the sanitizer.

#include "render/bitmaps/core/SBitmapCore.h"

namespace coreplayer::fuzz {

inline void touchBits(render::SBitmapCore& b)
{
    if (!b.hasBits())
        return;
    b.lockBits(false);
    volatile uint8_t sink = b.getBits()[b.rowBytes() * b.height() - 1];
    (void)sink;
    b.unlockBits();
}

} // namespace coreplayer::fuzz
