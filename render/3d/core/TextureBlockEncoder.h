#pragma once
// Compresses 32-bit pixels (bytes blue, green, red, alpha) into S3TC
// blocks on the CPU: DXT1 blocks of 8 bytes, or DXT5 blocks of 16 bytes
// (an alpha block, then the DXT1 colour block of the same pixels). Large
// images are cut into slices of block rows that run on the background
// workers (job type 10) and on the calling thread; every slice writes its
// own range of the output, so the bytes never depend on how many workers
// helped.
//
// Endpoints: the channel with the largest range splits the block into a
// high and a low group; the far endpoint comes from the high group (its
// maxima for a small range, its means for a wide one) and the base
// endpoint from the low group. Indices are measured from the base
// endpoint in fixed point.

#include <cstdint>
#include <memory>

namespace platform { class BackgroundThreadManager; }

namespace render {

class TextureBlockEncoder {
public:
    static constexpr int32_t kDxt1 = 1;
    static constexpr int32_t kDxt1Alternate = 2;   // the same DXT1 blocks
    static constexpr int32_t kDxt5 = 5;
    static constexpr int32_t kMaxSlices = 15;

    // Encodes width x height pixels whose rows are 'stride' bytes apart (a
    // negative stride walks rows bottom-up from 'pixels'). The blocks are
    // ceil(width / 4) x ceil(height / 4), row-major, in a zeroed buffer the
    // caller then owns. 0 (nothing allocated) when the pixels are null, a
    // side is below 1, the stride read unsigned is below width x 4, or the
    // format is not 1, 2 or 5; also when the memory cannot be had.
    static int encode(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t format,
                      std::unique_ptr<uint8_t[]>& out, uint32_t& outLength, platform::BackgroundThreadManager* pool);

    // The number of slices for 'idleWorkers' workers the pool could give:
    // at most 15, at most one per block row and per block of a row, and at
    // most two per idle worker; at least 1.
    static int32_t sliceCount(int32_t blockRows, int32_t blocksPerRow, int32_t idleWorkers);

    // One 4 x 4 block: 16 pixels read from 'pixels' (rows 'stride' bytes
    // apart), 8 bytes of DXT1 or 16 of DXT5 written to 'out'.
    static void encodeDxt1Block(const uint8_t* pixels, int64_t stride, uint8_t* out);
    static void encodeDxt5Block(const uint8_t* pixels, int64_t stride, uint8_t* out);
};

} // namespace render
