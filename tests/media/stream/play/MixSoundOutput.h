#pragma once
// A player's side of a stream's sound for the tests: a sound mix over the
// file sink on a manual clock, and what the sink wrote.

#include "media/stream/play/StreamSoundChannel.h"
#include "tests/media/sound/mixer/MixerTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace media::stream::test {

class MixOutput final : public StreamSoundOutput {
public:
    explicit MixOutput(const std::string& wav) : path(wav), run({platform::AudioBackEndKind::WavFile, wav}) { }
    ~MixOutput() { std::remove(path.c_str()); }
    SoundMix* soundMix() override { return run.output; }
    SoundChannelHost* soundHost() override { return &host; }
    std::vector<int16_t> heard() const { return media::test::wavSamples(path); }
    size_t heardFrames() const
    {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(path, error);
        return error || bytes < 44 ? 0 : size_t(bytes - 44) / 4;
    }

    std::string path;
    // Outlives the output, whose shutdown still tells it of its channels.
    media::test::TestHost host;
    media::test::OutputRun run;
};

}
