// The sound decoders: which code gets which decoder, the decoder cache, and
// each decoder against an independent decoder of its data (libavcodec for
// ADPCM, libspeex called directly for Speex, the frame decoder for MP3).

#include "media/sound/Mp3WholeDecode.h"
#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/decoders/AdpcmSoundDecoder.h"
#include "media/sound/decoders/G711SoundDecoder.h"
#include "media/sound/decoders/Mp3SoundDecoder.h"
#include "media/sound/decoders/NellymoserSoundDecoder.h"
#include "media/sound/decoders/PcmSoundDecoder.h"
#include "media/sound/decoders/SampleDataDecoder.h"
#include "media/sound/decoders/SoundDecoderCache.h"
#include "media/sound/decoders/SpeexSoundDecoder.h"
#include "media/sound/g711/G711.h"
#include "media/sound/speech/SpeechCodec.h"
#include "tests/media/sound/GuardedBytes.h"
#include "tests/media/sound/MpegFixtures.h"
#include "tests/media/sound/decoders/AdpcmStreams.h"

#include <gtest/gtest.h>

#include <speex/speex.h>

#include <cmath>
#include <cstring>
#include <typeinfo>

namespace media {
namespace {

using test::Bytes;

// Channel c gets a sine of period * (1 + c) frames, so the two channels of a stereo tone differ
// and a swapped channel shows in a comparison. The sum stays within 9000 + 3000 = 12000, so the
// cast to 16 bits never wraps.
std::vector<int16_t> toneSamples(int32_t frames, int32_t channels, double period)
{
    std::vector<int16_t> out;
    for (int32_t i = 0; i < frames; ++i) {
        for (int32_t c = 0; c < channels; ++c)
            out.push_back(int16_t(std::lrint(9000 * std::sin(2 * M_PI * i / (period * (1 + c))) + 3000 * std::sin(i * 0.7))));
    }
    return out;
}

// The definition borrows 'data': it stores the pointer, not a copy, so the vector must outlive the
// definition and must not be resized while a decoder reads from it.
SoundDef definition(uint32_t format, const Bytes& data, int32_t sampleCount = 0)
{
    SoundDef def;
    def.format = format;
    def.data = data.data();
    def.dataLength = int32_t(data.size());
    def.sampleCount = sampleCount;
    return def;
}

// A null type stands for a code that has no decoder. Code 3 is among them: its low bits are not
// masked off first, or it would read as 0 and give a PCM decoder.
TEST(SoundDecoder, EachCodeGetsItsDecoder)
{
    struct Row {
        uint32_t code;
        const std::type_info* type;
    } rows[] = {
        {0, &typeid(PcmSoundDecoder)},   {48, &typeid(PcmSoundDecoder)},   {16, &typeid(AdpcmSoundDecoder)},
        {32, &typeid(Mp3SoundDecoder)},  {112, &typeid(G711SoundDecoder)}, {128, &typeid(G711SoundDecoder)},
        {64, &typeid(NellymoserSoundDecoder)}, {80, &typeid(NellymoserSoundDecoder)}, {96, &typeid(NellymoserSoundDecoder)},
        {176, &typeid(SpeexSoundDecoder)}, {256, &typeid(SampleDataDecoder)}, {144, nullptr}, {160, nullptr}, {192, nullptr}, {240, nullptr}, {3, nullptr},
    };
    for (const Row& row : rows) {
        std::unique_ptr<SoundDecoder> decoder = SoundDecoder::create(row.code);
        if (!row.type) {
            EXPECT_EQ(decoder, nullptr) << row.code;
            continue;
        }
        ASSERT_NE(decoder, nullptr) << row.code;
        EXPECT_EQ(typeid(*decoder), *row.type) << row.code;
    }
}

// Codes that share a decoder class share one cached object: 0 and 48 for PCM, 112 and 128 for
// G.711. The second argument of get() tells whether a decoder may be made: with false, get()
// answers null until one exists and afterwards returns it.
TEST(SoundDecoderCache, OneDecoderPerGroupMadeThroughTheFactory)
{
    int32_t made = 0;
    SoundDecoderCache cache([&](uint32_t code) -> std::unique_ptr<SoundDecoder> {
        ++made;
        return code == 48 ? std::make_unique<PcmSoundDecoder>() : nullptr;
    });
    EXPECT_EQ(cache.get(0, false), nullptr);
    SoundDecoder* pcm = cache.get(48, true);
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(cache.get(0, true), pcm);
    // The factory answers null: the plain decoder is made instead.
    SoundDecoder* g711 = cache.get(112, true);
    ASSERT_NE(g711, nullptr);
    EXPECT_EQ(cache.get(128, false), g711);
    // One call for 48 and one for 112. The first lookup of 0 with false made none, and neither did
    // the two lookups that found a cached decoder.
    EXPECT_EQ(made, 2);
    EXPECT_EQ(cache.get(144, true), nullptr);
    EXPECT_EQ(cache.get(256, true), nullptr);
}

TEST(PcmSoundDecoder, CopiesFramesAndSilencesWhatTheDataLacks)
{
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Each row skips 'skip' frames, then asks for 'ask'. A declared count limits the answer: 5
    // declared, 2 skipped and 8 asked give 3. Where the count exceeds the data, silence fills the
    // rest: in stereo the 10 bytes hold two and a half frames, so after skipping one, bytes 5 to
    // 10 come out and the missing half frame and the fourth frame are zeros. For 8-bit data
    // silence is 0x80, the middle of its unsigned range.
    struct Row {
        const char* what;
        uint32_t format;
        int32_t declared;
        int32_t skip, ask;
        int32_t answered;
        Bytes out;
    } rows[] = {
        {"16-bit mono, all", SoundFormat::make(SoundCodec::Pcm, 3, true, false), 5, 0, 8, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"after a skip", SoundFormat::make(SoundCodec::Pcm, 3, true, false), 5, 2, 8, 3, {5, 6, 7, 8, 9, 10}},
        {"a count past the data", SoundFormat::make(SoundCodec::Pcm, 3, true, true), 4, 1, 3, 3, {5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0}},
        {"8-bit past the data", SoundFormat::make(SoundCodec::PcmLittleEndian, 0, false, false), 12, 8, 4, 4, {9, 10, 0x80, 0x80}},
        {"no declared count", SoundFormat::make(SoundCodec::Pcm, 3, false, false), 0, 0, 3, 3, {1, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SoundDef def = definition(row.format, data, row.declared);
        PcmSoundDecoder decoder;
        decoder.start(&def, 1, 0);
        EXPECT_EQ(decoder.decode(nullptr, row.skip, 0), row.skip);
        // Both bytes of the filler are 0x55, so the byte after the expected output can be checked
        // at an odd offset too, as in the last row with its 3 bytes.
        std::vector<int16_t> out(64, 0x5555);
        EXPECT_EQ(decoder.decode(out.data(), row.ask, 0), row.answered);
        const auto* bytes = reinterpret_cast<const uint8_t*>(out.data());
        EXPECT_TRUE(std::equal(row.out.begin(), row.out.end(), bytes));
        EXPECT_EQ(bytes[row.out.size()], 0x55) << "wrote past the frames answered";
    }
}

// Decodes 'frames' frames of 'def' in calls of 'piece' frames.
std::vector<int16_t> decodeAll(SoundDecoder& decoder, SoundDef& def, int32_t frames, int32_t piece = 1000)
{
    // The number of frames a call answers is not looked at: each call writes at its own place,
    // 'at' frames from the start. Frames a decoder does not deliver stay zero and do not shift
    // those that follow.
    const int32_t channels = SoundFormat::channels(def.format);
    std::vector<int16_t> out(size_t(frames * channels));
    decoder.start(&def, 1, 0);
    for (int32_t at = 0; at < frames; at += piece)
        decoder.decode(out.data() + size_t(at * channels), std::min(piece, frames - at), 0);
    return out;
}

TEST(AdpcmSoundDecoder, DecodesSampleForSampleAsLibavcodec)
{
    struct Row {
        const char* what;
        int32_t rate, channels, codeSize;
        bool libavcodecEncodes;
    } rows[] = {
        {"4 bits mono (libavcodec)", 22050, 1, 4, true}, {"4 bits stereo (libavcodec)", 44100, 2, 4, true},
        {"2 bits mono", 11025, 1, 2, false},            {"3 bits stereo", 22050, 2, 3, false},
        {"5 bits mono", 44100, 1, 5, false},            {"5 bits stereo", 44100, 2, 5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int32_t frames = 3 * test::kAdpcmPacketFrames;
        const std::vector<int16_t> input = toneSamples(frames, row.channels, 37.5);
        const std::vector<test::Packet> packets = row.libavcodecEncodes ? test::avEncodeAdpcm(input, row.rate, row.channels)
                                                                        : test::encodeAdpcm(input, row.channels, row.codeSize);
        ASSERT_EQ(packets.size(), 3u);
        const std::vector<int16_t> reference = test::avDecodeAdpcm(packets, row.rate, row.channels);
        ASSERT_EQ(reference.size(), input.size());
        const Bytes data = test::joinPackets(packets, row.channels, row.codeSize);
        const int32_t rateIndex = row.rate == 11025 ? 1 : row.rate == 22050 ? 2 : 3;
        SoundDef def = definition(SoundFormat::make(SoundCodec::Adpcm, rateIndex, true, row.channels == 2), data, frames);
        AdpcmSoundDecoder decoder;
        // Calls of 999 frames do not divide a packet of 4096, so the fifth call, frames 3996 to
        // 4994, reads across the end of the first packet and the header of the second.
        const std::vector<int16_t> ours = decodeAll(decoder, def, frames, 999);
        EXPECT_TRUE(ours == reference);

        // Skipping lands where decoding does.
        decoder.start(&def, 1, 0);
        // 10000 frames are two packets (8192) and 1808 frames of the third, so the skip passes two
        // packet boundaries and stops inside a packet. ADPCM codes are differences from the sample
        // before: a skip that lost the predictor on the way would give a wrong tail.
        EXPECT_EQ(decoder.decode(nullptr, 10000, 0), 10000);
        std::vector<int16_t> tail(size_t(2000 * row.channels));
        decoder.decode(tail.data(), 2000, 0);
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), reference.begin() + 10000 * row.channels));
    }
}

TEST(AdpcmSoundDecoder, EightBitFormatsAndShortDataGiveNothing)
{
    const std::vector<int16_t> input = toneSamples(test::kAdpcmPacketFrames, 1, 20);
    const Bytes data = test::joinPackets(test::encodeAdpcm(input, 1, 4), 1, 4);
    int16_t out[64] = {};
    SoundDef eightBit = definition(SoundFormat::make(SoundCodec::Adpcm, 1, false, false), data, 4096);
    AdpcmSoundDecoder decoder;
    decoder.start(&eightBit, 1, 0);
    EXPECT_EQ(decoder.decode(out, 64, 0), 0);

    // A header cut by the end of the data, the data at the edge of a page:
    // nothing is read past it, in decoding or in skipping.
    for (size_t cut : {size_t(0), size_t(1), size_t(3)}) {
        const test::GuardedBytes guarded(Bytes(data.begin(), data.begin() + long(cut)));
        SoundDef def;
        def.format = SoundFormat::make(SoundCodec::Adpcm, 1, true, false);
        def.data = guarded.data();
        def.dataLength = int32_t(cut);
        decoder.start(&def, 1, 0);
        std::fill(std::begin(out), std::end(out), 7);
        decoder.decode(out, 64, 0);
        EXPECT_EQ(out[1], 7) << "decoded a frame from a cut header";
        decoder.start(&def, 1, 0);
        decoder.decode(nullptr, 10000, 0);
    }
}

TEST(Mp3SoundDecoder, AStreamAtHalfTheDeclaredRateRepeatsEachFrameTwice)
{
    const Bytes mp3 = test::lameEncode(22050, 1, "-m m -b 32");
    ASSERT_FALSE(mp3.empty());
    const Mp3WholeDecode direct = decodeWholeMp3(mp3.data(), mp3.size());
    ASSERT_GT(direct.pcm.size(), 5000u);
    const int32_t frames = int32_t(direct.pcm.size());

    // Declared at its own rate: the frame decoder's PCM as it is.
    SoundDef same = definition(SoundFormat::make(SoundCodec::Mp3, 2, true, false), mp3);
    Mp3SoundDecoder decoder;
    EXPECT_TRUE(decodeAll(decoder, same, frames) == direct.pcm);
    EXPECT_EQ(decoder.actualRate(), 22050);

    // Declared at 44.1 kHz: every frame twice, from the oldest of the 32
    // frames the ring keeps (31 frames before the newest).
    SoundDef twice = definition(SoundFormat::make(SoundCodec::Mp3, 3, true, false), mp3);
    // 777 is odd, so the first call ends after 388 pairs and one copy of the next frame: the
    // second copy has to carry over to the next call.
    const std::vector<int16_t> doubled = decodeAll(decoder, twice, 2 * frames, 777);
    // 31 with a ring of 32: stream frame 0 comes out at output frames 62 and 63, silence comes
    // before it, and the last 31 frames of the stream are not reached within 2 * frames.
    const int32_t lag = Mp3SoundDecoder::kRingFrames - 1;
    for (int32_t i = 0; i < frames; ++i) {
        const int16_t expected = i < lag ? 0 : direct.pcm[size_t(i - lag)];
        ASSERT_EQ(doubled[size_t(2 * i)], expected) << i;
        ASSERT_EQ(doubled[size_t(2 * i + 1)], expected) << i;
    }

    // The latency seek is skipped at the start; the sample count follows
    // the frames when asked for.
    SoundDef seek = same;
    seek.latencySeek = 1500;
    EXPECT_TRUE(decodeAll(decoder, seek, frames - 1500) == std::vector<int16_t>(direct.pcm.begin() + 1500, direct.pcm.end()));
    SoundDef counted = twice;
    // With 1 as the third argument, start() writes to the definition, so 'twice' is copied first.
    // The count is in frames at the declared rate, hence twice the stream's own.
    decoder.start(&counted, 1, 1);
    EXPECT_EQ(counted.sampleCount, 2 * frames);

    // Input is read in place while no frame is cut.
    decoder.start(&same, 1, 0);
    std::vector<int16_t> some(500);
    ASSERT_EQ(decoder.decode(some.data(), 500, 0), 500);
    EXPECT_TRUE(decoder.refersTo(mp3.data(), int32_t(mp3.size())));
    EXPECT_FALSE(decoder.refersTo(mp3.data() + 1, int32_t(mp3.size()) - 1));
    EXPECT_EQ(decoder.status(), 0);
}

TEST(SpeexSoundDecoder, BlocksDecodeAsLibspeexDoes)
{
    // Ten 320-sample frames of a tone from libspeex's wideband encoder.
    std::vector<int16_t> input = toneSamples(3200, 1, 45);
    // The ten frames go into one SpeexBits without a reset in between, so the block is one run of
    // bits in which a frame need not start on a byte boundary.
    void* encoder = speex_encoder_init(&speex_wb_mode);
    SpeexBits bits;
    speex_bits_init(&bits);
    for (int32_t f = 0; f < 10; ++f)
        speex_encode_int(encoder, input.data() + f * 320, &bits);
    Bytes block(size_t(speex_bits_nbytes(&bits)));
    block.resize(size_t(speex_bits_write(&bits, reinterpret_cast<char*>(block.data()), int(block.size()))));
    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);

