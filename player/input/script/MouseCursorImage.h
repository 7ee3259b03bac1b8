#pragma once
// Reads a MouseCursorData script object into the cursor image the views
// show: its data is a list (a Vector or an Array) of BitmapData frames;
// every frame's pixels, the hot spot (truncated and kept inside each frame)
// and the frame rate (NaN as 0) are copied. ArgumentError 2008 naming
// "cursor" when the list is empty, holds more than kMaxCursorFrames entries
// or an entry that is no BitmapData, or a frame is wider or taller than
// kMaxCursorSide pixels.

#include "player/core/player/CursorImage.h"

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class PlayerToplevel;

constexpr int32_t kMaxCursorSide = 256;
constexpr uint32_t kMaxCursorFrames = 256;

RegisteredCursor readMouseCursorData(PlayerToplevel* top, qorex::OxmObject* cursorData);

} // namespace coreplayer
