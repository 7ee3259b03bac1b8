/*
 * Maps engine result codes to script errors by their low byte alone, and converts pixels to the
 * engine's integer units with saturation.
 */
#include "text/engine/script/host/ResultCodes.h"

#include "base/Saturating.h"
#include "player/host/messages/PlayerErrorIds.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>

namespace coreplayer::textengine {

void raiseResultCodeError(uint32_t code, qorex::Toplevel* toplevel)
{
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
    // For example, 0.3 pixel is 614.4 units; adding one half gives 614.9, which truncates to 614.
    return base::saturatingCast<int32_t>(pixels * 2048.0 + 0.5);
}

} // namespace coreplayer::textengine
