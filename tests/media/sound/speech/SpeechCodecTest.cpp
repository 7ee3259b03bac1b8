// The speech codec: its handle and packet checks, the band energies of a
// packet, and both directions against libavcodec's independent codec (its
// codec interface only) on a tone burst and on speech from espeak-ng.

#include "media/sound/speech/SpeechCodec.h"
#include "tests/media/sound/MpegFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace media {
namespace {

using test::Bytes;
// Samples in one packet, against 64 coded bytes. The helpers below turn one count into the other
// and work on whole packets only.
constexpr int32_t kPacket = SpeechCodec::kPacketSamples;

// Owns a libavcodec context with one reusable frame and packet, and frees all three when it goes
// out of scope. It holds raw pointers, so a copy would free them twice. A null context means the
// codec could not be opened; both helpers then return an empty result.
struct Av {
    AVCodecContext* context = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();

    explicit Av(const AVCodec* codec, bool encoder)
    {
        context = avcodec_alloc_context3(codec);
        // Mono float at 8000 Hz, set before avcodec_open2 because the codec reads these fields
        // while it opens.
        context->sample_rate = 8000;
        context->sample_fmt = AV_SAMPLE_FMT_FLT;
        av_channel_layout_default(&context->ch_layout, 1);
        // avcodec_free_context also sets the pointer to null, which is what the callers test. A
        // codec that libavcodec was built without arrives here as a null codec and fails in the
        // same way.
        if (avcodec_open2(context, codec, nullptr) < 0)
            avcodec_free_context(&context);
    }
    ~Av()
    {
        // These functions accept a pointer to null, so the destructor also works after a failed
        // open.
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

// Gives the reference encoder's packets for the whole packets of the input; samples left over at
// the end are dropped. The encoder isn't drained with a null frame, so the result holds what it
// emits while frames go in, and the test requires that length to equal ours.
Bytes avEncode(const std::vector<int16_t>& samples)
{
    Av av(avcodec_find_encoder(AV_CODEC_ID_NELLYMOSER), true);
    Bytes out;
    if (!av.context)
        return out;
    for (size_t at = 0; at + kPacket <= samples.size(); at += kPacket) {
        // av_frame_get_buffer sizes the allocation from the sample count, format and layout, so
        // they come first. They are set again on each pass because av_frame_unref resets them.
        av.frame->nb_samples = kPacket;
        av.frame->format = AV_SAMPLE_FMT_FLT;
        av.frame->sample_rate = 8000;
        av_channel_layout_copy(&av.frame->ch_layout, &av.context->ch_layout);
        av_frame_get_buffer(av.frame, 0);
        auto* f = reinterpret_cast<float*>(av.frame->data[0]);
        // Scales 16-bit samples to the float range the codec takes: -32768 becomes -1.0 and 16384
        // becomes 0.5.
        for (int32_t i = 0; i < kPacket; ++i)
            f[i] = samples[at + size_t(i)] / 32768.0f;
        avcodec_send_frame(av.context, av.frame);
        // The encoder keeps a reference of its own to what it was sent, so the frame can be
        // released and reused at once.
        av_frame_unref(av.frame);
        // Takes out whatever is ready before the next frame goes in, since a codec with unread
        // output may refuse more input.
        while (avcodec_receive_packet(av.context, av.packet) == 0) {
            out.insert(out.end(), av.packet->data, av.packet->data + av.packet->size);
            av_packet_unref(av.packet);
        }
    }
    return out;
}

std::vector<int16_t> avDecode(const Bytes& packets)
{
    Av av(avcodec_find_decoder(AV_CODEC_ID_NELLYMOSER), false);
    std::vector<int16_t> out;
    if (!av.context)
        return out;
    for (size_t at = 0; at + 64 <= packets.size(); at += 64) {
        // av_new_packet adds the zeroed padding that libavcodec decoders may read past the end of
        // the data, so the bytes are copied here instead of pointing into the vector.
        av_new_packet(av.packet, 64);
        std::memcpy(av.packet->data, packets.data() + at, 64);
        avcodec_send_packet(av.context, av.packet);
        av_packet_unref(av.packet);
        while (avcodec_receive_frame(av.context, av.frame) == 0) {
            const auto* f = reinterpret_cast<const float*>(av.frame->data[0]);
            // The clamp comes before the conversion because 1.0 scales to 32768, which doesn't fit
            // in int16_t; it becomes 32767.
            for (int32_t i = 0; i < av.frame->nb_samples; ++i)
                out.push_back(int16_t(std::clamp(f[i] * 32768.0f, -32768.0f, 32767.0f)));
            av_frame_unref(av.frame);
        }
    }
    return out;
}

// Encodes into one buffer, each call writing at its own byte offset, so the write position is
// tested along with the coding.
Bytes encode(const std::vector<int16_t>& samples)
{
    SpeechCodecHandle* encoder = nullptr;
    EXPECT_EQ(SpeechCodec::createEncoder(&encoder), 0);
    Bytes out(samples.size() / kPacket * 64);
    // The packet takes a pointer to non-const samples, so the codec gets a copy and the caller's
    // input stays as it was.
    std::vector<int16_t> copy = samples;
    for (size_t p = 0; p < samples.size() / kPacket; ++p) {
        SpeechPacket packet;
        packet.samples = copy.data() + p * kPacket;
        packet.data = out.data();
        // Lengths and offsets are 16 bits wide, which limits this helper to 1023 packets, about 32
        // seconds at 8000 Hz. Packet 1024 would have to end at byte 65536, past the largest length
        // of 65535.
        packet.dataLength = uint16_t(std::min<size_t>(out.size(), 65535));
        packet.writeByte = uint16_t(p * 64);
        EXPECT_EQ(SpeechCodec::encode(encoder, &packet), 0);
        EXPECT_EQ(packet.writeByte, (p + 1) * 64);
    }
    SpeechCodec::destroyEncoder(&encoder);
    return out;
}

// Unlike encode(), hands over each packet as a 64-byte buffer of its own. The one decoder is kept
// throughout, because the codec carries state from packet to packet.
std::vector<int16_t> decode(const Bytes& packets)
{
    SpeechCodecHandle* decoder = nullptr;
    EXPECT_EQ(SpeechCodec::createDecoder(&decoder), 0);
    std::vector<int16_t> out(packets.size() / 64 * kPacket);
    Bytes copy = packets;
    for (size_t p = 0; p < packets.size() / 64; ++p) {
        SpeechPacket packet;
        packet.samples = out.data() + p * kPacket;
        packet.data = copy.data() + p * 64;
        packet.dataLength = 64;
        EXPECT_EQ(SpeechCodec::decode(decoder, &packet), 0);
        EXPECT_EQ(packet.sampleCount, kPacket);
    }
    SpeechCodec::destroyDecoder(&decoder);
    return out;
}

// Mean over 256-sample frames with signal of the frame's SNR (clipped to
// -10..40 dB), comparing 'decoded' with 'input' delayed by the codec's 128
// samples.
double segmentalSnr(const std::vector<int16_t>& input, const std::vector<int16_t>& decoded)
{
    double total = 0;
    int32_t frames = 0;
    // Starting at the second frame keeps i - 128 from going below zero: the first sample compared
    // is decoded[256] against input[128]. It also leaves out the decoder's start.
    for (size_t f = kPacket; f + kPacket <= std::min(input.size(), decoded.size()); f += kPacket) {
        double signal = 0, noise = 0;
        for (size_t i = f; i < f + kPacket; ++i) {
            const double a = input[i - 128];
            signal += a * a;
            noise += (a - decoded[i]) * (a - decoded[i]);
        }
        // Skips frames whose RMS level is below 100, a sum of squares under 2,560,000 for 256
        // samples. In near silence the ratio would say little about the codec.
        if (signal < kPacket * 100.0 * 100.0)
            continue;
        // The lower bound of 1 on the noise avoids dividing by zero; a perfect frame then counts
        // as 40 dB, so it can't hide poor ones.
        total += std::clamp(10 * std::log10(signal / std::max(noise, 1.0)), -10.0, 40.0);
        ++frames;
    }
    // No scored frame can go below -10, so -100 fails every floor when the input is silent or too
    // short.
    return frames ? total / frames : -100;
}

// A tone that starts in the middle of a packet, so the two halves of that
// packet differ, and varies in level.
std::vector<int16_t> toneBurst(int32_t packets)
{
    std::vector<int16_t> out(size_t(packets * kPacket));
    // Sample 384 is 256 + 128, the middle of the second packet; what comes before stays zero. The
    // peaks add up to at most 10000 + 2500 = 12500, well inside 16 bits.
    for (size_t i = 384; i < out.size(); ++i)
        out[i] = int16_t((6000 + 4000 * std::sin(i * 0.002)) * std::sin(i * 0.21) + 2500 * std::sin(i * 0.9));
    return out;
}

// Makes the speech with command line tools and returns whole packets of 8000 Hz mono samples. If
// the tools leave no usable file the result is empty, which the calling test reports through its
// length check.
std::vector<int16_t> speech()
{
    const std::string raw = test::scratchPath("speech.wav");
    const std::string wav = test::scratchPath("speech8k.wav");
    coreplayer::test::runCommand("espeak-ng -w " + raw + " 'The quick brown fox jumps over the lazy dog near the river bank.' 2>&1");
    coreplayer::test::runCommand("sox " + raw + " -r 8000 -c 1 -b 16 " + wav + " 2>&1");
    const Bytes file = test::readBytes(wav);
    std::remove(raw.c_str());
    std::remove(wav.c_str());
    // Takes the header to be the plain 44 bytes and the rest to be 16-bit samples; the test on the
    // size keeps the subtraction from wrapping around.
    std::vector<int16_t> out(file.size() > 44 ? (file.size() - 44) / 2 : 0);
    if (!out.empty())
        std::memcpy(out.data(), file.data() + 44, out.size() * 2);
    // Cut to whole packets, so the decoded length can be required to equal the input's.
    out.resize(out.size() / kPacket * kPacket);
    return out;
}

TEST(SpeechCodec, HandlesAndPacketsAreCheckedInOrder)
{
    SpeechCodecHandle* encoder = nullptr;
    SpeechCodecHandle* decoder = nullptr;
    ASSERT_EQ(SpeechCodec::createEncoder(&encoder), 0);
    ASSERT_EQ(SpeechCodec::createDecoder(&decoder), 0);
    int16_t samples[kPacket] = {};
    uint8_t data[200] = {};
    // Each variant starts from valid pointers and differs in its positions and length, so a row
    // fails for the one reason it names.
    auto packet = [&](uint16_t length, uint16_t readByte, uint8_t readBit, uint16_t writeByte, uint8_t writeBit) {
        SpeechPacket p;
        p.samples = samples;
        p.data = data;
        p.dataLength = length;
        p.readByte = readByte;
        p.readBit = readBit;
        p.writeByte = writeByte;
        p.writeBit = writeBit;
        return p;
    };
    SpeechPacket ok = packet(64, 0, 0, 0, 0);
    SpeechPacket noData = ok;
    noData.data = nullptr;
    SpeechPacket noSamples = ok;
    noSamples.samples = nullptr;
    SpeechPacket bitEight = packet(200, 0, 8, 0, 0);
    SpeechPacket writeBitEight = packet(200, 0, 0, 0, 8);
    // 100 - 37 leaves 63 bytes, one too few.
    SpeechPacket shortRead = packet(100, 37, 0, 0, 0);
    // 100 - 36 leaves exactly 64 bytes, but starting at bit 1 the packet reaches into a 65th.
    SpeechPacket shortReadBit = packet(100, 36, 1, 0, 0);
    SpeechPacket shortWrite = packet(100, 0, 0, 37, 0);
    // 100 - 35 leaves 65 bytes, just enough for 64 bytes that start at bit 3.
    SpeechPacket exactWriteBit = packet(100, 0, 0, 35, 3);
    struct Row {
        const char* what;
        bool encoding;
        SpeechCodecHandle* handle;
        SpeechPacket* packet;
        int32_t error;
    } rows[] = {
        {"a null handle", false, nullptr, &ok, 6100},
        {"an encoder handle decoding", false, encoder, &ok, 6115},
        {"a decoder handle encoding", true, decoder, &ok, 6110},
        {"no descriptor", false, decoder, nullptr, 6170},
        {"no data", false, decoder, &noData, 6130},
        {"no samples", true, encoder, &noSamples, 6125},
        {"read bit 8 before any data is read", false, decoder, &bitEight, 6135},
        {"write bit 8", true, encoder, &writeBitEight, 6140},
        {"fewer than 64 bytes to read", false, decoder, &shortRead, 6145},
        {"64 bytes but a bit position", false, decoder, &shortReadBit, 6145},
        {"fewer than 64 bytes to write", true, encoder, &shortWrite, 6150},
        {"65 bytes from a bit position", true, encoder, &exactWriteBit, 0},
        {"a whole packet", false, decoder, &ok, 0},
    };
    // The rows share one packet, ok: it is refused three times before the last row decodes it.
    // That row only succeeds if the refused calls left its read position at 0, since its length is
    // exactly 64.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.encoding ? SpeechCodec::encode(row.handle, row.packet) : SpeechCodec::decode(row.handle, row.packet), row.error);
    }
    // A handle of the wrong kind is refused and left alive, which the matching destroy calls below
    // depend on. Those must also set the caller's pointer to null.
    EXPECT_EQ(SpeechCodec::destroyDecoder(&encoder), 6110);
    EXPECT_EQ(SpeechCodec::destroyEncoder(&decoder), 6110);
    EXPECT_EQ(SpeechCodec::destroyEncoder(nullptr), 6170);
    EXPECT_EQ(SpeechCodec::destroyEncoder(&encoder), 0);
    EXPECT_EQ(encoder, nullptr);
    EXPECT_EQ(SpeechCodec::destroyDecoder(&decoder), 0);
    EXPECT_EQ(decoder, nullptr);
}

// With all bits zero the first value is 3134 and each further band goes down by 11725: 3134,
// -8591, -20316 and so on. The last ones are far outside 16 bits, hence int32_t.
TEST(SpeechCodec, AZeroPacketGivesTheFirstEnergyAndTheLowestSteps)
{
    const uint8_t zeros[64] = {};
    int32_t values[23];
    SpeechCodec::readBandValues(zeros, values);
    for (int32_t b = 0; b < 23; ++b)
        EXPECT_EQ(values[b], 3134 - 11725 * b) << b;
    // It decodes to near silence.
    const std::vector<int16_t> out = decode(Bytes(64 * 3, 0));
    for (int16_t s : out)
        EXPECT_LE(std::abs(s), 8);
}

TEST(SpeechCodec, BothDirectionsAgreeWithLibavcodec)
{
    const std::vector<int16_t> burst = toneBurst(40);
    const std::vector<int16_t> voice = speech();
    // Asks for more than one second of speech, so that missing tools stop the test here instead of
    // showing up as a poor SNR.
    ASSERT_GT(voice.size(), 8000u) << "espeak-ng and sox made no speech";
    struct Row {
        const char* what;
        const std::vector<int16_t>* input;
        // Segmental SNR floors (dB) of the coded signal; both directions
        // measured 21.6 dB on the burst and 15.5 dB on the speech.
        double floor;
    } rows[] = {{"a tone burst", &burst, 18}, {"espeak-ng speech", &voice, 12}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<int16_t>& input = *row.input;
        // Our encoder into its decoder, and its encoder into ours.
        const Bytes ours = encode(input);
        const std::vector<int16_t> byThem = avDecode(ours);
        // An ASSERT, because segmentalSnr would quietly compare only the shorter length and the
        // loop below indexes both decoded signals together.
        ASSERT_EQ(byThem.size(), input.size());
        EXPECT_GE(segmentalSnr(input, byThem), row.floor);
        const Bytes theirs = avEncode(input);
        ASSERT_EQ(theirs.size(), ours.size());
        const std::vector<int16_t> byUs = decode(theirs);
        EXPECT_GE(segmentalSnr(input, byUs), row.floor);
        // Both decoders of one stream differ only in the signs of the
        // noise-filled coefficients.
        const std::vector<int16_t> ourDecode = decode(ours);
        // Summed over the whole signal with no shift, because both decoders delay the stream
        // equally. 20 dB means that the energy of the difference is at most a hundredth of the
        // signal's.
        double signal = 0, difference = 0;
        for (size_t i = 0; i < ourDecode.size(); ++i) {
            signal += double(byThem[i]) * byThem[i];
            difference += double(byThem[i] - ourDecode[i]) * (byThem[i] - ourDecode[i]);
        }
        EXPECT_GE(10 * std::log10(signal / std::max(difference, 1.0)), 20.0);
    }
}

} // namespace
} // namespace media
