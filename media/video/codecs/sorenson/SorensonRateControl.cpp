/*
 * Steers the quantiser by comparing bits spent with a budget, keeping everything in the caller's
 * EncoderRateControl. A picture runs from startRatePicture through its macroblocks, with
 * beforeRateMacroblock ahead of each and afterRateMacroblock behind it, to finishRatePicture.
 * afterRateRow sets a new target between rows, and the macroblocks that follow step toward it. The
 * end of a picture leaves the starting quantisers and the bit balance for the next.
 */
#include "media/video/codecs/sorenson/SorensonRateControl.h"

#include "media/video/codecs/sorenson/SorensonModes.h"

#include <algorithm>

namespace media::video {

namespace {

// average x (1 + 1.2 x over / budget), rounded and held to 1..31, in single
// precision.
int32_t correctedQuantiser(float average, float over, int32_t budget)
{
    // An average of 10 with 500 bits over a budget of 1000 gives 10 x 1.6 + 0.5 = 16.5, so 16. The
    // inner clamp keeps the float within what int32_t can hold before the conversion.
    const float q = average * (1.0f + 1.2f * over / float(budget)) + 0.5f;
    return std::clamp(int32_t(std::clamp(q, -1.0f, 64.0f)), 1, 31);
}

}

// Quality 100 gives 1, 50 gives 16 and 0 gives 31.
int32_t quantiserOfQuality(int32_t quality) { return (3050 - 30 * quality) / 100 + 1; }

void startRatePicture(EncoderRateControl& rc, bool intra, int32_t targetBits, int32_t quality, int32_t mbCount, int32_t keyMode)
{
    rc.targetBits = targetBits;
    rc.quality = quality;
    rc.mbCount = mbCount;
    rc.keyMode = keyMode;
    rc.isInter = intra ? 0 : 1;
    int32_t q;
    if (!rateControlOn(rc)) {
        q = quantiserOfQuality(quality);
    } else {
        // A first picture starts from 5 whatever its kind: an inter first
        // picture would otherwise start from a quantiser never set.
        if (rc.firstPicture) {
            rc.keyQuantiser = rc.interQuantiser = 5;
            rc.firstPicture = 0;
        }
        if (intra) {
            q = rc.keyMode ? rc.keyQuantiser : rc.interQuantiser;
            rc.budget = targetBits;
        } else {
            q = rc.interQuantiser;
            // Overspending lowers the budget to no less than half the target: with a target of
            // 1000, a balance of -300 gives 700 and -700 gives 500.
            rc.budget = rc.balance < -(targetBits / 2) ? targetBits / 2 : targetBits + rc.balance;
        }
    }
    q = std::clamp(q, 1, std::max(1, rc.maxQuantiser));
    rc.quantiser = q;
    // Equal to the quantiser, so no macroblock steps until afterRateRow moves the target.
    rc.targetQuantiser = q;
    rc.lastStep = 0;
    rc.mbsDone = 0;
    rc.quantiserSum = 0;
}

void beforeRateMacroblock(EncoderRateControl& rc, int32_t& mode)
{
    rc.lastStep = 0;
    if (!rateControlOn(rc) || mode == kInter4V || rc.quantiser == rc.targetQuantiser)
        return;
    // A gap of 5 closes over three macroblocks as 2, 2 and 1.
    const int32_t step = std::clamp(rc.targetQuantiser - rc.quantiser, -2, 2);
    rc.quantiser += step;
    rc.lastStep = step;
    if (mode == kInter)
        mode = kInterQ;
    else if (mode == kIntra)
        mode = kIntraQ;
}

void takeRateStepBack(EncoderRateControl& rc)
{
    // Must run before afterRateMacroblock, so that the sum counts the restored quantiser. The mode
    // is not changed back here.
    rc.quantiser -= rc.lastStep;
    rc.lastStep = 0;
}

void afterRateMacroblock(EncoderRateControl& rc)
{
    rc.mbsDone += 1;
    rc.quantiserSum += rc.quantiser;
}

void afterRateRow(EncoderRateControl& rc, uint32_t bitsWritten)
{
    if (!rateControlOn(rc))
        return;
    int32_t target = rc.quantiser;
    if (rc.isInter && rc.mbsDone > 0 && rc.budget > 0) {
        const float average = float(rc.quantiserSum) / float(rc.mbsDone);
        // The share of the budget due by now: 33 of 99 macroblocks with a budget of 9900 should
        // have cost 3300 bits.
        const float expected = float(rc.budget) * float(rc.mbsDone) / float(rc.mbCount);
        target = correctedQuantiser(average, float(bitsWritten) - expected, rc.budget);
    }
    rc.targetQuantiser = std::min(target, rc.maxQuantiser);
}

void finishRatePicture(EncoderRateControl& rc, uint32_t bitsWritten)
{
    if (!rateControlOn(rc)) {
        rc.keyQuantiser = rc.quantiser;
        return;
    }
    rc.balance += rc.targetBits - int32_t(bitsWritten);
    const float average = rc.mbCount > 0 ? float(rc.quantiserSum) / float(rc.mbCount) : float(rc.quantiser);
    rc.keyQuantiser = rc.interQuantiser = int32_t(average + 0.5f);
    // After an inter picture the key quantiser is half the average, rounded: 9 gives 5. After two
    // intra pictures in a row it is corrected by the last one's overspend instead.
    if (rc.isInter)
        rc.keyQuantiser = std::max(1, int32_t(float(rc.keyQuantiser) * 0.5f + 0.5f));
    else if (!rc.previousWasInter && rc.budget > 0)
        rc.keyQuantiser = correctedQuantiser(average, float(int64_t(bitsWritten) - int64_t(rc.budget)), rc.budget);
    rc.previousWasInter = rc.isInter;
}

}
