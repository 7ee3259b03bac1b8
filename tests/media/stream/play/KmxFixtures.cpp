/*
 * Turns the output of ffmpeg, ffprobe and lame, or samples given by the caller, into lists of
 * timed tags, and lays such a list out as the bytes of a KMX file. The encoding functions write
 * temporary files, probe the packets out of them, put a flags byte before each packet and then
 * delete the files. Tag times are computed from a tag's position in its list, not read from the
 * probe. A tool that fails is recorded as a test failure and the function carries on.
 */
#include "tests/media/stream/play/KmxFixtures.h"

#include "tests/player/video/decoder/VideoTestStreams.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace media::stream::test {

namespace {

// Big-endian, and bits above the low 24 are dropped, so a tag's payload must stay below 16 MiB for
// its size field to hold.
void put24(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void put32(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    put24(out, value & 0xFFFFFF);
}

std::vector<coreplayer::test::Packet> probePackets(const std::string& path, const char* stream)
{
    const qx::test::ToolRun probe = qx::test::runTool(
        { "ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", "packet=flags,data", "-show_data", path });
    EXPECT_TRUE(probe.succeeded()) << probe.output;
    return coreplayer::test::readPackets(probe.output);
}

}

Bytes writeKmxFile(const std::vector<FileTag>& tags, uint8_t flags, uint32_t headerLength)
{
    Bytes out = { 'K', 'M', 'X', 1, flags };
    put32(out, headerLength);
    // Five bytes plus the 32-bit length already make nine, so a smaller headerLength changes the
    // field but never cuts the header.
    out.resize(headerLength > 9 ? headerLength : 9, 0);
    put32(out, 0);
    for (const FileTag& tag : tags) {
        out.push_back(tag.kind);
        put24(out, uint32_t(tag.payload.size()));
        put24(out, tag.time & 0xFFFFFF);
        // The time's top byte follows its low 24 bits: 0x01020304 is stored as 02 03 04 01.
        out.push_back(uint8_t(tag.time >> 24));
        put24(out, tag.streamId);
        out.insert(out.end(), tag.payload.begin(), tag.payload.end());
        // Counts the 11-byte tag header too: a 5-byte payload gives 16.
        put32(out, uint32_t(tag.payload.size() + 11));
    }
    return out;
}

std::vector<FileTag> encodedVideoTags(const std::string& name, int frames, const std::string& size, uint32_t start,
                                      const std::string& encoder)
{
    return encodedVideoTags(name, frames, size, start, encoder, nullptr);
}

std::vector<FileTag> encodedVideoTags(const std::string& name, int frames, const std::string& size, uint32_t start,
                                      const std::string& encoder, Bytes* decoded)
{
    const std::string clip = qx::test::temporaryPath(name + "." + encoder + ".mkv");
    const uint8_t codec = encoder == "flashsv" ? 3 : 2;
    const qx::test::ToolRun made = qx::test::runTool({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi",
        "-i", "testsrc=size=" + size + ":rate=25", "-frames:v", std::to_string(frames), "-c:v", encoder, "-g", "4", "-y", clip });
    EXPECT_TRUE(made.succeeded()) << made.output;
    if (decoded) {
        const std::string raw = qx::test::temporaryPath(name + ".yuv");
        // Passthrough neither repeats nor drops pictures, so picture n of the raw output belongs
        // to tag n. At 64x48 each takes 3072 + 768 + 768 = 4608 bytes.
        const qx::test::ToolRun decode = qx::test::runTool({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", clip,
            "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-y", raw });
        EXPECT_TRUE(decode.succeeded()) << decode.output;
        const std::string bytes = qx::test::readFile(raw);
        decoded->assign(bytes.begin(), bytes.end());
        std::remove(raw.c_str());
    }
    std::vector<FileTag> tags;
    for (const coreplayer::test::Packet& packet : probePackets(clip, "v")) {
        // The high four bits are 1 for a keyframe and 2 otherwise, so an H.263-style keyframe gets
        // 0x12. With start 320 the fourth tag is at 320 + 3 * 40 = 440.
        FileTag tag { 9, start + uint32_t(tags.size() * 40), 0, { uint8_t((packet.key ? 0x10 : 0x20) | codec) } };
        tag.payload.insert(tag.payload.end(), packet.bytes.begin(), packet.bytes.end());
        tags.push_back(std::move(tag));
    }
    std::remove(clip.c_str());
    return tags;
}

std::vector<FileTag> encodedAudioTags(const std::string& name, int ms, int rate, int channels)
{
    const std::string wav = qx::test::temporaryPath(name + ".wav");
    const std::string mp3 = qx::test::temporaryPath(name + ".mp3");
    const qx::test::ToolRun tone = qx::test::runTool({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi",
        "-i", "sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=" + std::to_string(ms / 1000.0),
        "-ac", std::to_string(channels), "-y", wav });
    EXPECT_TRUE(tone.succeeded()) << tone.output;
    // With -t lame leaves out its info frame, which carries no sound.
    const qx::test::ToolRun lame = qx::test::runTool({ "lame", "--quiet", "-t", "-b", rate >= 32000 ? "128" : "32", wav, mp3 });
    EXPECT_TRUE(lame.succeeded()) << lame.output;
    // 1152 samples a frame at the MPEG-1 rates, 576 below; the flags byte:
    // MP3, the rate code, 16-bit, mono or stereo.
    const uint32_t frameSamples = rate >= 32000 ? 1152 : 576;
    const uint8_t rateCode = rate >= 44100 ? 3 : rate >= 22050 ? 2 : rate >= 11025 ? 1 : 0;
    // 22050 Hz mono gives 0x2A, 44100 Hz stereo 0x2F.
    const uint8_t flags = uint8_t(0x20 | rateCode << 2 | 2 | (channels == 2 ? 1 : 0));
    std::vector<FileTag> tags;
    for (const coreplayer::test::Packet& packet : probePackets(mp3, "a")) {
        // Multiplying the whole count before dividing keeps rounding from adding up: at 44100 Hz
        // tag 10 is at 11520000 / 44100 = 261 ms, not 10 * 26. The product needs 64 bits in long
        // clips.
        FileTag tag { 8, uint32_t(uint64_t(tags.size()) * frameSamples * 1000 / uint32_t(rate)), 0, { flags } };
        tag.payload.insert(tag.payload.end(), packet.bytes.begin(), packet.bytes.end());
        tags.push_back(std::move(tag));
    }
    std::remove(wav.c_str());
    std::remove(mp3.c_str());
    return tags;
}

std::vector<FileTag> pcmAudioTags(const std::vector<int16_t>& samples, int framesPerTag)
{
    std::vector<FileTag> tags;
    // Counts samples, two to a frame. framesPerTag must be above zero or the loop below would not
    // advance.
    const size_t perTag = size_t(framesPerTag) * 2;
    for (size_t at = 0; at < samples.size(); at += perTag) {
        FileTag tag { 8, uint32_t(uint64_t(at / 2) * 1000 / 44100), 0, { 0x3F } };
        // The last tag is shorter when the samples run out.
        for (size_t i = at; i < std::min(samples.size(), at + perTag); ++i) {
            tag.payload.push_back(uint8_t(uint16_t(samples[i]) & 0xFF));
            tag.payload.push_back(uint8_t(uint16_t(samples[i]) >> 8));
        }
        tags.push_back(std::move(tag));
    }
    return tags;
}

Bytes packetBytes(const std::vector<FileTag>& tags)
{
    Bytes out;
    for (const FileTag& tag : tags)
        if (!tag.payload.empty())
            out.insert(out.end(), tag.payload.begin() + 1, tag.payload.end());
    return out;
}

std::vector<FileTag> interleave(const std::vector<FileTag>& audio, const std::vector<FileTag>& video)
{
    std::vector<FileTag> out;
    size_t a = 0, v = 0;
    while (a < audio.size() || v < video.size()) {
        // The first test also guards the read of video[v]; both lists must already be in time
        // order. Audio at 0, 26, 52 and video at 0, 40 come out as 0, 0, 26, 40, 52.
        if (v == video.size() || (a < audio.size() && audio[a].time <= video[v].time))
            out.push_back(audio[a++]);
        else
            out.push_back(video[v++]);
    }
    return out;
}

}
