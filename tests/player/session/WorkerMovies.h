#pragma once
// The writer-made movies of the worker tests: their header, and the
// reference to the workertest block that holds their document classes.

#include "scriptblocks/workertest/WorkertestBlockIds.h"
#include "tools/qvx/QvxWriter.h"

#include <algorithm>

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

} // namespace coreplayer::test
