#pragma once
// The display context a view's client makes under the application's
// rendering engine (CTPlayerConfiguration): none with the GPU or direct
// engine (3 or 4), whose contexts this shell does not make; otherwise a
// software context of the asked size. The stage's client and the workers'
// clients both answer through it.

#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace coreplayer {
class DisplayContext;
class View;
}

namespace shell {

// Null also without a view or player, for an empty size, or when the
// screen store of the size cannot be made. The caller owns the result.
coreplayer::DisplayContext* displayContextForEngine(coreplayer::View* view, int32_t renderingEngineType,
    const coreplayer::SRECT& size);

} // namespace shell
