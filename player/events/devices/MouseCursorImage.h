#pragma once
// Reads a MouseCursorData script object into the cursor image the views
// show: its data is a list (a Vector or an Array) whose first entry is a
// BitmapData; that frame's pixels, the hot spot (truncated and kept inside
// the frame) and the frame rate (NaN as 0) are copied. ArgumentError 2008
// naming "cursor" when the first entry is no BitmapData or is wider or
// taller than kMaxCursorSide pixels.

#include "player/core/player/CursorImage.h"

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class PlayerToplevel;

constexpr int32_t kMaxCursorSide = 256;

CursorImage readMouseCursorData(PlayerToplevel* top, qorex::OxmObject* cursorData);

} // namespace coreplayer
