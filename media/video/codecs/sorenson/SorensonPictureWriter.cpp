/*
 * Writes the syntax elements of a picture: its header, then for each macroblock the mode and
 * pattern codes, vector differences and coefficient blocks. The functions keep no state between
 * calls, so the caller has to issue them in bitstream order. writeBlock turns quantised levels
 * into run and level events, and writeEvent gives each one a table code or an escape. The event
 * lookup is the decoder's symbol tables inverted, built once on first use.
 */
#include "media/video/codecs/sorenson/SorensonPictureWriter.h"

#include "media/video/codecs/sorenson/SorensonBitBuffer.h"
#include "media/video/codecs/sorenson/SorensonBlockCoder.h"
#include "media/video/codecs/sorenson/SorensonCodeTables.h"
#include "media/video/codecs/sorenson/SorensonModes.h"
#include "media/video/codecs/sorenson/SorensonResults.h"

#include <array>
#include <cstdlib>

namespace media::video {

namespace {

constexpr int32_t kMaxRun = 63;
constexpr int32_t kMaxCodedLevel = 12;

// TCOEF symbol + 1 by LAST, RUN and |LEVEL|; 0 where no code exists.
using EventCodes = std::array<std::array<std::array<uint8_t, kMaxCodedLevel + 1>, kMaxRun + 1>, 2>;

EventCodes eventCodes()
{
    EventCodes codes {};
    for (int symbol = 0; symbol < kTcoefEscape; ++symbol) {
        const int last = symbol >= kTcoefFirstLast ? 1 : 0;
        // Stored plus one, so that symbol 0 can be told from an empty entry.
        codes[size_t(last)][kTcoefRun[symbol]][kTcoefLevel[symbol]] = uint8_t(symbol + 1);
    }
    return codes;
}

const EventCodes& eventCodeTable()
{
    static const EventCodes table = eventCodes();
    return table;
}

}

int32_t pictureSizeCode(int32_t width, int32_t height)
{
    static constexpr int32_t kFixed[5][3] = { { 128, 96, 4 }, { 160, 120, 6 }, { 176, 144, 3 }, { 320, 240, 5 }, { 352, 288, 2 } };
    for (const auto& size : kFixed)
        if (width == size[0] && height == size[1])
            return size[2];
    // 8-bit fields do only if both dimensions fit: 300x200 takes code 1 and 16 bits for each.
    return width < 256 && height < 256 ? 0 : 1;
}

void writePictureHeader(SorensonBitBuffer& bits, const SorensonHeaderFields& header)
{
    // 33 is 1 << 5 | 1: the 17-bit start code 1 followed by the 5-bit version 1.
    writeBits(bits, 33, 22);   // the start code, then version 1
    writeBits(bits, uint32_t(header.temporalReference) & 0xFF, 8);
    const int32_t sizeCode = pictureSizeCode(header.width, header.height);
    writeBits(bits, uint32_t(sizeCode), 3);
    if (sizeCode <= 1) {
        const int fieldBits = sizeCode == 0 ? 8 : 16;
        writeBits(bits, uint32_t(header.width), fieldBits);
        writeBits(bits, uint32_t(header.height), fieldBits);
    }
    writeBits(bits, uint32_t(header.pictureType), 2);
    writeBits(bits, header.deblockingFlag ? 1 : 0, 1);
    writeBits(bits, uint32_t(header.quantiser), 5);
    writeBits(bits, 0, 1);   // no extra information
}

// cbp holds the four luma bits above the two chroma bits. A bad step is detected only after the
// MCBPC and CBPY codes have been written.
int32_t writeMacroblockHeader(SorensonBitBuffer& bits, bool interPicture, int32_t mode, int32_t cbp, int32_t step)
{
    if (interPicture) {
        writeBits(bits, 0, 1);
        writeCode(bits, mcbpcInterCodes(), 4 * mode + (cbp & 3));
    } else {
        // mode & 4 is 0 for kIntra (3) and 4 for kIntraQ (4), which is the bit that announces a
        // step.
        writeCode(bits, mcbpcIntraCodes(), (cbp & 3) + (mode & 4));
    }
    const int32_t luma = cbp >> 2;
    writeCode(bits, cbpyCodes(), mode >= kIntra ? luma : 15 ^ luma);
    if (mode == kInterQ || mode == kIntraQ) {
        static constexpr int32_t kStepCodes[5] = { 1, 0, -1, 2, 3 };   // steps -2..2
        if (step < -2 || step > 2 || step == 0)
            return kSorensonBadQuantStep;
        writeBits(bits, uint32_t(kStepCodes[step + 2]), 2);
    }
    return kSorensonOk;
}

int32_t writeVectorDifference(SorensonBitBuffer& bits, SorensonVector vector, SorensonVector prediction)
{
    const int32_t d[2] = { wrapVector(vector.x - prediction.x), wrapVector(vector.y - prediction.y) };
    // Both components are checked before either is written, so a failure adds nothing to the
    // stream.
    for (const int32_t component : d)
        if (component < -32 || component > 31)
            return kSorensonBadVector;
    writeCode(bits, mvdCodes(), d[0]);
    writeCode(bits, mvdCodes(), d[1]);
    return kSorensonOk;
}

void writeEvent(SorensonBitBuffer& bits, bool last, int32_t run, int32_t level)
{
    const int32_t magnitude = std::abs(level);
    // These bounds also keep the lookup inside the table; larger runs or levels go straight to the
    // escape.
    const bool coded = last ? magnitude <= 3 && run <= 40 : magnitude <= 12 && run <= 26;
    if (coded && magnitude >= 1) {
        if (const int symbolPlusOne = eventCodeTable()[last ? 1 : 0][size_t(run)][size_t(magnitude)]) {
            writeCode(bits, tcoefCodes(), symbolPlusOne - 1);
            writeBits(bits, level < 0 ? 1 : 0, 1);
            return;
        }
    }
    // The short form holds -64 to 63, so a level of 64 needs the 11-bit one.
    const bool wide = level < -64 || level > 63;
    writeCode(bits, tcoefCodes(), kTcoefEscape);
    writeBits(bits, wide ? 1 : 0, 1);
    writeBits(bits, last ? 1 : 0, 1);
    writeBits(bits, uint32_t(run), 6);
    const int levelBits = wide ? 11 : 7;
    // The mask keeps the two's complement bits of the field: -5 in 7 bits is written as 123.
    writeBits(bits, uint32_t(level) & ((1u << levelBits) - 1), levelBits);
}

void writeBlock(SorensonBitBuffer& bits, const SorensonBlockLevels& block, bool intra)
{
    // A DC of 128 is sent as 255, which the decoder maps back.
    if (intra)
        writeBits(bits, block.dcLevel == 128 ? 255 : uint32_t(block.dcLevel), 8);
    if (!block.coded)
        return;
    const int first = intra ? 1 : 0;
    // Found beforehand, because the final event must carry the LAST flag.
    int lastPosition = -1;
    for (int position = first; position < 64; ++position)
        if (block.levels[kZigzag[position]] != 0)
            lastPosition = position;
    // Counts the zeros before each level: 3, 0, 0, -1 in scan order gives run 0 level 3, then run
    // 2 level -1 as the last event.
    int32_t run = 0;
    for (int position = first; position <= lastPosition; ++position) {
        const int32_t level = block.levels[kZigzag[position]];
        if (level == 0) {
            ++run;
            continue;
        }
        writeEvent(bits, position == lastPosition, run, level);
        run = 0;
    }
}

}
