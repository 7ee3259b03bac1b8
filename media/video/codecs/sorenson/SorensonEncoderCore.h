#pragma once
// The coding state of one H.263-style encoder: the picture geometry, the
// rate control, the bit writer, two reconstructed frames (the reference and
// the one being written) whose luma carries half-pixel planes for the motion
// search, and the per-macroblock decisions.

#include "base/fixedmath/FastRandom.h"
#include "media/video/codecs/sorenson/SorensonBitBuffer.h"
#include "media/video/codecs/sorenson/SorensonRateControl.h"

#include <cstddef>
#include <cstdint>

namespace media::video {

struct SorensonCodeTrees;

constexpr int32_t kEncoderLumaBorder = 32;
constexpr int32_t kEncoderChromaBorder = 16;

// Luma planes of a reconstructed frame: full pixels, then the averages at a
// horizontal, a vertical and a diagonal half pixel.
enum HalfPixelPlane { kFullPlane = 0, kHalfX = 1, kHalfY = 2, kHalfXY = 3 };

struct SorensonEncoderFrame {
    uint8_t* luma[4] = {};   // pixel (0,0) of each luma plane
    uint8_t* chroma[2] = {};   // pixel (0,0) of U and V
    uint8_t* blocks[3] = {};   // the aligned allocations: the four luma planes, U, V
};

struct SorensonPictureState {
    int32_t temporalReference = -1;
    int32_t pictureType = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t alignedWidth = 0;
    int32_t alignedHeight = 0;
    int32_t mbRows = 0;
    int32_t mbColumns = 0;
    int32_t mbCount = 0;
    int32_t deblockingFlag = 0;
};

struct SorensonEncoderOptions {
    int32_t zeroMotionOnly = 0;
    int32_t disposablePeriod = 0;
    int32_t disposableCounter = 0;
    int32_t allowFrameSkip = 0;
    int32_t quality = 0;
    int32_t keyQuantFromInter = 1;
};

struct SorensonEncoderCore {
    int32_t framesCoded = 0;
    SorensonPictureState picture;
    EncoderRateControl rateControl;
    SorensonBitBuffer bits;
    int32_t lumaStride = 0;   // alignedWidth + 2 x 32
    int32_t chromaStride = 0;   // alignedWidth / 2 + 2 x 16
    size_t lumaPlaneBytes = 0;
    int32_t current = 0;   // the frame the next picture is written into; the other is the reference
    SorensonEncoderFrame frames[2];
    int32_t* refreshCounters = nullptr;   // per macroblock
    int32_t* mbVectors = nullptr;   // eight per macroblock: the four block vectors, half pixels
    int32_t* mbModes = nullptr;   // per macroblock, SorensonMacroblockMode
    int32_t maxZeroSad = 0;   // the largest zero-vector SAD of the last decided picture
    int32_t intraDecided = 0;   // macroblocks the last decision made intra
    base::FastRandomState random;   // this encoder's own sequence for the refresh counters
    SorensonEncoderOptions options;
    const SorensonCodeTrees* trees = nullptr;   // held only for the tables' reference count
    uint32_t treesGeneration = 0;               // sorensonCodeTablesGeneration() when they were taken
};

// Creates the core for a size, or reports why not (1: memory, a size that is
// not positive, or buffers past the buffer limit).
int32_t createEncoderCore(int32_t width, int32_t height, SorensonEncoderCore*& out);
void destroyEncoderCore(SorensonEncoderCore* core);

inline SorensonEncoderFrame& currentFrame(SorensonEncoderCore& core) { return core.frames[core.current]; }
inline SorensonEncoderFrame& referenceFrame(SorensonEncoderCore& core) { return core.frames[1 - core.current]; }

// Fills the reference's borders and computes its three half-pixel planes
// over the bordered area.
void prepareReference(SorensonEncoderCore& core);

// Gives every refresh counter standing at 0 a value in 0..131 from the
// encoder's generator.
void spreadRefreshCounters(SorensonEncoderCore& core);

}
