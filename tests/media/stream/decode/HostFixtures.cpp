/*
 * Builds the samples that tests feed to a decoder host and turns the host's decoder description
 * into text. Audio and video data go through tagSample, which lays a payload over a real tag,
 * while format changes and the audio gap are bare markers whose fields are filled in afterwards.
 * The samples are returned as raw pointers, with no holder to release them.
 */
#include "tests/media/stream/decode/HostFixtures.h"

#include "media/stream/tags/KmxTag.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace media::stream::test {

MediaSample* tagSample(uint8_t kind, uint32_t time, uint32_t sampleClass, const std::vector<uint8_t>& payload, uint32_t headerBytes)
{
    MediaSample* sample = sampleOverTag(kind, time, sampleClass, payload, headerBytes);
    // A fatal assertion cannot be used in a function that returns a value, so a failure is
    // recorded and the null still reaches the caller.
    EXPECT_NE(sample, nullptr);
    return sample;
}

MediaSample* videoFrame(uint32_t time, uint32_t sampleClass)
{
    const uint8_t frameType = sampleClass == MediaSample::kKeyframe ? 1 : 2;
    return tagSample(KmxTag::kVideo, time, sampleClass, { uint8_t(frameType << 4 | kCodecSorenson), 0, 0, 0 });
}

MediaSample* videoCodecChange(uint32_t time, int32_t codec)
{
    MediaSample* sample = MediaSample::marker(MediaSample::kVideoFormatChange, time);
    sample->videoCodecId = uint32_t(codec);
    return sample;
}

MediaSample* pcmSample(uint32_t time, uint32_t bytes, uint8_t value)
{
    // The extra byte is for the flags, so 'bytes' counts PCM alone: 1764 makes a payload of 1765
    // and lasts 10 ms.
    std::vector<uint8_t> payload(bytes + 1, value);
    payload[0] = 0x3E;   // 44 kHz, 16-bit, stereo little-endian PCM
    return tagSample(KmxTag::kAudio, time, MediaSample::kOtherClass, payload);
}

MediaSample* audioGap(uint32_t time)
{
    return MediaSample::marker(MediaSample::kEndOfAudio, time);
}

MediaSample* audioFormatChange(uint32_t time, int32_t format, uint32_t rate, uint8_t channels, uint8_t bytesPerSample)
{
    MediaSample* sample = MediaSample::marker(MediaSample::kAudioFormatChange, time);
    sample->audioFormat = uint32_t(format);
    sample->codec = rate;
    // Two values share this field, channels in the low byte and bytes per sample in the next: 2
    // and 2 give 0x0202.
    sample->channels = uint32_t(channels) | uint32_t(bytesPerSample) << 8;
    return sample;
}

std::string decoderText(VideoDecoderHost& host)
{
    std::string text;
    return host.describeDecoder(&text) ? text : std::string("none");
}

}