    // The reference: a fresh libspeex decoder with enhancement.
    std::vector<int16_t> reference(3200);
    void* state = speex_decoder_init(&speex_wb_mode);
    // Enhancement changes the decoded samples, so the reference has to use the same setting as the
    // decoder for an exact match.
    int on = 1;
    speex_decoder_ctl(state, SPEEX_SET_ENH, &on);
    SpeexBits in;
    speex_bits_init(&in);
    speex_bits_read_from(&in, reinterpret_cast<const char*>(block.data()), int(block.size()));
    for (int32_t f = 0; f < 10; ++f)
        ASSERT_EQ(speex_decode_int(state, &in, reference.data() + f * 320), 0);
    speex_bits_destroy(&in);
    speex_decoder_destroy(state);

    SoundDef def = definition(SoundFormat::make(SoundCodec::Speex, 1, true, false), block);
    SpeexSoundDecoder decoder;
    decoder.start(&def, 1, 0);
    std::vector<int16_t> ours(4000, 1);
    int32_t got = 0;
    // Calls of 250 samples do not match frames of 320. Twenty calls are enough even if each one
    // stopped at the end of a frame, with 250 + 70 samples per frame. Room for 4000 samples lets a
    // decoder that gives more than 3200 be noticed.
    for (int32_t call = 0; call < 20 && got < 4000; ++call) {
        const int32_t n = decoder.decode(ours.data() + got, std::min(250, 4000 - got), 0);
        if (n == 0)
            break;
        got += n;
    }
    EXPECT_EQ(got, 3200);
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), ours.begin()));

    // A block under 20 bits gives nothing.
    const Bytes tiny = {0x5A, 0x0F};
    SoundDef small = definition(def.format, tiny);
    SpeexSoundDecoder fresh;
    fresh.start(&small, 1, 0);
    // Two bytes are 16 bits, too few for a frame. decode() reports that with 0, while
    // decodeOrConceal() still fills the 320 samples asked for.
    EXPECT_EQ(fresh.decode(ours.data(), 320, 0), 0);
    EXPECT_EQ(fresh.decodeOrConceal(ours.data(), 320), 320);
}

