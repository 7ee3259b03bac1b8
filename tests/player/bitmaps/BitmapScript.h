#pragma once
// What the BitmapData tests of the seeded and encoding natives share: new
// BitmapData, Rectangle and Point objects and the stored words of a bitmap.

#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"

#include <cstdint>
#include <vector>

namespace coreplayer::test {

inline qorex::Atom bitmapData(DisplayWorld& w, int width, int height, bool transparent, uint32_t fill)
{
    return w.make("BitmapData", { w.num(width), w.num(height), qorex::booleanAtom(transparent), w.num(fill) });
}

inline qorex::Atom rectangle(DisplayWorld& w, double x, double y, double width, double height)
{
    return w.make("zolvo.geom.Rectangle", { w.num(x), w.num(y), w.num(width), w.num(height) });
}

inline qorex::Atom point(DisplayWorld& w, double x, double y)
{
    return w.make("zolvo.geom.Point", { w.num(x), w.num(y) });
}

inline BitmapDataImpl* engineOf(qorex::Atom bd)
{
    return BitmapDataObject::cast(qorex::atomPointer<qorex::OxmObject>(bd))->bitmap();
}

// The stored (premultiplied) words, row by row.
inline std::vector<uint32_t> wordsOf(qorex::Atom bd)
{
    BitmapDataImpl* b = engineOf(bd);
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < b->getHeight(); ++y)
        out.insert(out.end(), b->row(y), b->row(y) + b->getWidth());
    return out;
}

} // namespace coreplayer::test
