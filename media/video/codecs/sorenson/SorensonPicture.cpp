// One compressed picture: the header, the macroblock layers of intra and
// inter pictures, vector prediction and the block layer with its two escape
// formats; pixels are rebuilt as each macroblock is read.

#include "media/video/codecs/sorenson/SorensonCodeTables.h"
#include "media/video/codecs/sorenson/SorensonDecoderCore.h"
#include "media/video/codecs/sorenson/SorensonDequant.h"
#include "media/video/codecs/sorenson/SorensonModes.h"
#include "media/video/codecs/sorenson/SorensonPrediction.h"
#include "media/video/codecs/sorenson/SorensonResults.h"
#include "media/video/codecs/sorenson/SorensonTransform.h"
#include "media/video/codecs/sorenson/SorensonVectorPrediction.h"

#include <cstddef>
#include <algorithm>
#include <cstring>

namespace media::video {

namespace {

// Quantiser steps indexed by the two-bit DQUANT field; the order is that of the codes, not of the
// values.
constexpr int32_t kDquant[4] = { -1, -2, 1, 2 };

// Reading one picture: the core, the header and where the macroblock is.
struct PictureReader {
    SorensonDecoderCore& core;
    SorensonBitBuffer& bits;
    const SorensonCodeTrees& trees;
    SorensonPictureHeader header;
    const SorensonFrame& reference;
    SorensonFrame& current;
    // Starts as the header's quantiser and carries over from one macroblock to the next, so each
    // DQUANT step is relative to the last value used.
    int32_t quant = 0;
    int32_t mbColumns = 0;
    int32_t mbRows = 0;
};

// Moves the field's top bit into the sign bit and shifts back, which copies the sign down. In 7
// bits, 127 becomes -1 and 64 becomes -64.
int32_t signedField(uint32_t value, int bits) { return int32_t(value << (32 - bits)) >> (32 - bits); }

// The coefficients of one block into 'coefficients' (raster order, zeroed by
// the caller) from scan position 'position'. Returns the scan positions used
// (last + 1), or -1 when the events ran past position 63.
int32_t readCoefficients(PictureReader& r, int32_t position, int32_t* coefficients)
{
    // One row serves the whole block, because the quantiser changes only between macroblocks. The
    // row is indexed by level + 1024, so the 11-bit range of -1024 to 1023 maps to 0 to 2047.
    const int16_t* dequant = dequantRow(r.quant);
    int32_t used = position;
    for (;;) {
        int32_t symbol = 0;
        // An unreadable code ends the block with the coefficients read so far. It is not reported
        // as -1, so callers go on to transform them.
        if (!readCode(r.bits, r.trees.tcoef, symbol))
            return used;
        bool last;
        int32_t run, level;
        if (symbol == kTcoefEscape) {
            int levelBits = 8;
            // Version 0 has a single escape format with 8-bit levels. In version 1 a format bit
            // comes first and selects 11 or 7 bits.
            if (r.header.version == 1)
                levelBits = readBits(r.bits, 1) ? 11 : 7;
            last = readBits(r.bits, 1) != 0;
            run = int32_t(readBits(r.bits, 6));
            level = signedField(readBits(r.bits, levelBits), levelBits);
        } else {
            last = symbol >= kTcoefFirstLast;
            run = kTcoefRun[symbol];
            level = kTcoefLevel[symbol];
            // Table codes hold only the magnitude, and the sign bit follows. Escaped levels are
            // already signed.
            if (readBits(r.bits, 1))
                level = -level;
        }
        position += run;
        // Checked before the store, so neither table index can leave the block. From position 60 a
        // run of 3 still lands on 63; if that event is not the last, whatever follows it ends in
        // -1.
        if (position > 63)
            return -1;
        coefficients[kZigzag[position]] = dequant[level + 1024];
        used = ++position;
        if (last)
            return used;
    }
}

// An intra block straight into the frame.
void decodeIntraBlock(PictureReader& r, bool coded, uint8_t* out, int32_t stride)
{
    // The DC is a plain 8-bit value, read whether or not the block is coded. 255 stands for 128.
    int32_t dc = int32_t(readBits(r.bits, 8));
    if (dc == 255)
        dc = 128;
    // With no further coefficients the block is flat, so the DC is written as the pixel value and
    // the transform is skipped.
    if (!coded) {
        for (int row = 0; row < 8; ++row)
            std::memset(out + ptrdiff_t(row) * stride, dc, 8);
        return;
    }
    int32_t coefficients[64] = {};
    // The DC bypasses the dequantiser row and is scaled by 8 directly, so 100 is stored as 800.
    // Scanning then starts at position 1, which keeps the events off it.
    coefficients[0] = 8 * dc;
    // Events past position 63 abandon the block: its pixels stay as they were.
    if (readCoefficients(r, 1, coefficients) < 0)
        return;
    inverseTransformIntra(coefficients, out, stride);
}

// An inter block's residual; one whose events run past position 63 adds
// nothing (its residual is zeroed rather than left from an earlier block).
void decodeInterBlock(PictureReader& r, int16_t* residual, int32_t pitch)
{
    int32_t coefficients[64] = {};
    const int32_t used = readCoefficients(r, 0, coefficients);
    if (used < 0) {
        for (int row = 0; row < 8; ++row)
            std::memset(residual + row * pitch, 0, 8 * sizeof(int16_t));
        return;
    }
    // The count of scan positions used goes along with the coefficients; it can be 0 when the
    // first code could not be read.
    inverseTransformResidual(coefficients, used, residual, pitch);
}

struct MacroblockPlace {
    int32_t column, row;
    uint8_t* planes[3];              // the macroblock's pixel (0,0) in the current frame
    const uint8_t* referencePlanes[3];
};

MacroblockPlace placeOf(const PictureReader& r, int32_t column, int32_t row)
{
    MacroblockPlace place { column, row, {}, {} };
    // Chroma has half the luma resolution both ways, so a macroblock covers 16x16 luma pixels but
    // 8x8 in each chroma plane.
    const ptrdiff_t luma = ptrdiff_t(row) * 16 * r.core.lumaStride + column * 16;
    const ptrdiff_t chroma = ptrdiff_t(row) * 8 * r.core.chromaStride + column * 8;
    for (int i = 0; i < 3; ++i) {
        place.planes[i] = r.current.planes[i] + (i == 0 ? luma : chroma);
        place.referencePlanes[i] = r.reference.planes[i] + (i == 0 ? luma : chroma);
    }
    return place;
}

// Reads the six blocks in bitstream order: four luma, then the two chroma planes. In cbpy, 8 marks
// the top-left block and 1 the bottom-right; in cbpc, 2 marks plane 1 and 1 marks plane 2. Uncoded
// blocks are visited too, because their DC is still in the stream.
void decodeIntraMacroblock(PictureReader& r, const MacroblockPlace& place, int32_t cbpy, int32_t cbpc)
{
    const int32_t ls = r.core.lumaStride, cs = r.core.chromaStride;
    for (int block = 0; block < 4; ++block)
        decodeIntraBlock(r, cbpy & (8 >> block), place.planes[0] + ptrdiff_t(block >> 1) * 8 * ls + (block & 1) * 8, ls);
    decodeIntraBlock(r, cbpc & 2, place.planes[1], cs);
    decodeIntraBlock(r, cbpc & 1, place.planes[2], cs);
}

// Clamped rather than rejected: 30 with a step of +2 stays at 31.
void readDquant(PictureReader& r) { r.quant = std::clamp(r.quant + kDquant[readBits(r.bits, 2)], 1, 31); }

int32_t decodeIntraPicture(PictureReader& r)
{
    for (int32_t row = 0; row < r.mbRows; ++row) {
        for (int32_t column = 0; column < r.mbColumns; ++column) {
            if (r.bits.status == kSorensonInvalid)
                return kSorensonInvalid;
            int32_t mcbpc = 0;
            // Stuffing codes carry no macroblock and are skipped. The status test keeps the loop
            // from going on after the reader has become invalid.
            do {
                mcbpc = 0;
                readCode(r.bits, r.trees.mcbpcIntra, mcbpc);
            } while (mcbpc == kMcbpcIntraStuffing && r.bits.status != kSorensonInvalid);
            if (r.bits.status == kSorensonInvalid)
                return kSorensonInvalid;
            int32_t cbpy = 0;
            readCode(r.bits, r.trees.cbpy, cbpy);
            // Bit 2 of the symbol announces a quantiser step and the low two bits are the chroma
            // pattern: 6 means a step is present and only plane 1 is coded.
            if (mcbpc & 4)
                r.quant += kDquant[readBits(r.bits, 2)];
            // Applied even without a step, so a header quantiser of 0 is used as 1 here. Inter
            // pictures reject it instead.
            r.quant = std::clamp(r.quant, 1, 31);
            decodeIntraMacroblock(r, placeOf(r, column, row), cbpy, mcbpc & 3);
            r.core.mbQuantisers[row * r.mbColumns + column] = r.quant;
        }
    }
    return kSorensonOk;
}

SorensonVector readDifference(PictureReader& r)
{
    int32_t x = 0, y = 0;
    // The horizontal difference comes first in the stream, so the order of these two reads
    // matters.
    readCode(r.bits, r.trees.mvd, x);
    readCode(r.bits, r.trees.mvd, y);
    return { x, y };
}

// A one-vector macroblock keeps its vector in all four blocks, which is what
// its neighbours' predictions read.
void readVectors(PictureReader& r, SorensonVectorField& field, int32_t column, int32_t row, int32_t type)
{
    if (type != kInter4V) {
        // Selector 0 asks for the prediction of the whole macroblock; 1 to 4 below ask for that of
        // a single block.
        const SorensonVector difference = readDifference(r);
        const SorensonVector prediction = field.predict(column, row, 0);
        field.setAll(column, row, { wrapVector(prediction.x + difference.x), wrapVector(prediction.y + difference.y) });
        return;
    }
    for (int block = 0; block < 4; ++block) {
        const SorensonVector difference = readDifference(r);
        const SorensonVector prediction = field.predict(column, row, block + 1);
        // Stored before the next block is predicted, because a later block's prediction can draw
        // on the earlier blocks of the same macroblock.
        field.set(column, row, block, { wrapVector(prediction.x + difference.x), wrapVector(prediction.y + difference.y) });
    }
}

// Builds each 8x8 block from the reference at its vector and adds the residual where one was
// coded. In codedFlags the low four bits are the luma blocks, 32 is plane 1 and 16 is plane 2. The
// vectors must already be in the field, as the chroma vector is derived from them.
void compensate(PictureReader& r, const SorensonVectorField& field, const MacroblockPlace& place, int32_t type, int32_t codedFlags)
{
    const int32_t ls = r.core.lumaStride, cs = r.core.chromaStride;
    const int16_t* residual = r.core.residual;
    uint8_t prediction[64];
    for (int block = 0; block < 4; ++block) {
        const SorensonVector v = field.of(place.column, place.row, block);
        const ptrdiff_t offset = ptrdiff_t(block >> 1) * 8 * ls + (block & 1) * 8;
        predictBlock(place.referencePlanes[0] + offset, ls, v.x, v.y, prediction);
        // The residual buffer holds a 16x16 luma area with a pitch of 16, so the blocks start at
        // 0, 8, 128 and 136. Two 8x8 chroma areas follow at 256 and 320. An uncoded block passes
        // null, since its area may still hold an earlier macroblock's residual.
        const int16_t* blockResidual = codedFlags & (8 >> block) ? residual + (block >> 1) * 128 + (block & 1) * 8 : nullptr;
        storePrediction(prediction, blockResidual, 16, place.planes[0] + offset, ls);
    }
    const SorensonVector chroma = field.chroma(place.column, place.row, type == kInter4V);
    for (int plane = 1; plane <= 2; ++plane) {
        predictBlock(place.referencePlanes[plane], cs, chroma.x, chroma.y, prediction);
        const bool coded = codedFlags & (plane == 1 ? 32 : 16);
        storePrediction(prediction, coded ? residual + (plane == 1 ? 256 : 320) : nullptr, 8, place.planes[plane], cs);
    }
}

void copyMacroblock(PictureReader& r, const MacroblockPlace& place)
{
    copyArea(place.referencePlanes[0], place.planes[0], r.core.lumaStride, 16, 16);
    copyArea(place.referencePlanes[1], place.planes[1], r.core.chromaStride, 8, 8);
    copyArea(place.referencePlanes[2], place.planes[2], r.core.chromaStride, 8, 8);
}

int32_t decodeInterPicture(PictureReader& r)
{
    const SorensonFrame& ref = r.reference;
    // Vectors may point outside the picture, so the reference's borders must be filled before the
    // first block is predicted.
    fillBorders(ref.planes[0], r.core.lumaStride, r.core.alignedWidth, r.core.alignedHeight);
    fillBorders(ref.planes[1], r.core.chromaStride, r.core.alignedWidth / 2, r.core.alignedHeight / 2);
    fillBorders(ref.planes[2], r.core.chromaStride, r.core.alignedWidth / 2, r.core.alignedHeight / 2);
    // Four vectors of two components per macroblock. Skipped and intra macroblocks store none, so
    // this clearing is what makes them read as zero vectors in their neighbours' predictions.
    std::memset(r.core.mbVectors, 0, size_t(r.core.macroblockCount) * 8 * sizeof(int32_t));
    SorensonVectorField field(r.core.mbVectors, r.mbColumns);

    for (int32_t row = 0; row < r.mbRows; ++row) {
        for (int32_t column = 0; column < r.mbColumns; ++column) {
            const size_t index = size_t(row) * r.mbColumns + column;
            const MacroblockPlace place = placeOf(r, column, row);
            int32_t mcbpc = 0;
            bool notCoded = false;
            do {
                // The not-coded bit precedes each MCBPC code, stuffing included, so it is read
                // again on each pass.
                notCoded = readBits(r.bits, 1) != 0;
                if (notCoded)
                    break;
                mcbpc = 0;
                readCode(r.bits, r.trees.mcbpcInter, mcbpc);
            } while (mcbpc == kMcbpcInterStuffing);
            if (notCoded) {
                // A skipped macroblock is the reference at the same place, with no vector and no
                // residual.
                copyMacroblock(r, place);
                r.core.mbTypes[index] = 0;
                r.core.mbQuantisers[index] = r.quant;
                continue;
            }
            // The symbol packs type and chroma pattern: 9 is type 2 (INTER4V) with pattern 1, so
            // only plane 2 is coded.
            const int32_t type = mcbpc / 4, cbpc = mcbpc % 4;
            r.core.mbTypes[index] = uint16_t(type);
            int32_t cbpy = 0;
            readCode(r.bits, r.trees.cbpy, cbpy);
            if (type > kIntraQ)
                return kSorensonBadMacroblock;
            if (type == kInterQ || type == kIntraQ)
                readDquant(r);
            // Steps are clamped and the header field has five bits, so the value that fails here
            // is a header quantiser of 0 on a macroblock without a step.
            if (r.quant < 1 || r.quant > 31)
                return kSorensonBadMacroblock;
            if (type >= kIntra) {
                decodeIntraMacroblock(r, place, cbpy, cbpc);
            } else {
                readVectors(r, field, column, row, type);
                // Inter macroblocks carry the luma pattern inverted: a decoded 15 means that no
                // luma block is coded. The intra branch uses it as read.
                cbpy ^= 0xF;
                for (int block = 0; block < 4; ++block)
                    if (cbpy & (8 >> block))
                        decodeInterBlock(r, r.core.residual + (block >> 1) * 128 + (block & 1) * 8, 16);
                if (cbpc & 2)
                    decodeInterBlock(r, r.core.residual + 256, 8);
                if (cbpc & 1)
                    decodeInterBlock(r, r.core.residual + 320, 8);
                // The chroma pattern moves above the luma bits: cbpy 9 with cbpc 2 gives 9 | 32 =
                // 41.
                compensate(r, field, place, type, cbpy | cbpc << 4);
            }
            r.core.mbQuantisers[index] = r.quant;
        }
    }
    return kSorensonOk;
}

}

int32_t readPictureHeader(SorensonBitBuffer& bits, SorensonPictureHeader& header)
{
    // The start code is 17 bits holding the value 1. The length is checked first, so shorter data
    // is refused before anything is read.
    if (bitsLeft(bits) < 17 || readBits(bits, 17) != 1)
        return kSorensonInvalid;
    header.version = int32_t(readBits(bits, 5));
    if (header.version > 1)
        return kSorensonInvalid;
    readBits(bits, 8);   // temporal reference
    // Indexed by the size code. The first two rows are unused, because codes 0 and 1 carry
    // explicit dimensions of 8 or 16 bits each.
    static constexpr int32_t kSizes[7][2] = { { 0, 0 }, { 0, 0 }, { 352, 288 }, { 176, 144 }, { 128, 96 }, { 320, 240 }, { 160, 120 } };
    const uint32_t sizeCode = readBits(bits, 3);
    if (sizeCode == 7)
        return kSorensonInvalid;
    if (sizeCode <= 1) {
        const int fieldBits = sizeCode == 0 ? 8 : 16;
        header.width = int32_t(readBits(bits, fieldBits));
        header.height = int32_t(readBits(bits, fieldBits));
        // A reader error takes precedence, so a zero size caused by one is reported as that error.
        if (header.width == 0 || header.height == 0)
            return bits.status ? bits.status : kSorensonInvalid;
    } else {
        header.width = kSizes[sizeCode][0];
        header.height = kSizes[sizeCode][1];
    }
    header.pictureType = int32_t(readBits(bits, 2));
    readBits(bits, 1);   // deblocking flag
    header.quantiser = int32_t(readBits(bits, 5));
    // Each set bit announces one more byte of extra information, and a clear bit ends the list.
    while (readBits(bits, 1))
        readBits(bits, 8);   // extra information
    return bits.status;
}

int32_t decodePicture(SorensonDecoderCore& core, const uint8_t* data, uint32_t length, uint8_t* outPlanes[3], int32_t& outYStride,
                      int32_t& outUvStride)
{
    if (!dequantTableExists())
        return kSorensonInvalid;
    SorensonBitBuffer& bits = core.bits;
    attachForReading(bits, data, length);
    SorensonPictureHeader header;
    if (const int32_t result = readPictureHeader(bits, header))
        return result;
    // The frames are laid out for the core's size, so a picture of another size is refused before
    // any pixel is written.
    if (header.width != core.width || header.height != core.height)
        return kSorensonSizeMismatch;

    SorensonFrame& current = core.frames[core.currentFrame];
    const SorensonFrame& reference = core.frames[1 - core.currentFrame];
    PictureReader reader { core, bits, *core.trees, header, reference, current, header.quantiser, core.alignedWidth / 16, core.alignedHeight / 16 };
    int32_t result = kSorensonOk;
    // An undefined picture type reads no macroblocks, so the current frame is handed out with the
    // pixels it already holds.
    if (header.pictureType == kPictureIntra)
        result = decodeIntraPicture(reader);
    else if (header.pictureType != kPictureUndefined)
        result = decodeInterPicture(reader);
    // Taken after a failed picture as well, but a macroblock error found above is the one
    // returned.
    const int32_t status = takeStatus(bits);
    if (result == kSorensonOk)
        result = status;
    if (result != kSorensonOk)
        return result;

    // Reached only on success. A failed picture leaves currentFrame alone, so the next one is
    // decoded into the same frame against the same reference.
    ++core.picturesDecoded;
    for (int i = 0; i < 3; ++i)
        outPlanes[i] = current.planes[i];
    outYStride = core.lumaStride;
    outUvStride = core.chromaStride;
    // Swapping makes this picture the next one's reference. A disposable picture is not swapped
    // in, so the next picture overwrites it and predicts from the older reference.
    if (header.pictureType != kPictureDisposable)
        core.currentFrame = 1 - core.currentFrame;
    return kSorensonOk;
}

}