TEST(NellymoserSoundDecoder, WholePacketsOnlyAndSkipsLandOnDecodedSamples)
{
    // Three packets and 40 bytes of a fourth, from the speech encoder.
    std::vector<int16_t> input = toneSamples(4 * 256, 1, 23);
    SpeechCodecHandle* encoder = nullptr;
    ASSERT_EQ(SpeechCodec::createEncoder(&encoder), 0);
    Bytes data(4 * 64);
    for (int32_t p = 0; p < 4; ++p) {
        // A packet carries 256 samples in 64 bytes. 'data' stays at the start of the buffer and
        // writeByte selects the place, so packet 2 goes to bytes 128 to 191.
        SpeechPacket packet;
        packet.samples = input.data() + p * 256;
        packet.data = data.data();
        packet.dataLength = uint16_t(data.size());
        packet.writeByte = uint16_t(p * 64);
        ASSERT_EQ(SpeechCodec::encode(encoder, &packet), 0);
    }
    SpeechCodec::destroyEncoder(&encoder);
    data.resize(3 * 64 + 40);
    SoundDef def = definition(SoundFormat::make(SoundCodec::Nellymoser8k, 0, true, false), data);
    NellymoserSoundDecoder decoder;
    // Calls of 100 samples cut across packets: the third takes 56 samples from the first packet
    // and 44 from the second. Past sample 768 the vector keeps its zeros.
    const std::vector<int16_t> all = decodeAll(decoder, def, 1000, 100);
    decoder.start(&def, 1, 0);
    std::vector<int16_t> out(1000);
    EXPECT_EQ(decoder.decode(out.data(), 1000, 0), 768);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 768, all.begin()));
    // Skipping within the first packet decodes it: the rest matches.
    decoder.start(&def, 1, 0);
    // A skip of 100 has to leave the other 156 samples of the packet for the next call, which
    // takes them and 44 of the second packet.
    EXPECT_EQ(decoder.decode(nullptr, 100, 0), 100);
    EXPECT_EQ(decoder.decode(out.data(), 200, 0), 200);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 200, all.begin() + 100));
}

