#pragma once
// The stored (premultiplied) words of a legacy BitmapData object, row by
// row; none for an object without a bitmap.

#include "legacy/objects/ScriptObject.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/display/clipnatives/TV2Natives.h"

#include <cstdint>
#include <vector>

namespace coreplayer::test {

inline std::vector<uint32_t> legacyBitmapWords(legacy::ScriptObject* object)
{
    auto* b = object ? static_cast<BitmapDataImpl*>(object->nativePayloadOf(TV2Natives::kBitmapDataKind)) : nullptr;
    std::vector<uint32_t> out;
    for (int32_t y = 0; b && y < b->getHeight(); ++y)
        out.insert(out.end(), b->row(y), b->row(y) + b->getWidth());
    return out;
}

} // namespace coreplayer::test
