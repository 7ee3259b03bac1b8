/*
 * Turns RGB pictures into compressed ones: a picture is checked, converted into the encoder's own
 * Y, U and V planes, then coded as intra, inter or disposable through the core. The core carries
 * what lasts between pictures, namely the options, the rate control balance, the temporal
 * reference and the index of the current picture. Both coding paths follow one order: start the
 * rate control, write the header with the chosen quantiser, code the macroblocks, align, and
 * report the bits spent. A core is attached only when every buffer and table it needs exists, so a
 * non-null core is the sign of a usable encoder.
 */
#include "media/video/codecs/sorenson/SorensonVideoEncoder.h"

#include "media/video/codecs/CodecMemory.h"
#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/sorenson/SorensonDecoderCore.h"
#include "media/video/codecs/sorenson/SorensonDequant.h"
#include "media/video/codecs/sorenson/SorensonEncoderCore.h"
#include "media/video/codecs/sorenson/SorensonMacroblockCoder.h"
#include "media/video/codecs/sorenson/SorensonMotionSearch.h"
#include "media/video/codecs/sorenson/SorensonPictureWriter.h"
#include "media/video/codecs/sorenson/SorensonQuant.h"
#include "media/video/codecs/sorenson/SorensonSceneScore.h"
#include "media/video/codecs/yuv/RgbToYuv420.h"
#include "media/video/codecs/yuv/YuvToRgbConverter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace media::video {

namespace {

constexpr int32_t kLargestSide = 65535;   // the header's 16-bit size fields

// Builds the core and the input planes, and sets encoder.core as its last step. On failure the
// core is destroyed here, while planes already allocated stay in the encoder for
// sorensonEncoderCreate to free. The quantiser tables must have been acquired before, since a
// missing row 1 counts as a failure.
bool createCore(SorensonVideoEncoder& encoder)
{
    if (encoder.width > kLargestSide || encoder.height > kLargestSide)
        return false;
    SorensonEncoderCore* core = nullptr;
    if (createEncoderCore(encoder.width, encoder.height, core) != kSorensonOk)
        return false;
    // Sizes are computed as size_t to keep the product out of 32-bit arithmetic. An aligned 176 by
    // 144 picture takes 25344 bytes of luma and 6336 for each chroma plane.
    const size_t aw = size_t(core->picture.alignedWidth), ah = size_t(core->picture.alignedHeight);
    encoder.planes[0] = static_cast<uint8_t*>(codecAlloc(aw * ah));
    encoder.planes[1] = static_cast<uint8_t*>(codecAlloc(aw * ah / 4));
    encoder.planes[2] = static_cast<uint8_t*>(codecAlloc(aw * ah / 4));
    if (!encoder.planes[0] || !encoder.planes[1] || !encoder.planes[2] || !quantRow(1) || !dequantRow(1)) {
        destroyEncoderCore(core);
        return false;
    }
    encoder.core = core;
    return true;
}

// The picture must be of the encoder's size and its rows must hold its
// width: anything else would be read past the caller's buffer.
int32_t checkPicture(const SorensonVideoEncoder& encoder, const PixelImage& image)
{
    if (image.format != kPixelFormat24 && image.format != kPixelFormat32)
        return kSorensonBadInputFormat;
    // The stride may be negative, so its magnitude is compared, in 64 bits so that the smallest
    // int32_t has one too. A 24-bit picture 175 pixels wide needs 525 bytes a row: strides of 528
    // and -528 both pass, 524 does not.
    const int64_t rowBytes = int64_t(image.width) * (image.format == kPixelFormat32 ? 4 : 3);
    if (image.width != encoder.width || image.height != encoder.height || !image.pixels || std::abs(int64_t(image.stride)) < rowBytes)
        return kSorensonSizeMismatch;
    return kSorensonOk;
}

int32_t codeIntraPicture(SorensonVideoEncoder& encoder, const SorensonInputPlanes& input, int32_t targetBits, int32_t quality, float frameRate,
                         uint32_t* outScore)
{
    SorensonEncoderCore& core = *encoder.core;
    // An intra picture restarts the run of disposable pictures.
    core.options.disposableCounter = 0;
    // The first picture has nothing before it to compare with, so the caller's score is left
    // untouched then.
    if (outScore && core.framesCoded > 0)
        *outScore = intraSceneScore(core, input.planes[0], frameRate);
    core.picture.pictureType = kPictureIntra;
    startRatePicture(core.rateControl, true, targetBits, quality, core.picture.mbCount, core.options.keyQuantFromInter);
    // The header carries the quantiser, so startRatePicture has to run first.
    writePictureHeader(core.bits, { core.picture.temporalReference, core.picture.width, core.picture.height, kPictureIntra, core.picture.deblockingFlag,
                                    core.rateControl.quantiser });
    if (const int32_t result = codeIntraMacroblocks(core, input))
        return result;
    alignWriting(core.bits);
    // The count is taken after alignment, so the padding bits are charged to the picture as well.
    finishRatePicture(core.rateControl, bitsWritten(core.bits));
    spreadRefreshCounters(core);
    return kSorensonOk;
}

int32_t codeInterPicture(SorensonVideoEncoder& encoder, const SorensonInputPlanes& input, int32_t targetBits, int32_t quality, float frameRate,
                         uint32_t* outScore)
{
    SorensonEncoderCore& core = *encoder.core;
    SorensonEncoderOptions& options = core.options;
    // With a period of 2 the types run disposable, disposable, inter, and then repeat: the counter
    // goes 0, 1, 2 and falls back to 0 at the inter picture. A period of 0 makes every picture of
    // this path inter.
    if (options.disposableCounter < options.disposablePeriod) {
        core.picture.pictureType = kPictureDisposable;
        ++options.disposableCounter;
    } else {
        core.picture.pictureType = kPictureInter;
        options.disposableCounter = 0;
    }
    if (!options.zeroMotionOnly)
        prepareReference(core);
    // The decisions come before the score, which reads maxZeroSad, and before the macroblocks are
    // coded.
    decideMacroblocks(core, input.planes[0]);
    if (outScore)
        *outScore = interSceneScore(core.maxZeroSad, frameRate);
    startRatePicture(core.rateControl, false, targetBits, quality, core.picture.mbCount, options.keyQuantFromInter);
    writePictureHeader(core.bits, { core.picture.temporalReference, core.picture.width, core.picture.height, core.picture.pictureType,
                                    core.picture.deblockingFlag, core.rateControl.quantiser });
    if (const int32_t result = codeInterMacroblocks(core, input))
        return result;
    alignWriting(core.bits);
    finishRatePicture(core.rateControl, bitsWritten(core.bits));
    // The refresh counters are spread again once more than three tenths of the macroblocks were
    // decided intra. Of 99 macroblocks, 30 are enough (300 > 297) and 29 are not (290).
    if (int64_t(core.intraDecided) * 10 > int64_t(core.picture.mbCount) * 3)
        spreadRefreshCounters(core);
    return kSorensonOk;
}

}

