#pragma once
// A movie of the cliptest block whose StreamPlayBytes holds a container
// file, at 25 frames a second (40 ms, the spacing of the test clips'
// pictures), on a stage of the size given, with the document class given.

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/QvxWriter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace coreplayer::test {

inline std::vector<uint8_t> streamBytesMovie(const std::vector<uint8_t>& bytes, const char* documentClass, int width, int height,
                                             int frames)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, width * 20, 0, height * 20}, 25 << 8);
    w.fileAttributes(0x08);
    w.defineBinaryData(1, bytes);
    w.doTvxReference(block);
    w.symbolClass({{1, "StreamPlayBytes"}, {0, documentClass}});
    for (int i = 0; i < frames; ++i)
        w.showFrame();
    w.end();
    return w.finish();
}

} // namespace coreplayer::test
