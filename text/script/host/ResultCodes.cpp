/*
 * Turns engine result codes into script errors, and does the unit and rotation arithmetic for
 * engine positions.
 */
#include "text/script/host/ResultCodes.h"

#include "base/Saturating.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>

namespace coreplayer::textengine {

void raiseResultCodeError(uint32_t code, qorex::Toplevel* toplevel)
{
    // The higher bits are ignored: 0x0101 raises out of memory, and 0x0200 returns like 0.
    switch (code & 0xff) {
    case 0:
        return;
    case 1:
        toplevel->throwError(qorex::kOutOfMemory);
    default:
        toplevel->throwError(kTextLayoutFailed);
    }
}

int32_t engineUnits(double pixels)
{
    // 1 pixel gives 2048.5, cut to 2048; -1 pixel gives -2047.5, cut to -2047.
    return base::saturatingCast<int32_t>(pixels * 2048.0 + 0.5);
}

EnginePoint addRotatedOffset(int32_t x, int32_t y, int32_t rotation, int32_t dx, int32_t dy)
{
    switch (rotation) {
    case 1:
        return {x - dy, y + dx};
    case 2:
        return {x - dx, y - dy};
    case 3:
        return {x + dy, y - dx};
    default:
        return {x + dx, y + dy};
    }
}

} // namespace coreplayer::textengine
