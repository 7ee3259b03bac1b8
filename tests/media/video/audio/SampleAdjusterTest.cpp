/*
 * Checks two ways of shortening 16-bit audio in place: removing single frames, and resampling
 * whole blocks. Both take the samples, a frame count, an interval, the buffer's size in bytes and
 * a format word, and return the number of frames left. The resampler sends stereo through a mid
 * and a side converter, and it keeps frames that do not fill a block until takeRemainder collects
 * them.
 */
#include "media/video/audio/SampleDropper.h"
#include "media/video/audio/SampleResampler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using media::SampleDropper;
using media::SampleResampler;

// Format words: code << 4 | rate code << 2 | 16-bit | stereo.
constexpr uint32_t word(uint32_t code, uint32_t rateCode, bool stereo) { return code << 4 | rateCode << 2 | 2u | (stereo ? 1u : 0u); }

// An interval of 4 over 8 frames removes frames 0 and 4. In stereo a frame is a left and right
// pair, so an interval of 2 over 5 frames removes pairs 0, 2 and 4. An interval of 0 removes
// nothing.
TEST(SampleDropper, RemovesEveryIntervalthFrameFromFrameZero)
{
    std::vector<int16_t> mono = {0, 1, 2, 3, 4, 5, 6, 7};
    SampleDropper d;
    ASSERT_EQ(d.adjust(mono.data(), 8, 4, 16, word(0, 3, false)), 6);
    EXPECT_EQ(std::vector<int16_t>(mono.begin(), mono.begin() + 6), (std::vector<int16_t> {1, 2, 3, 5, 6, 7}));

    std::vector<int16_t> stereo = {0, -0, 1, -1, 2, -2, 3, -3, 4, -4};
    ASSERT_EQ(d.adjust(stereo.data(), 5, 2, 20, word(0, 3, true)), 2);
    EXPECT_EQ(std::vector<int16_t>(stereo.begin(), stereo.begin() + 4), (std::vector<int16_t> {1, -1, 3, -3}));

    std::vector<int16_t> same = {5, 6, 7};
    EXPECT_EQ(d.adjust(same.data(), 3, 0, 6, word(0, 3, false)), 3);
    EXPECT_EQ(same, (std::vector<int16_t> {5, 6, 7}));
    EXPECT_EQ(d.takeRemainder(same.data(), 3), 0);
}

// Codes 4 and 11 run at 16000 Hz and 5, 7 and 8 at 8000 Hz, whatever the rate code says. The other
// codes tested take their rate from the rate code.
TEST(SampleResampler, TheSpeechCodesSetTheRate)
{
    const struct {
        uint32_t code, rateCode;
        int32_t rate;
    } cases[] = {{11, 0, 16000}, {11, 3, 16000}, {4, 1, 16000}, {5, 2, 8000}, {7, 3, 8000}, {8, 0, 8000}, {6, 1, 11025},
        {2, 3, 44100}, {0, 0, 5512}, {3, 2, 22050}};
    for (const auto& c : cases) {
        SampleResampler r;
        std::vector<int16_t> s(100, 7);
        r.adjust(s.data(), 100, 16, 200, word(c.code, c.rateCode, false));
        ASSERT_NE(r.midConverter(), nullptr);
        EXPECT_EQ(r.midConverter()->sampleRate(), c.rate) << c.code << "/" << c.rateCode;
    }
}

// The ratio is interval / (interval - 1), which drops one frame in every interval: 16 gives 16/15.
// Interval 1 would divide by zero and gives 1.0 instead.
TEST(SampleResampler, TheRatioFollowsTheInterval)
{
    const struct {
        int32_t interval;
        double ratio;
    } cases[] = {{1, 1.0}, {2, 2.0}, {16, 16.0 / 15.0}, {128, 128.0 / 127.0}};
    SampleResampler r;
    for (const auto& c : cases) {
        std::vector<int16_t> s(20, 1);
        r.adjust(s.data(), 10, c.interval, 40, word(2, 3, true));
        EXPECT_DOUBLE_EQ(r.ratio(), c.ratio) << c.interval;
        EXPECT_DOUBLE_EQ(r.midConverter()->ratio(), c.ratio) << c.interval;
        EXPECT_DOUBLE_EQ(r.sideConverter()->ratio(), c.ratio) << c.interval;
    }
    // Interval 0 without converters leaves the frames alone.
    SampleResampler fresh;
    std::vector<int16_t> s = {1, 2, 3};
    EXPECT_EQ(fresh.adjust(s.data(), 3, 0, 6, word(2, 3, false)), 3);
    EXPECT_EQ(fresh.midConverter(), nullptr);
}

// Halving loses the odd unit: for 3 and 0, mid and side are both 1, which comes back as 2 and 0.
TEST(SampleResampler, StereoIsRebuiltFromMidAndSideWithinTheSymmetricRange)
{
    // Ratio 1 passes the mid and side blocks through: what comes back is
    // (L+R)/2 ± (L-R)/2, clamped to ±32767.
    const struct {
        int16_t left, right, outLeft, outRight;
    } cases[] = {{-32768, -32768, -32767, -32767}, {-32768, 32767, -32767, 32767}, {32767, 32767, 32767, 32767},
        {1000, -3000, 1000, -3000}, {3, 0, 2, 0}};
    for (const auto& c : cases) {
        SampleResampler r;
        std::vector<int16_t> s(2 * 1480);
        for (size_t i = 0; i < 1480; ++i) {
            s[2 * i] = c.left;
            s[2 * i + 1] = c.right;
        }
        ASSERT_EQ(r.adjust(s.data(), 1480, 1, int32_t(s.size() * 2), word(2, 3, true)), 1480);
        EXPECT_EQ(s[0], c.outLeft) << c.left << "," << c.right;
        EXPECT_EQ(s[1], c.outRight) << c.left << "," << c.right;
        EXPECT_EQ(s[2 * 1479], c.outLeft);
    }
}

TEST(SampleResampler, ShortensByBlocksAndHoldsTheRest)
{
    SampleResampler r;
    // 44100 Hz at 16/15: blocks of 1578 frames become 1480.
    std::vector<int16_t> s(4096);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(i % 97 * 100);
    // 1480 * 16 / 15 is cut to 1578 input frames a block. Two blocks use 3156 of the 3200 frames,
    // give 2960 and leave 44.
    EXPECT_EQ(r.adjust(s.data(), 3200, 16, 8192, word(2, 3, false)), 2960);
    // A null buffer asks for the count without taking anything. The call with room for 64 then
    // hands over the 44 frames and empties the store.
    EXPECT_EQ(r.takeRemainder(nullptr, 0), 3200 - 2 * 1578);
    std::vector<int16_t> rest(64);
    EXPECT_EQ(r.takeRemainder(rest.data(), 64), 44);
    // The held frames start at input frame 3156, right after the second block.
    EXPECT_EQ(rest[0], int16_t((2 * 1578) % 97 * 100));
    EXPECT_EQ(r.takeRemainder(nullptr, 0), 0);
    // Too little room: the frames pass unshortened and nothing is held.
    EXPECT_EQ(r.adjust(s.data(), 1600, 16, 100, word(2, 3, false)), 1600);
    EXPECT_EQ(r.takeRemainder(nullptr, 0), 0);
    // More than 4096 frames give none.
    std::vector<int16_t> big(4097);
    EXPECT_EQ(r.adjust(big.data(), 4097, 16, 8194, word(2, 3, false)), 0);
}

} // namespace
