/*
 * Codes the macroblocks of one picture in raster order, producing the bits and the current frame's
 * pixels side by side. For each macroblock the rate control moves first, then the blocks are
 * quantised, and only then is the header written, since it carries the pattern of coded blocks;
 * vector differences and block levels follow. Inter pictures take the modes and vectors already
 * stored in the core, while intra pictures overwrite both. An error ends the picture at once, with
 * the bits written so far left in the buffer.
 */
#include "media/video/codecs/sorenson/SorensonMacroblockCoder.h"

#include "media/video/codecs/sorenson/SorensonBlockCoder.h"
#include "media/video/codecs/sorenson/SorensonEncoderCore.h"
#include "media/video/codecs/sorenson/SorensonModes.h"
#include "media/video/codecs/sorenson/SorensonPictureWriter.h"
#include "media/video/codecs/sorenson/SorensonPrediction.h"
#include "media/video/codecs/sorenson/SorensonResults.h"

#include <cstddef>

namespace media::video {

namespace {

// Where one macroblock lies in the input, the current frame and the reference.
struct MacroblockPlace {
    int32_t column, row;
    const uint8_t* input[3];
    int32_t inputStride[3];
    uint8_t* current[3];
    const uint8_t* reference[3];
    int32_t stride[3];
};

MacroblockPlace placeOf(SorensonEncoderCore& core, const SorensonInputPlanes& in, int32_t column, int32_t row)
{
    const int32_t aw = core.picture.alignedWidth;
    const SorensonEncoderFrame& cur = currentFrame(core);
    const SorensonEncoderFrame& ref = referenceFrame(core);
    // Input rows are taken to be alignedWidth apart, chroma rows half that, whereas frame rows use
    // the bordered strides; the same macroblock therefore has different offsets in the input and
    // in the frames.
    MacroblockPlace place { column, row, {}, { aw, aw / 2, aw / 2 }, {}, {}, { core.lumaStride, core.chromaStride, core.chromaStride } };
    for (int i = 0; i < 3; ++i) {
        const int32_t size = i == 0 ? 16 : 8;
        const ptrdiff_t x = ptrdiff_t(column) * size, y = ptrdiff_t(row) * size;
        place.input[i] = in.planes[i] + y * place.inputStride[i] + x;
        uint8_t* curPlane = i == 0 ? cur.luma[kFullPlane] : cur.chroma[i - 1];
        const uint8_t* refPlane = i == 0 ? ref.luma[kFullPlane] : ref.chroma[i - 1];
        place.current[i] = curPlane + y * place.stride[i] + x;
        place.reference[i] = refPlane + y * place.stride[i] + x;
    }
    return place;
}

// Block b of a macroblock: luma 0..3, then U (4) and V (5).
struct BlockPlace {
    int plane;
    ptrdiff_t inputOffset, frameOffset;
};

// Chroma planes hold one 8x8 block per macroblock and need no offset. Luma block 3 with an input
// stride of 176 and a frame stride of 240 lies at 8 x 176 + 8 = 1416 in the input and 1928 in the
// frame.
BlockPlace blockPlace(const MacroblockPlace& place, int block)
{
    if (block >= 4)
        return { block - 3, 0, 0 };
    const ptrdiff_t row = block >> 1, column = block & 1;
    return { 0, row * 8 * place.inputStride[0] + column * 8, row * 8 * place.stride[0] + column * 8 };
}

// The first luma block has the highest bit, 32, and V the lowest, 1; with only those two coded the
// pattern is 33.
int32_t patternOf(const SorensonBlockLevels (&blocks)[6])
{
    int32_t cbp = 0;
    for (int b = 0; b < 6; ++b)
        if (blocks[b].coded)
            cbp |= 32 >> b;
    return cbp;
}

void codeIntraBlocks(const MacroblockPlace& place, int32_t quant, SorensonBlockLevels (&blocks)[6])
{
    for (int b = 0; b < 6; ++b) {
        const BlockPlace bp = blockPlace(place, b);
        codeIntraBlock(place.input[bp.plane] + bp.inputOffset, place.inputStride[bp.plane], quant, blocks[b], place.current[bp.plane] + bp.frameOffset,
                       place.stride[bp.plane]);
    }
}

// The prediction at the macroblock's vectors, then each block's residual.
void codeInterBlocks(const MacroblockPlace& place, const SorensonVectorField& field, bool fourVectors, int32_t quant,
                     SorensonBlockLevels (&blocks)[6])
{
    // Room for a single 8x8 prediction, overwritten block by block, so each block is coded before
    // the next is predicted.
    uint8_t prediction[64];
    for (int b = 0; b < 4; ++b) {
        // Each luma block reads its own vector even in the one-vector modes, so the field must
        // answer for all four blocks.
        const SorensonVector v = field.of(place.column, place.row, b);
        const BlockPlace bp = blockPlace(place, b);
        predictBlock(place.reference[0] + bp.frameOffset, place.stride[0], v.x, v.y, prediction);
        codeInterBlock(place.input[0] + bp.inputOffset, place.inputStride[0], prediction, quant, blocks[b], place.current[0] + bp.frameOffset,
                       place.stride[0]);
    }
    const SorensonVector chroma = field.chroma(place.column, place.row, fourVectors);
    for (int plane = 1; plane <= 2; ++plane) {
        predictBlock(place.reference[plane], place.stride[plane], chroma.x, chroma.y, prediction);
        codeInterBlock(place.input[plane], place.inputStride[plane], prediction, quant, blocks[3 + plane], place.current[plane], place.stride[plane]);
    }
}

void writeBlocks(SorensonBitBuffer& bits, const SorensonBlockLevels (&blocks)[6], bool intra)
{
    for (const SorensonBlockLevels& block : blocks)
        writeBlock(bits, block, intra);
}

// One macroblock coded intra from the input, in either kind of picture.
int32_t codeIntraMacroblock(SorensonEncoderCore& core, const MacroblockPlace& place, int32_t mode, bool interPicture)
{
    SorensonBlockLevels blocks[6];
    codeIntraBlocks(place, core.rateControl.quantiser, blocks);
    // The levels must exist by now: patternOf reads them for the header, which precedes them in
    // the stream.
    if (const int32_t result = writeMacroblockHeader(core.bits, interPicture, mode, patternOf(blocks), core.rateControl.lastStep))
        return result;
    writeBlocks(core.bits, blocks, true);
    return kSorensonOk;
}

// One macroblock of an inter picture at its decided vectors.
int32_t codeInterMacroblock(SorensonEncoderCore& core, const MacroblockPlace& place, const SorensonVectorField& field, int32_t mode)
{
    SorensonBlockLevels blocks[6];
    codeInterBlocks(place, field, mode == kInter4V, core.rateControl.quantiser, blocks);
    const int32_t cbp = patternOf(blocks);
    // A four-vector macroblock is written in full even when all its levels are zero, as is one
    // with a non-zero vector, because the single bit leaves no room for a mode or a vector.
    if (mode != kInter4V && cbp == 0 && field.of(place.column, place.row, 0) == SorensonVector {}) {
        // Not coded: the current frame already holds the reference's pixels
        // here, the prediction at the zero vector.
        writeBits(core.bits, 1, 1);
        // The quantiser step travels in the header, which is not written here; keeping the step
        // would leave the encoder on a quantiser the decoder was never told about.
        takeRateStepBack(core.rateControl);
        return kSorensonOk;
    }
    if (const int32_t result = writeMacroblockHeader(core.bits, true, mode, cbp, core.rateControl.lastStep))
        return result;
    const int vectors = mode == kInter4V ? 4 : 1;
    for (int b = 0; b < vectors; ++b) {
        // Index 0 asks for the prediction of the whole macroblock, 1 to 4 for that of a single
        // block.
        const SorensonVector prediction = field.predict(place.column, place.row, mode == kInter4V ? b + 1 : 0);
        if (const int32_t result = writeVectorDifference(core.bits, field.of(place.column, place.row, b), prediction))
            return result;
    }
    writeBlocks(core.bits, blocks, false);
    return kSorensonOk;
}

int32_t codeMacroblocks(SorensonEncoderCore& core, const SorensonInputPlanes& input, bool interPicture)
{
    EncoderRateControl& rc = core.rateControl;
    SorensonVectorField field(core.mbVectors, core.picture.mbColumns);
    for (int32_t row = 0; row < core.picture.mbRows; ++row) {
        for (int32_t column = 0; column < core.picture.mbColumns; ++column) {
            const size_t index = size_t(row) * size_t(core.picture.mbColumns) + size_t(column);
            if (!interPicture) {
                core.mbModes[index] = kIntra;
                field.setAll(column, row, {});
            }
            int32_t mode = core.mbModes[index];
            // Has to come before the coding, which reads the quantiser and lastStep from the rate
            // control.
            beforeRateMacroblock(rc, mode);
            const MacroblockPlace place = placeOf(core, input, column, row);
            int32_t result;
            if (mode == kIntra || mode == kIntraQ)
                result = codeIntraMacroblock(core, place, mode, interPicture);
            else if (mode == kInter || mode == kInterQ || mode == kInter4V)
                result = codeInterMacroblock(core, place, field, mode);
            else
                result = kSorensonBadMacroblock;
            if (result != kSorensonOk)
                return result;
            afterRateMacroblock(rc);
        }
        afterRateRow(rc, bitsWritten(core.bits));
    }
    return kSorensonOk;
}

}

int32_t codeIntraMacroblocks(SorensonEncoderCore& core, const SorensonInputPlanes& input) { return codeMacroblocks(core, input, false); }

// Expects a decided mode and vectors for each macroblock; a mode outside the five handled ones
// yields kSorensonBadMacroblock.
int32_t codeInterMacroblocks(SorensonEncoderCore& core, const SorensonInputPlanes& input) { return codeMacroblocks(core, input, true); }

}
