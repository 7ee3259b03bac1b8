#include "render/bitmaps/codecs/QtfPlanes.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>

namespace render {

namespace {

// What a plane's values do to each block.
enum class Placement {
    Copy,         // 'bytes' bytes a block, over the block's bytes at 'offset'
    PvrtcFlags,   // bit 0 to bit 0 of word 1, bits 1 and 2 to bits 15 and 31 (opaque flags)
    BlockModes,   // 2 bits a block, four a byte lowest first, into the byte at 'offset'
    JpegXr,       // an endpoint image
};

struct PlaneStep {
    Placement placement;
    int32_t bytes;
    int32_t offset;
    // Applied only after the next sub-block (the colour writer reads the
    // block modes parked where these bytes go).
    bool afterNext = false;
};

constexpr PlaneStep kJpegXr = { Placement::JpegXr, 0, 0 };

std::vector<PlaneStep> planeSteps(QtfFamily family, int32_t format)
{
    bool alpha = format == 4 || format == 10 || format == 13;
    switch (family) {
    case QtfFamily::Dxt:
        if (!alpha)
            return { { Placement::Copy, 4, 4 }, kJpegXr };
        return { { Placement::Copy, 6, 2 }, kJpegXr, { Placement::Copy, 4, 12 }, kJpegXr };
    case QtfFamily::Pvrtc: return { { Placement::PvrtcFlags, 1, 0 }, { Placement::Copy, 4, 0 }, kJpegXr };
    case QtfFamily::Etc1: return { { Placement::Copy, 1, 3 }, { Placement::Copy, 4, 4 }, kJpegXr };
    case QtfFamily::Etc2:
        if (format == 12)
            return { { Placement::Copy, 1, 3 }, { Placement::BlockModes, 0, 7 }, { Placement::Copy, 4, 4, true }, kJpegXr };
        if (format == 13)
            return { { Placement::Copy, 1, 1 },         { Placement::Copy, 6, 2 },        kJpegXr,
                     { Placement::Copy, 1, 11 },        { Placement::BlockModes, 0, 15 }, { Placement::Copy, 4, 12, true },
                     kJpegXr };
        if (alpha)
            return { { Placement::Copy, 1, 1 }, { Placement::Copy, 6, 2 }, kJpegXr, { Placement::Copy, 1, 11 },
                     { Placement::Copy, 4, 12 }, kJpegXr };
        return { { Placement::Copy, 1, 3 }, { Placement::Copy, 4, 4 }, kJpegXr };
    }
    return {};
}

size_t planeSize(const PlaneStep& step, int64_t blockCount)
{
    if (step.placement == Placement::BlockModes)
        return size_t((blockCount + 3) / 4);
    return size_t(blockCount) * size_t(step.bytes);
}

void placePlane(const PlaneStep& step, const uint8_t* plane, int64_t blockCount, int32_t blockBytes, uint8_t* blocks)
{
    for (int64_t i = 0; i < blockCount; ++i) {
        uint8_t* block = blocks + i * blockBytes;
        switch (step.placement) {
        case Placement::Copy: memcpy(block + step.offset, plane + i * step.bytes, size_t(step.bytes)); break;
        case Placement::PvrtcFlags:
            block[4] |= plane[i] & 1;
            block[5] |= uint8_t((plane[i] >> 1 & 1) << 7);
            block[7] |= uint8_t((plane[i] >> 2 & 1) << 7);
            break;
        case Placement::BlockModes: block[step.offset] = uint8_t(plane[i / 4] >> (2 * (i % 4)) & 3); break;
        case Placement::JpegXr: break;
        }
    }
}

} // namespace

bool decodeLzmaPlane(const uint8_t* data, uint32_t length, uint8_t* plane, size_t size)
{
    if (length < 5 || data[0] >= 9 * 5 * 5)
        return false;
    lzma_options_lzma options {};
    if (lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT))
        return false;
    options.lc = data[0] % 9;
    options.lp = data[0] / 9 % 5;
    options.pb = data[0] / 45;
    uint32_t dictionary = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24;
    // The decoder never looks further back than the plane it makes.
    options.dict_size = std::clamp<uint32_t>(dictionary, LZMA_DICT_SIZE_MIN,
                                             std::max<uint32_t>(uint32_t(std::min<size_t>(size, UINT32_MAX)), LZMA_DICT_SIZE_MIN));
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(options, uint64_t(size));
    const lzma_filter filters[] = { { LZMA_FILTER_LZMA1EXT, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    uint8_t none = 0;
    size_t consumed = 0, produced = 0;
    lzma_ret result = lzma_raw_buffer_decode(filters, nullptr, data + 5, &consumed, length - 5, size ? plane : &none,
                                             &produced, size);
    return result == LZMA_OK && produced == size;
}

int32_t qtfPlaneImages(QtfFamily family, int32_t format)
{
    bool alpha = format == 4 || format == 10 || format == 13;
    if (family == QtfFamily::Etc1 && alpha)
        return 2;
    if (family == QtfFamily::Pvrtc && format == 10)
        return 2;
    return 1;
}

bool readQtfPlaneGroup(QtfParseState& state, QtfFamily family, int32_t format, int64_t blockCount, int32_t blockBytes,
                       uint8_t* blocks, bool& empty)
{
    empty = true;
    std::vector<PlaneStep> steps = planeSteps(family, format);
    std::vector<uint8_t> plane, parked;
    const PlaneStep* parkedStep = nullptr;
    for (int32_t image = 0; image < qtfPlaneImages(family, format); ++image) {
        uint8_t* imageBlocks = blocks ? blocks + image * blockCount * blockBytes : nullptr;
        for (const PlaneStep& step : steps) {
            const uint8_t* data;
            uint32_t length;
            if (!qtfSubBlock(state, data, length))
                return false;
            if (length)
                empty = false;
            if (imageBlocks && length) {
                if (step.placement == Placement::JpegXr)
                    return false;
                plane.resize(planeSize(step, blockCount));
                if (!decodeLzmaPlane(data, length, plane.data(), plane.size()))
                    return false;
            }
            if (imageBlocks && parkedStep) {
                placePlane(*parkedStep, parked.data(), blockCount, blockBytes, imageBlocks);
                parkedStep = nullptr;
            }
            if (!imageBlocks || !length || step.placement == Placement::JpegXr)
                continue;
            if (step.afterNext) {
                parked.swap(plane);
                parkedStep = &step;
            } else {
                placePlane(step, plane.data(), blockCount, blockBytes, imageBlocks);
            }
        }
    }
    return true;
}

} // namespace render
