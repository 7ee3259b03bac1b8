/*
 * Runs ffprobe on a media file, turns its text output back into bytes and millisecond times, and
 * builds a KMX file in memory from the result. The packet reader handles one stream per call, so
 * the KMX builder calls it once for video and once for audio. Each list of tags starts with the
 * decoder configuration, and the two lists are interleaved before writing. Failures are recorded
 * as gtest expectations and do not stop the work, so a caller can still receive empty or partial
 * data.
 */
#include "tests/tools/qvxrun/ProbedPackets.h"

#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>

namespace coreplayer::test {

namespace fs = std::filesystem;
using media::stream::test::FileTag;

namespace {

// The bytes of ffprobe's hex dump lines ("00000010: 0164 000a ...  text").
void appendDumpLine(const std::string& line, std::vector<uint8_t>& out)
{
    // Bytes start after the eight-digit offset, colon and space; stopping at column 50 keeps
    // hex-looking characters of the text column out. In "0164 000a" the pairs at 10 and 12 give
    // 0x01 and 0x64, and the space at 14 advances by one.
    for (size_t at = 10; at + 1 < std::min<size_t>(line.size(), 50); ++at) {
        if (!std::isxdigit(static_cast<unsigned char>(line[at])) || !std::isxdigit(static_cast<unsigned char>(line[at + 1])))
            continue;
        out.push_back(uint8_t(std::stoi(line.substr(at, 2), nullptr, 16)));
        ++at;
    }
}

} // namespace

ProbedPackets probePackets(const fs::path& file, char stream)
{
    ProbedPackets probed;
    const std::string common = "ffprobe -v error -ignore_editlist 1 -select_streams " + std::string(1, stream) + " -show_data ";
    // Asked for separately from the packets because both dumps have the same line format.
    const qx::test::ToolRun configuration = qx::test::runShell(common + "-show_entries stream=extradata '" + file.string() + "'");
    const qx::test::ToolRun packets = qx::test::runShell(common + "-show_entries packet=pts_time,dts_time,flags,data '" + file.string() + "'");
    EXPECT_TRUE(configuration.succeeded() && packets.succeeded()) << configuration.output << packets.output;
    std::istringstream configurationLines(configuration.output), packetLines(packets.output);
    std::string line;
    while (std::getline(configurationLines, line))
        if (line.size() > 10 && line[8] == ':')
            appendDumpLine(line, probed.configuration);
    // Rounds, so "0.083333" becomes 83.
    const auto ms = [](const std::string& seconds) { return int64_t(std::llround(std::stod(seconds) * 1000)); };
    while (std::getline(packetLines, line)) {
        // Opens a new packet that the following lines fill; whatever precedes the first one is
        // skipped.
        if (line == "[PACKET]")
            probed.packets.emplace_back();
        else if (probed.packets.empty())
            continue;
        else if (line.rfind("pts_time=", 0) == 0)
            probed.packets.back().pts = ms(line.substr(9));
        else if (line.rfind("dts_time=", 0) == 0)
            probed.packets.back().dts = ms(line.substr(9));
        else if (line.rfind("flags=", 0) == 0)
            probed.packets.back().key = line.size() > 6 && line[6] == 'K';
        else if (line.size() > 10 && line[8] == ':')
            appendDumpLine(line, probed.packets.back().data);
    }
    return probed;
}

std::vector<uint8_t> kmxOfPackets(const fs::path& mp4, uint32_t videoDelay, size_t* split)
{
    const ProbedPackets video = probePackets(mp4, 'v'), audio = probePackets(mp4, 'a');
    EXPECT_FALSE(video.packets.empty() || audio.packets.empty() || video.configuration.empty() || audio.configuration.empty());
    constexpr uint8_t kAacFlags = 0xAF;   // format 10, 44 kHz, 16-bit, stereo
    std::vector<FileTag> pictures, sounds;
    FileTag avcConfiguration {9, videoDelay, 0, {0x17, 0, 0, 0, 0}};
    avcConfiguration.payload.insert(avcConfiguration.payload.end(), video.configuration.begin(), video.configuration.end());
    pictures.push_back(avcConfiguration);
    for (const ProbedPackets::Packet& packet : video.packets) {
        // Stored as 24 bits, high byte first: 300 ms becomes 0, 1, 44. The video delay moves only
        // the tag's time, so this difference stays as it was.
        const int64_t offset = packet.pts - packet.dts;
        // The sum is unsigned, so a negative dts works while the delay covers it: -67 with a delay
        // of 100 gives 33.
        FileTag tag {9, uint32_t(packet.dts) + videoDelay, 0,
                     {uint8_t(packet.key ? 0x17 : 0x27), 1, uint8_t(offset >> 16), uint8_t(offset >> 8), uint8_t(offset)}};
        tag.payload.insert(tag.payload.end(), packet.data.begin(), packet.data.end());
        pictures.push_back(std::move(tag));
    }
    FileTag aacConfiguration {8, 0, 0, {kAacFlags, 0}};
    aacConfiguration.payload.insert(aacConfiguration.payload.end(), audio.configuration.begin(), audio.configuration.end());
    sounds.push_back(aacConfiguration);
    for (const ProbedPackets::Packet& packet : audio.packets) {
        FileTag tag {8, uint32_t(packet.pts), 0, {kAacFlags, 1}};
        tag.payload.insert(tag.payload.end(), packet.data.begin(), packet.data.end());
        sounds.push_back(std::move(tag));
    }
    const std::vector<FileTag> tags = media::stream::test::interleave(sounds, pictures);
    if (split) {
        // The file's header and first tag size, then 11 header bytes and
        // the size word around each tag's payload.
        *split = 9 + 4;
        // With only a 2-byte AAC configuration ahead of the video, its payload is 4 bytes and the
        // offset is 13 + 11 + 4 + 4 = 32. The loop finds a video tag even without pictures, as the
        // AVC configuration is always added.
        for (size_t i = 0; i < tags.size() && tags[i].kind != 9; ++i)
            *split += 11 + tags[i].payload.size() + 4;
    }
    return media::stream::test::writeKmxFile(tags, 1 | 4);
}

} // namespace coreplayer::test
