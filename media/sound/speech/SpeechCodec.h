#pragma once
// The speech codec: each 64-byte packet carries 256 samples as two halves
// of 128, coded as 23 band energies shared by both halves and 2 × 124
// quantised transform coefficients (an MDCT with a sine window). Packets
// are read and written least significant bit first within each byte.
//
// Codecs are reached through handles (magic 0xFACE and a kind); every
// operation checks its handle and descriptor and answers an error code.

#include <cstdint>

namespace media {

struct SpeechCodecHandle;

// Where a packet is read from or written to, and its 256 samples.
struct SpeechPacket {
    int16_t* samples = nullptr;
    int32_t sampleCount = 0;
    uint8_t* data = nullptr;
    uint16_t dataLength = 0;
    uint16_t readByte = 0;
    uint8_t readBit = 0;
    uint16_t writeByte = 0;
    uint8_t writeBit = 0;
};

class SpeechCodec {
public:
    static constexpr int32_t kPacketSamples = 256;
    static constexpr int32_t kPacketBytes = 64;

    enum Error : int32_t {
        kOk = 0,
        kNoState = 6000,
        kBadHandle = 6100,
        kNotAnEncoder = 6110,
        kNotADecoder = 6115,
        kNoDescriptor = 6170,
        kNoData = 6130,
        kNoSamples = 6125,
        kReadPastData = 6145,
        kWritePastData = 6150,
        kBadReadBit = 6135,
        kBadWriteBit = 6140,
    };

    static int32_t createEncoder(SpeechCodecHandle** out);
    static int32_t createDecoder(SpeechCodecHandle** out);
    static int32_t destroyEncoder(SpeechCodecHandle** handle);
    static int32_t destroyDecoder(SpeechCodecHandle** handle);

    // 256 samples into one packet at the write position.
    static int32_t encode(SpeechCodecHandle* handle, SpeechPacket* packet);
    // One packet at the read position into 256 samples.
    static int32_t decode(SpeechCodecHandle* handle, SpeechPacket* packet);

    // The seed of the noise-sign generator of a decoder. Decoders start
    // from a fixed seed, so runs are deterministic unless a caller seeds.
    static void seedNoise(SpeechCodecHandle* handle, uint32_t seed);

    // The 23 band values (log2 energy × 1024) a packet at 'data' opens
    // with: the first band's initial value, then each band's step.
    static void readBandValues(const uint8_t* data, int32_t (&values)[23]);
};

} // namespace media
