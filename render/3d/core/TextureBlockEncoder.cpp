#include "render/3d/core/TextureBlockEncoder.h"

#include "platform/threads/BackgroundJob.h"
#include "platform/threads/BackgroundThread.h"
#include "platform/threads/BackgroundThreadManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace render {

namespace {

struct Pixel {
    int32_t channel[3];   // blue, green, red
    int32_t alpha;
};

void readBlock(const uint8_t* pixels, int64_t stride, Pixel block[16])
{
    for (int32_t y = 0; y < 4; ++y) {
        const uint8_t* row = pixels + stride * y;
        for (int32_t x = 0; x < 4; ++x) {
            Pixel& p = block[y * 4 + x];
            p.channel[0] = row[x * 4];
            p.channel[1] = row[x * 4 + 1];
            p.channel[2] = row[x * 4 + 2];
            p.alpha = row[x * 4 + 3];
        }
    }
}

uint16_t to565(const int32_t c[3]) { return uint16_t(((c[2] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[0] >> 3)); }

void putLe16(uint8_t* out, uint32_t v)
{
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
}

void colourBlock(const Pixel block[16], uint8_t* out)
{
    int32_t lo[3] = { 255, 255, 255 }, hi[3] = { 0, 0, 0 };
    for (int32_t k = 0; k < 16; ++k)
        for (int32_t c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], block[k].channel[c]);
            hi[c] = std::max(hi[c], block[k].channel[c]);
        }
    int32_t axis = 0;
    for (int32_t c = 1; c < 3; ++c)
        if (hi[c] - lo[c] > hi[axis] - lo[axis])
            axis = c;
    const int32_t range = hi[axis] - lo[axis];

    int32_t base[3], far[3];
    if (range <= 2) {
        std::copy(hi, hi + 3, base);
        std::copy(lo, lo + 3, far);
    } else {
        const int32_t split = (hi[axis] + lo[axis]) / 2;
        int32_t highMax[3] = { 0, 0, 0 }, lowMin[3] = { 255, 255, 255 };
        int32_t highSum[3] = { 0, 0, 0 }, lowSum[3] = { 0, 0, 0 };
        int32_t highCount = 0;
        for (int32_t k = 0; k < 16; ++k) {
            const bool high = block[k].channel[axis] > split;
            highCount += high;
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t v = block[k].channel[c];
                if (high) {
                    highMax[c] = std::max(highMax[c], v);
                    highSum[c] += v;
                } else {
                    lowMin[c] = std::min(lowMin[c], v);
                    lowSum[c] += v;
                }
            }
        }
        for (int32_t c = 0; c < 3; ++c) {
            if (range < 65) {
                far[c] = highMax[c];
                base[c] = lowMin[c];
            } else {
                far[c] = highSum[c] / highCount;
                base[c] = lowSum[c] / (16 - highCount);
            }
        }
    }

    const uint16_t base565 = to565(base), far565 = to565(far);
    uint32_t indices = 0;
    uint16_t colour0, colour1;
    if (base565 == far565) {
        colour0 = base565;
        colour1 = 0;
    } else {
        int32_t d[3];
        int64_t lengthSquared = 0;
        for (int32_t c = 0; c < 3; ++c) {
            d[c] = far[c] - base[c];
            lengthSquared += int64_t(d[c]) * d[c];
        }
        // t = 3 (p - B).d / D rounded, as ((B - p).d q + 2^26) >> 27.
        const int64_t q = -(int64_t(3) << 27) / lengthSquared;
        static constexpr uint32_t kCode[4] = { 0, 2, 3, 1 };
        for (int32_t k = 0; k < 16; ++k) {
            int64_t dot = 0;
            for (int32_t c = 0; c < 3; ++c)
                dot += int64_t(base[c] - block[k].channel[c]) * d[c];
            const int64_t t = std::clamp<int64_t>((dot * q + (int64_t(1) << 26)) >> 27, 0, 3);
            indices |= kCode[t] << (2 * k);
        }
        if (base565 > far565) {
            colour0 = base565;
            colour1 = far565;
        } else {
            colour0 = far565;
            colour1 = base565;
            indices ^= 0x55555555u;
        }
    }
    putLe16(out, colour0);
    putLe16(out + 2, colour1);
    putLe16(out + 4, indices & 0xFFFF);
    putLe16(out + 6, indices >> 16);
}

void alphaBlock(const Pixel block[16], uint8_t* out)
{
    int32_t lo = 255, hi = 0;
    for (int32_t k = 0; k < 16; ++k) {
        lo = std::min(lo, block[k].alpha);
        hi = std::max(hi, block[k].alpha);
    }
    std::memset(out, 0, 8);
    out[0] = uint8_t(hi);
    out[1] = uint8_t(lo);
    if (lo == hi)
        return;
    static constexpr uint64_t kCode[8] = { 1, 7, 6, 5, 4, 3, 2, 0 };
    const int32_t scale = (7 << 20) / (hi - lo);
    uint64_t field = 0;
    for (int32_t k = 0; k < 16; ++k) {
        const int32_t s = ((block[k].alpha - lo) * scale + (1 << 19)) >> 20;
        field |= kCode[s] << (3 * k);
    }
    for (int32_t i = 0; i < 6; ++i)
        out[2 + i] = uint8_t(field >> (8 * i));
}

// One slice of block rows.
struct SliceJob {
    bool dxt5;
    int32_t blockRows;
    int32_t blocksPerRow;
    uint8_t* out;
    const uint8_t* source;
    int64_t stride;
};

