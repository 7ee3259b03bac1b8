#pragma once
// The player's keyboard focus and stage state that the focus, tab and resize
// operations of its display lists read and write.

#include "player/core/input/ZolvoKey.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace KKgc {
class GCWeakRef;
}

namespace coreplayer {

struct PlayerFocusState {
    static constexpr int32_t kNoInput = -1;
    // Bits of keyFlags: a key-down's clip events are running; the focus
    // was assigned meanwhile (the key then moves no focus).
    static constexpr uint8_t kKeyDispatchRunning = 0x1;
    static constexpr uint8_t kFocusAssignedInKey = 0x2;

    // The node a focus operation is moving the focus to (weak; null: none).
    KKgc::GCWeakRef* pendingFocusTarget = nullptr;
    // The down flag of the last focus display, kNoInput after a focus operation.
    int32_t lastInputState = kNoInput;
    // The key event being handled.
    ZolvoKey currentKey;
    // Tab order keeps only the nodes of the restricted movie.
    bool tabRestricted = false;
    // A soft-keyboard change is due once the focus settles.
    bool softKeyboardSwitchPending = false;
    uint8_t keyFlags = 0;
};

struct PlayerStageState {
    // Pixels; xmin empty while unset.
    render::SRECT fullScreenSourceRect;
    // Set: stage size changes send no "resize".
    bool resizeSuppressed = false;
    // Choose the best quality for the quality level 2 ("BEST").
    bool bestQuality = false;
    // Smooth the supersampled qualities ("8X8LINEAR", "16X16LINEAR") linearly.
    bool linearQuality = false;
};

} // namespace coreplayer
