/*
 * Builds and tears down the decoder's state for one picture size. Creation refuses unusable sizes,
 * constructs the core in raw memory, takes a reference on the shared code trees and then allocates
 * the macroblock arrays and two bordered frames. A failure after the core exists sends the
 * half-built core through the same teardown that ends a finished one. The tree generation noted at
 * creation decides at teardown whether the reference still counts.
 */
#include "media/video/codecs/sorenson/SorensonDecoderCore.h"

#include "base/BufferLimits.h"
#include "media/video/codecs/CodecMemory.h"
#include "media/video/codecs/sorenson/SorensonCodeTables.h"
#include "media/video/codecs/sorenson/SorensonPrediction.h"
#include "media/video/codecs/sorenson/SorensonResults.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace media::video {

namespace {

constexpr uint8_t kFrameFill = 127;

// Stops at the first plane that cannot be allocated and frees nothing itself; blocks already
// stored in the frame are released by destroyDecoderCore.
bool allocateFrame(SorensonFrame& frame, int32_t alignedWidth, int32_t alignedHeight)
{
    const int32_t widths[3] = { alignedWidth + 2 * kFrameBorder, alignedWidth / 2 + 2 * kFrameBorder, alignedWidth / 2 + 2 * kFrameBorder };
    const int32_t heights[3] = { alignedHeight + 2 * kFrameBorder, alignedHeight / 2 + 2 * kFrameBorder, alignedHeight / 2 + 2 * kFrameBorder };
    for (int i = 0; i < 3; ++i) {
        const size_t bytes = size_t(widths[i]) * size_t(heights[i]);
        frame.blocks[i] = codecAllocAligned32(bytes);
        if (!frame.blocks[i])
            return false;
        std::memset(frame.blocks[i], kFrameFill, bytes);
        // Skips the top border rows and the left border, so that small negative offsets from pixel
        // (0,0) still land inside the block.
        frame.planes[i] = frame.blocks[i] + ptrdiff_t(kFrameBorder) * widths[i] + kFrameBorder;
    }
    return true;
}

}

int32_t createDecoderCore(int32_t width, int32_t height, SorensonDecoderCore*& out)
{
    out = nullptr;
    if (width <= 0 || height <= 0)
        return kSorensonOutOfMemory;
    const int64_t alignedWidth = (int64_t(width) + 15) & ~int64_t(15);
    const int64_t alignedHeight = (int64_t(height) + 15) & ~int64_t(15);
    // Both frames' planes, counted in 64 bits: sizes whose buffers pass the
    // buffer limit are refused rather than asked of the system.
    const int64_t lumaBytes = (alignedWidth + 2 * kFrameBorder) * (alignedHeight + 2 * kFrameBorder);
    const int64_t chromaBytes = (alignedWidth / 2 + 2 * kFrameBorder) * (alignedHeight / 2 + 2 * kFrameBorder);
    // For 176x144 with the 16-pixel border, luma takes 208 x 176 = 36608 bytes and each chroma
    // plane 120 x 104 = 12480, so both frames need 2 x (36608 + 24960) = 123136.
    if (2 * (lumaBytes + 2 * chromaBytes) > int64_t(base::kMaxBufferBytes))
        return kSorensonOutOfMemory;

    auto* core = static_cast<SorensonDecoderCore*>(codecAlloc(sizeof(SorensonDecoderCore)));
    if (!core)
        return kSorensonOutOfMemory;
    // The member defaults set the core's array and plane pointers to null before anything can
    // fail, so a teardown after an early failure meets no stray addresses.
    new (core) SorensonDecoderCore;
    core->trees = sorensonAcquireCodeTables();
    core->treesGeneration = sorensonCodeTablesGeneration();
    core->width = width;
    core->height = height;
    core->alignedWidth = int32_t(alignedWidth);
    core->alignedHeight = int32_t(alignedHeight);
    core->macroblockCount = int32_t(alignedWidth / 16 * (alignedHeight / 16));
    core->lumaStride = int32_t(alignedWidth) + 2 * kFrameBorder;
    core->chromaStride = int32_t(alignedWidth) / 2 + 2 * kFrameBorder;
    const size_t count = size_t(core->macroblockCount);
    core->mbTypes = static_cast<uint16_t*>(codecAlloc(count * sizeof(uint16_t)));
    core->mbVectors = static_cast<int32_t*>(codecAlloc(count * 8 * sizeof(int32_t)));
    core->mbQuantisers = static_cast<int32_t*>(codecAlloc(count * sizeof(int32_t)));
    core->residual = static_cast<int16_t*>(codecAlloc(384 * sizeof(int16_t)));
    const bool ok = core->trees && core->mbTypes && core->mbVectors && core->mbQuantisers && core->residual &&
                    allocateFrame(core->frames[0], core->alignedWidth, core->alignedHeight) &&
                    allocateFrame(core->frames[1], core->alignedWidth, core->alignedHeight);
    if (!ok) {
        destroyDecoderCore(core);
        return kSorensonOutOfMemory;
    }
    out = core;
    return kSorensonOk;
}

void destroyDecoderCore(SorensonDecoderCore* core)
{
    if (!core)
        return;
    // After an abort the generation differs and this core's reference went with the old trees;
    // releasing anyway would count against trees that other cores hold.
    if (core->trees && core->treesGeneration == sorensonCodeTablesGeneration())
        sorensonReleaseCodeTables();
    for (SorensonFrame& frame : core->frames)
        for (uint8_t* block : frame.blocks)
            codecFreeAligned(block);
    codecFree(core->mbTypes);
    codecFree(core->mbVectors);
    codecFree(core->mbQuantisers);
    codecFree(core->residual);
    codecFree(core);
}

}
