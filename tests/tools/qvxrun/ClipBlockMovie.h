#pragma once
// A writer-made movie whose document class is a class of the cliptest block.

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/QvxWriter.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace coreplayer::test {

// 'placed': names of empty one-frame sprites placed on frame 1, at depths 1, 2, ...
// 'frames': the main timeline's frame count; 'version': the movie's;
// 'asksForTelemetry': the movie asks for detailed metrics (no password).
inline std::vector<uint8_t> clipBlockMovie(const char* documentClass, std::initializer_list<const char*> placed = {},
                                           int frames = 2, uint8_t version = 13, bool asksForTelemetry = false)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(version, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    if (asksForTelemetry)
        w.enableTelemetry();
    uint16_t depth = 0;
    for (const char* name : placed) {
        ++depth;
        qvx::TagList sprite;
        sprite.showFrame();
        w.defineSprite(depth, sprite);
        qvx::Placement p;
        p.depth = depth;
        p.character = depth;
        p.name = name;
        w.placeObject(p);
    }
    w.doTvxReference(block);
    w.symbolClass({{0, documentClass}});
    for (int i = 0; i < frames; ++i)
        w.showFrame();
    w.end();
    return w.finish();
}

} // namespace coreplayer::test
