#pragma once
// A writer-made movie whose document class is a class of the urltest block.

#include "scriptblocks/urltest/UrltestBlockIds.h"
#include "tools/qvx/QvxWriter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace coreplayer::test {

// One frame; with 'placedClip', the timeline places an empty clip named
// "placed" on it.
inline std::vector<uint8_t> urlBlockMovie(const char* documentClass, uint8_t version = 13, bool placedClip = false)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::urltest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(version, qvx::Rect {0, 6400, 0, 4000}, 24 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    if (placedClip) {
        qvx::TagList clip;
        clip.showFrame();
        w.defineSprite(1, clip);
        qvx::Placement placed;
        placed.character = 1;
        placed.name = "placed";
        w.placeObject(placed);
    }
    w.symbolClass({{0, documentClass}});
    w.showFrame();
    w.end();
    return w.finish();
}

} // namespace coreplayer::test
