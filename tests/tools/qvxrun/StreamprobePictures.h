#pragma once
// The software decode of a clip's H.263-style packets: streamprobe's
// pictures (RGB, 3 bytes a pixel) of the tags' payloads, each without its
// codec byte, written and decoded in 'dir'.

#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/player/video/decoder/PamImages.h"
#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace coreplayer::test {

inline std::vector<std::vector<uint8_t>> streamprobePictures(const std::vector<media::stream::test::FileTag>& tags,
                                                             const std::filesystem::path& dir)
{
    std::vector<std::vector<uint8_t>> packets;
    for (const media::stream::test::FileTag& tag : tags)
        packets.emplace_back(tag.payload.begin() + 1, tag.payload.end());
    writePacketFile((dir / "clip.packets").string(), packets);
    const qx::test::CommandRun decoded = qx::test::runCommand("STREAMPROBE",
        "decode h263 " + (dir / "clip.packets").string() + " " + (dir / "clip.y4m").string() + " --rgb " + (dir / "clip.pam").string());
    EXPECT_EQ(decoded.status, 0) << decoded.out;
    return readPamImages((dir / "clip.pam").string());
}

} // namespace coreplayer::test
