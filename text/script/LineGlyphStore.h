#pragma once
// The cached pixels of a text line's device glyphs: the player's store of a
// text node drawn as an image (TextBitmapStore.h), a text bitmap of the
// bitmap cache replaced when the line's drawn area changes size.

#include "player/display/nodedraw/TextBitmapStore.h"

namespace coreplayer {

using LineGlyphStore = TextBitmapStore;

} // namespace coreplayer
