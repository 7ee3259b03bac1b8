#pragma once
// The H.263-style encoder's rate control: the quantiser of each picture and
// its steps between macroblocks, from a bit budget per picture or, with no
// budget, from a quality of 0..100.

#include <cstdint>

namespace media::video {

struct EncoderRateControl {
    int32_t balance = 0;   // bits saved so far: target minus spent, over every picture
    int32_t isInter = 0;
    int32_t previousWasInter = 1;
    int32_t quantiser = 0;
    int32_t lastStep = 0;   // the quantiser step taken at the current macroblock
    int32_t firstPicture = 1;
    int32_t targetBits = 0;   // per picture; 0 turns the rate control off
    int32_t budget = 0;
    int32_t keyQuantiser = 0;
    int32_t interQuantiser = 0;
    int32_t targetQuantiser = 0;
    int32_t mbsDone = 0;
    int32_t mbCount = 0;
    int32_t quantiserSum = 0;
    int32_t quality = 0;
    int32_t maxQuantiser = 31;
    int32_t keyMode = 1;   // intra pictures start from the key quantiser
};

// The quantiser of a quality 0..100 when the rate control is off:
// (3050 - 30 quality) / 100 + 1.
int32_t quantiserOfQuality(int32_t quality);

inline bool rateControlOn(const EncoderRateControl& rc) { return rc.targetBits != 0; }

void startRatePicture(EncoderRateControl& rc, bool intra, int32_t targetBits, int32_t quality, int32_t mbCount, int32_t keyMode);

// Before a macroblock: may step the quantiser toward the target, by at most
// 2, and turn the mode into its +Q form (0 -> 1, 3 -> 4). INTER4V (2) keeps
// the quantiser.
void beforeRateMacroblock(EncoderRateControl& rc, int32_t& mode);
// A macroblock that was not coded takes its step back.
void takeRateStepBack(EncoderRateControl& rc);
void afterRateMacroblock(EncoderRateControl& rc);
void afterRateRow(EncoderRateControl& rc, uint32_t bitsWritten);
void finishRatePicture(EncoderRateControl& rc, uint32_t bitsWritten);

}
