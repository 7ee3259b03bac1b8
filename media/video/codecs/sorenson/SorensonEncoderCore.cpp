/*
 * Sets up and frees the encoder's state for one picture size and readies its reference frame for
 * motion search. Creation computes geometry and strides first, because the frame allocation reads
 * them from the core, and a later failure goes through the normal teardown. prepareReference works
 * on the frame that is not current, so it has to run once that frame is reconstructed and before
 * its borders or half-pixel planes are read.
 */
#include "media/video/codecs/sorenson/SorensonEncoderCore.h"

#include "base/BufferLimits.h"
#include "media/video/codecs/CodecMemory.h"
#include "media/video/codecs/sorenson/SorensonCodeTables.h"
#include "media/video/codecs/sorenson/SorensonPrediction.h"
#include "media/video/codecs/sorenson/SorensonResults.h"

#include <new>

namespace media::video {

namespace {

constexpr int32_t kRefreshPeriod = 132;

bool allocateFrame(SorensonEncoderCore& core, SorensonEncoderFrame& frame)
{
    const int32_t ah = core.picture.alignedHeight;
    // One block holds the four luma planes back to back, each lumaPlaneBytes long with its own
    // border; prepareReference relies on this layout to step from plane to plane.
    frame.blocks[0] = codecAllocAligned32(4 * core.lumaPlaneBytes);
    const size_t chromaBytes = size_t(core.chromaStride) * size_t(ah / 2 + 2 * kEncoderChromaBorder);
    frame.blocks[1] = codecAllocAligned32(chromaBytes);
    frame.blocks[2] = codecAllocAligned32(chromaBytes);
    // Blocks obtained before a failure stay in the frame for destroyEncoderCore to release.
    if (!frame.blocks[0] || !frame.blocks[1] || !frame.blocks[2])
        return false;
    const ptrdiff_t lumaOrigin = ptrdiff_t(kEncoderLumaBorder) * core.lumaStride + kEncoderLumaBorder;
    for (int k = 0; k < 4; ++k)
        frame.luma[k] = frame.blocks[0] + ptrdiff_t(k) * ptrdiff_t(core.lumaPlaneBytes) + lumaOrigin;
    const ptrdiff_t chromaOrigin = ptrdiff_t(kEncoderChromaBorder) * core.chromaStride + kEncoderChromaBorder;
    frame.chroma[0] = frame.blocks[1] + chromaOrigin;
    frame.chroma[1] = frame.blocks[2] + chromaOrigin;
    return true;
}

}

int32_t createEncoderCore(int32_t width, int32_t height, SorensonEncoderCore*& out)
{
    out = nullptr;
    if (width <= 0 || height <= 0)
        return kSorensonOutOfMemory;
    const int64_t aw = (int64_t(width) + 15) & ~int64_t(15);
    const int64_t ah = (int64_t(height) + 15) & ~int64_t(15);
    const int64_t lumaPlane = (aw + 2 * kEncoderLumaBorder) * (ah + 2 * kEncoderLumaBorder);
    const int64_t chromaPlane = (aw / 2 + 2 * kEncoderChromaBorder) * (ah / 2 + 2 * kEncoderChromaBorder);
    // Two frames of four luma and two chroma planes. At 176x144 a luma plane is 240 x 208 = 49920
    // bytes and a chroma plane 120 x 104 = 12480, which makes 2 x (199680 + 24960) = 449280.
    if (2 * (4 * lumaPlane + 2 * chromaPlane) > int64_t(base::kMaxBufferBytes))
        return kSorensonOutOfMemory;

    auto* core = static_cast<SorensonEncoderCore*>(codecAlloc(sizeof(SorensonEncoderCore)));
    if (!core)
        return kSorensonOutOfMemory;
    new (core) SorensonEncoderCore;
    SorensonPictureState& p = core->picture;
    p.width = width;
    p.height = height;
    p.alignedWidth = int32_t(aw);
    p.alignedHeight = int32_t(ah);
    p.mbColumns = int32_t(aw / 16);
    p.mbRows = int32_t(ah / 16);
    p.mbCount = p.mbColumns * p.mbRows;
    core->lumaStride = int32_t(aw) + 2 * kEncoderLumaBorder;
    core->chromaStride = int32_t(aw / 2) + 2 * kEncoderChromaBorder;
    core->lumaPlaneBytes = size_t(lumaPlane);
    base::seedFastRandom(core->random, 0);
    core->trees = sorensonAcquireCodeTables();
    core->treesGeneration = sorensonCodeTablesGeneration();
    const size_t count = size_t(p.mbCount);
    core->refreshCounters = static_cast<int32_t*>(codecAlloc(count * sizeof(int32_t)));
    core->mbVectors = static_cast<int32_t*>(codecAlloc(count * 8 * sizeof(int32_t)));
    core->mbModes = static_cast<int32_t*>(codecAlloc(count * sizeof(int32_t)));
    const bool ok = core->trees && core->refreshCounters && core->mbVectors && core->mbModes && allocateFrame(*core, core->frames[0]) &&
                    allocateFrame(*core, core->frames[1]);
    if (!ok) {
        destroyEncoderCore(core);
        return kSorensonOutOfMemory;
    }
    out = core;
    return kSorensonOk;
}

void destroyEncoderCore(SorensonEncoderCore* core)
{
    if (!core)
        return;
    if (core->trees && core->treesGeneration == sorensonCodeTablesGeneration())
        sorensonReleaseCodeTables();
    for (SorensonEncoderFrame& frame : core->frames)
        for (uint8_t* block : frame.blocks)
            codecFreeAligned(block);
    codecFree(core->refreshCounters);
    codecFree(core->mbVectors);
    codecFree(core->mbModes);
    codecFree(core);
}

void prepareReference(SorensonEncoderCore& core)
{
    SorensonEncoderFrame& ref = referenceFrame(core);
    const int32_t aw = core.picture.alignedWidth, ah = core.picture.alignedHeight;
    // Borders come first: the averages below read border pixels as well as picture pixels.
    fillBorders(ref.luma[kFullPlane], core.lumaStride, aw, ah, kEncoderLumaBorder);
    fillBorders(ref.chroma[0], core.chromaStride, aw / 2, ah / 2, kEncoderChromaBorder);
    fillBorders(ref.chroma[1], core.chromaStride, aw / 2, ah / 2, kEncoderChromaBorder);

    // Over the whole bordered area, wherever the neighbours exist.
    const int32_t stride = core.lumaStride;
    const int32_t rows = ah + 2 * kEncoderLumaBorder;
    // Starts at the corner of the border, not at pixel (0,0), so one offset addresses the same
    // position in all four planes.
    const uint8_t* full = ref.blocks[0];
    uint8_t* halfX = ref.blocks[0] + core.lumaPlaneBytes;
    uint8_t* halfY = halfX + core.lumaPlaneBytes;
    uint8_t* halfXY = halfY + core.lumaPlaneBytes;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* p = full + ptrdiff_t(y) * stride;
        const uint8_t* below = p + stride;
        const ptrdiff_t at = ptrdiff_t(y) * stride;
        const bool lastRow = y + 1 == rows;
        // The last column has no right neighbour, so its entries in halfX and halfXY are left
        // unwritten. Halves round up: 10 and 13 give 24 >> 1 = 12.
        for (int32_t x = 0; x + 1 < stride; ++x)
            halfX[at + x] = uint8_t((p[x] + p[x + 1] + 1) >> 1);
        // On the last row, below points past the full plane into halfX and must not be read.
        if (lastRow)
            continue;
        for (int32_t x = 0; x < stride; ++x)
            halfY[at + x] = uint8_t((p[x] + below[x] + 1) >> 1);
        for (int32_t x = 0; x + 1 < stride; ++x)
            halfXY[at + x] = uint8_t((p[x] + p[x + 1] + below[x] + below[x + 1] + 2) >> 2);
    }
}

void spreadRefreshCounters(SorensonEncoderCore& core)
{
    for (int32_t i = 0; i < core.picture.mbCount; ++i) {
        if (core.refreshCounters[i] != 0)
            continue;
        const double r = double(base::randomFastNext(core.random)) / 2147483647.0;
        // A draw of 2147483647 gives r = 1 and 132.5, cut to 132, which the remainder turns into
        // 0; a draw of half that gives 66. A counter that lands on 0 is drawn again at the next
        // call.
        core.refreshCounters[i] = int32_t(r * kRefreshPeriod + 0.5) % kRefreshPeriod;
    }
}

}