SorensonVideoEncoder* sorensonEncoderCreate(int32_t width, int32_t height)
{
    auto* encoder = static_cast<SorensonVideoEncoder*>(codecAlloc(sizeof(SorensonVideoEncoder)));
    if (!encoder)
        return nullptr;
    new (encoder) SorensonVideoEncoder;
    encoder->width = width;
    encoder->height = height;
    // Both tables come before createCore, which looks up a row in each.
    sorensonAcquireQuantTable();
    sorensonAcquireDequantTable();
    encoder->colorConverter = yuvConverterCreate(0, 0);
    fillRgbToYuvTables();
    if (!createCore(*encoder)) {
        // The pointers are cleared after freeing because the encoder is still returned, and
        // sorensonEncoderDestroy will walk the same array again.
        for (uint8_t*& plane : encoder->planes) {
            codecFree(plane);
            plane = nullptr;
        }
    }
    return encoder;
}

int32_t sorensonEncoderDestroy(SorensonVideoEncoder* encoder)
{
    if (!encoder)
        return kSorensonOk;
    if (encoder->colorConverter)
        yuvConverterDestroy(encoder->colorConverter);
    destroyEncoderCore(encoder->core);
    for (uint8_t* plane : encoder->planes)
        codecFree(plane);
    codecFree(encoder);
    // Gives back the two references taken at creation, after the core is gone. This also applies
    // to an encoder whose core could not be created.
    sorensonReleaseDequantTable();
    sorensonReleaseQuantTable();
    return kSorensonOk;
}

int32_t sorensonEncoderSetParams(SorensonVideoEncoder* encoder, const SorensonEncoderParams& params)
{
    if (params.size != int32_t(sizeof(SorensonEncoderParams)))
        return kSorensonBadOption;
    if (!encoder || !encoder->core)
        return kSorensonNoCore;
    SorensonEncoderCore& core = *encoder->core;
    core.picture.deblockingFlag = params.deblockingFlag;
    core.options.zeroMotionOnly = params.zeroMotionOnly;
    core.options.disposablePeriod = params.disposablePeriod;
    core.options.allowFrameSkip = params.allowFrameSkip;
    core.options.quality = params.quality;
    core.options.keyQuantFromInter = params.keyQuantFromInter;
    // With skipping allowed, the quality sets the largest quantiser, held within 1 to 31, and the
    // current quantiser is lowered at once if it lies above that ceiling.
    if (params.allowFrameSkip) {
        EncoderRateControl& rc = core.rateControl;
        rc.maxQuantiser = std::clamp(quantiserOfQuality(params.quality), 1, 31);
        rc.quantiser = std::min(rc.quantiser, rc.maxQuantiser);
    }
    return kSorensonOk;
}