void encodeSlice(void* data)
{
    const SliceJob& job = *static_cast<const SliceJob*>(data);
    const int32_t blockBytes = job.dxt5 ? 16 : 8;
    uint8_t* out = job.out;
    const uint8_t* rowStart = job.source;
    for (int32_t row = 0; row < job.blockRows; ++row, rowStart += 4 * job.stride)
        for (int32_t b = 0; b < job.blocksPerRow; ++b, out += blockBytes) {
            if (job.dxt5)
                TextureBlockEncoder::encodeDxt5Block(rowStart + 16 * b, job.stride, out);
            else
                TextureBlockEncoder::encodeDxt1Block(rowStart + 16 * b, job.stride, out);
        }
}

// The pixels padded to whole blocks, each row's last pixel repeated to its
// end and the last row repeated below, at a 16-byte aligned start.
struct PaddedCopy {
    std::unique_ptr<uint8_t[]> storage;
    const uint8_t* pixels = nullptr;

    bool make(const uint8_t* source, int32_t width, int32_t height, int64_t stride, int32_t paddedWidth,
              int32_t paddedHeight)
    {
        const size_t rowBytes = size_t(paddedWidth) * 4;
        storage.reset(new (std::nothrow) uint8_t[rowBytes * size_t(paddedHeight) + 15]);
        if (!storage)
            return false;
        uint8_t* start = storage.get() + ((16 - (reinterpret_cast<uintptr_t>(storage.get()) & 15)) & 15);
        for (int32_t y = 0; y < paddedHeight; ++y) {
            uint8_t* row = start + rowBytes * size_t(y);
            if (y >= height) {
                std::memcpy(row, row - rowBytes, rowBytes);
                continue;
            }
            std::memcpy(row, source + stride * y, size_t(width) * 4);
            for (int32_t x = width; x < paddedWidth; ++x)
                std::memcpy(row + x * 4, row + (width - 1) * 4, 4);
        }
        pixels = start;
        return true;
    }
};

void installJobBody()
{
    static std::once_flag installed;
    std::call_once(installed,
                   [] { platform::setBackgroundJobBody(platform::BackgroundJobType::TextureEncode, encodeSlice); });
}

} // namespace

void TextureBlockEncoder::encodeDxt1Block(const uint8_t* pixels, int64_t stride, uint8_t* out)
{
    Pixel block[16];
    readBlock(pixels, stride, block);
    colourBlock(block, out);
}

void TextureBlockEncoder::encodeDxt5Block(const uint8_t* pixels, int64_t stride, uint8_t* out)
{
    Pixel block[16];
    readBlock(pixels, stride, block);
    alphaBlock(block, out);
    colourBlock(block, out + 8);
}

int32_t TextureBlockEncoder::sliceCount(int32_t blockRows, int32_t blocksPerRow, int32_t idleWorkers)
{
    const int32_t most = std::min({ blockRows, blocksPerRow, kMaxSlices });
    return std::max(1, std::min(most, 2 * idleWorkers));
}

int TextureBlockEncoder::encode(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t format,
                                std::unique_ptr<uint8_t[]>& out, uint32_t& outLength,
                                platform::BackgroundThreadManager* pool)
{
    if (!pixels || width < 1 || height < 1 || uint32_t(stride) < uint32_t(width) * 4u)
        return 0;
    if (format != kDxt1 && format != kDxt1Alternate && format != kDxt5)
        return 0;
    const bool dxt5 = format == kDxt5;
    const int32_t blocksPerRow = (width + 3) / 4, blockRows = (height + 3) / 4;
    const uint64_t length = uint64_t(blocksPerRow) * uint64_t(blockRows) * (dxt5 ? 16u : 8u);
    if (length > UINT32_MAX)
        return 0;
    std::unique_ptr<uint8_t[]> blocks(new (std::nothrow) uint8_t[length]());
    if (!blocks)
        return 0;

    PaddedCopy copy;
    const uint8_t* source = pixels;
    int64_t rowStep = stride;
    if (width % 4 || height % 4 || stride % 16 || reinterpret_cast<uintptr_t>(pixels) % 16) {
        if (!copy.make(pixels, width, height, stride, blocksPerRow * 4, blockRows * 4))
            return 0;
        source = copy.pixels;
        rowStep = int64_t(blocksPerRow) * 16;
    }

    const int32_t idle = pool ? pool->acquireThreads(platform::BackgroundThreadManager::kMaxWorkers, nullptr, true) : 0;
    const int32_t slices = pool ? sliceCount(blockRows, blocksPerRow, idle) : 1;
    SliceJob jobs[kMaxSlices];
    const int32_t rowsPerSlice = blockRows / slices;
    const int32_t blockBytes = dxt5 ? 16 : 8;
    for (int32_t i = 0; i < slices; ++i) {
        const int32_t firstRow = i * rowsPerSlice;
        jobs[i] = SliceJob { dxt5,
                             i == slices - 1 ? blockRows - firstRow : rowsPerSlice,
                             blocksPerRow,
                             blocks.get() + size_t(firstRow) * size_t(blocksPerRow) * size_t(blockBytes),
                             source + rowStep * 4 * firstRow,
                             rowStep };
    }

    if (slices == 1) {
        encodeSlice(&jobs[0]);
    } else {
        installJobBody();
        int32_t remaining = slices;
        while (remaining > 0) {
            platform::BackgroundThread* taken[kMaxSlices];
            const int32_t count = pool->acquireThreads(remaining, taken, false);
            for (int32_t i = 0; i < count; ++i)
                taken[i]->startJob(platform::BackgroundJobType::TextureEncode, &jobs[--remaining]);
            if (remaining > 0)
                encodeSlice(&jobs[--remaining]);
            for (int32_t i = 0; i < count; ++i)
                taken[i]->waitForJob();
        }
    }
    out = std::move(blocks);
    outLength = uint32_t(length);
    return 1;
}

} // namespace render
