#pragma once
// The writer-made movies of the worker tests: their header, and the
// reference to the workertest block that holds their document classes.

#include "scriptblocks/workertest/WorkertestBlockIds.h"
#include "tools/qvx/QvxWriter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace coreplayer::test {

// 200 × 200 pixels at 4 frames a second, its code in blocks.
inline qvx::QvxWriter workerMovieWriter()
{
    qvx::QvxWriter w(13, qvx::Rect { 0, 4000, 0, 4000 }, 4 << 8);
    w.fileAttributes(0x08);
    return w;
}

inline qvx::CompiledBlockId workerBlock()
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::workertest::descriptor.identifier, block.size(), block.begin());
    return block;
}

// A movie of 'frames' frames whose root is 'rootClass'; with 'guest', that
// movie's bytes are its binary data 5, bound to GuestMovieBytes.
inline std::vector<uint8_t> workerMovie(const char* rootClass, const std::vector<uint8_t>* guest = nullptr, int frames = 1)
{
    qvx::QvxWriter w = workerMovieWriter();
    if (guest)
        w.defineBinaryData(5, *guest);
    w.doTvxReference(workerBlock());
    if (guest)
        w.symbolClass({ { 5, "GuestMovieBytes" }, { 0, rootClass } });
    else
        w.symbolClass({ { 0, rootClass } });
    for (int f = 0; f < frames; ++f)
        w.showFrame();
    w.end();
    return w.finish();
}

} // namespace coreplayer::test