int32_t sorensonEncoderGetParams(const SorensonVideoEncoder* encoder, SorensonEncoderParams& params)
{
    // The caller fills in size before the call; the record is otherwise output, and it is left
    // unwritten on an error.
    if (params.size != int32_t(sizeof(SorensonEncoderParams)))
        return kSorensonBadOption;
    if (!encoder || !encoder->core)
        return kSorensonNoCore;
    const SorensonEncoderCore& core = *encoder->core;
    params.disposablePeriod = core.options.disposablePeriod;
    params.allowFrameSkip = core.options.allowFrameSkip;
    params.quality = core.options.quality;
    params.zeroMotionOnly = core.options.zeroMotionOnly;
    params.deblockingFlag = core.picture.deblockingFlag;
    params.keyQuantFromInter = core.options.keyQuantFromInter;
    return kSorensonOk;
}

int32_t sorensonEncodeFrame(SorensonVideoEncoder* encoder, const PixelImage& image, int32_t keyFrame, int32_t targetBytes, int32_t quality,
                            float frameRate, uint8_t* output, uint32_t& inOutLength, uint32_t* outScore, int32_t& outPictureType)
{
    const uint32_t capacity = inOutLength;
    // Cleared before the first check, so every early return reports zero bytes.
    inOutLength = 0;
    if (!encoder || !encoder->core)
        return kSorensonNoCore;
    if (const int32_t result = checkPicture(*encoder, image))
        return result;
    SorensonEncoderCore& core = *encoder->core;
    const int32_t aw = core.picture.alignedWidth, ah = core.picture.alignedHeight;
    const bool converted = image.format == kPixelFormat32 ? rgb32ToYuv420(encoder->colorConverter, image, aw, ah, encoder->planes)
                                                          : rgb24ToYuv420(encoder->colorConverter, image, aw, ah, encoder->planes);
    if (!converted)
        return kSorensonSizeMismatch;
    const SorensonInputPlanes input { { encoder->planes[0], encoder->planes[1], encoder->planes[2] } };

    // A null output gets a capacity of zero, whatever length the caller passed.
    attachForWriting(core.bits, output, output ? capacity : 0);
    // Multiplying in 64 bits and then clamping keeps a large byte target from overflowing; a
    // negative target becomes 0, which means no rate control.
    const int32_t targetBits = int32_t(std::clamp<int64_t>(int64_t(targetBytes) * 8, 0, INT32_MAX / 4));
    EncoderRateControl& rc = core.rateControl;
    // Drops the picture when the balance is overdrawn by more than half a picture's budget. With
    // 1000 target bytes the budget is 8000 bits: a balance of -4001 skips and rises to 3999, while
    // -4000 still codes. A skip returns kSorensonOk with length 0, leaves outPictureType unwritten
    // and does not advance the temporal reference; it applies to key frames too.
    if (core.options.allowFrameSkip && targetBits != 0 && rc.balance < -(targetBits / 2)) {
        rc.balance += targetBits;
        return kSorensonOk;
    }

    // The reference is kept to eight bits, so 255 is followed by 0.
    core.picture.temporalReference = (core.picture.temporalReference + 1) & 0xFF;
    int32_t result = keyFrame ? codeIntraPicture(*encoder, input, targetBits, std::clamp(quality, 0, 100), frameRate, outScore)
                              : codeInterPicture(*encoder, input, targetBits, std::clamp(quality, 0, 100), frameRate, outScore);
    // The writer's status is collected even after a coding error, but the coding error is the one
    // reported.
    const int32_t status = takeStatus(core.bits);
    if (result == kSorensonOk)
        result = status;
    if (result != kSorensonOk)
        return result;
    outPictureType = core.picture.pictureType;
    ++core.framesCoded;
    // Swaps the two picture slots, except after a disposable picture, which later pictures must
    // not be predicted from.
    if (core.picture.pictureType != kPictureDisposable)
        core.current = 1 - core.current;
    // Rounds up to whole bytes: 17 bits would give 3.
    inOutLength = (bitsWritten(core.bits) + 7) / 8;
    return kSorensonOk;
}

}