TEST(G711SoundDecoder, BlocksAreExpandedAndLateOnesConcealed)
{
    const std::vector<int16_t> input = toneSamples(160, 1, 40);
    Bytes alaw, ulaw;
    for (int16_t s : input) {
        alaw.push_back(g711LinearToAlaw(s));
        ulaw.push_back(g711LinearToUlaw(s));
    }
    for (bool isAlaw : {true, false}) {
        SCOPED_TRACE(isAlaw ? "A-law" : "mu-law");
        const Bytes& block = isAlaw ? alaw : ulaw;
        SoundDef def = definition(SoundFormat::make(isAlaw ? SoundCodec::G711ALaw : SoundCodec::G711MuLaw, 0, true, false), block);
        G711SoundDecoder decoder;
        std::vector<int16_t> out(400, 1);
        for (int32_t round = 0; round < 2; ++round) {
            // The same block is handed over twice. With 0 as the second argument the delayed
            // samples carry over: output 160 to 189 is the end of the first block, which the
            // second round lets out.
            decoder.start(&def, 0, 0);
            ASSERT_EQ(decoder.decode(out.data() + round * 160, 160, 0), 160);
        }
        // The output lags by the concealment's 30 samples.
        for (int32_t i = 0; i < 290; ++i) {
            // Adding 160 keeps the index from going negative. Output 30 gives (30 - 30 + 160) %
            // 160 = 0, the first code; output 170 gives 140, still from the first round; output
            // 190 gives 0 again, where the second round begins.
            const uint8_t code = block[size_t((i - 30 + 160) % 160)];
            const int16_t expected = i < 30 ? 0 : isAlaw ? g711AlawToLinear(code) : g711UlawToLinear(code);
            ASSERT_EQ(out[size_t(i)], expected) << i;
        }
        // No block: a concealed frame of the same size.
        EXPECT_EQ(decoder.decode(out.data(), 160, 0), 0);
        // Asked for 400, decodeOrConceal() gives one frame of the last block's size, 160, and the
        // caller has to go by the answer.
        EXPECT_EQ(decoder.decodeOrConceal(out.data(), 400), 160);
    }
    // A frame above 990 samples gives nothing.
    const Bytes big(1000, 0xD5);
    SoundDef def = definition(SoundFormat::make(SoundCodec::G711ALaw, 0, true, false), big);
    G711SoundDecoder decoder;
    decoder.start(&def, 1, 0);
    std::vector<int16_t> out(1000);
    EXPECT_EQ(decoder.decode(out.data(), 1000, 0), 0);
}

} // namespace
} // namespace media
