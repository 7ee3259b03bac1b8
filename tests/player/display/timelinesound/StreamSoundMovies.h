#pragma once
// The stream-sound movies of the timeline sound tests and what they read
// back: a ramp of PCM samples, one block a frame, each sample telling its
// place; event sounds of one level in chosen frames; a test's own folder.

#include "tests/support/TestFolders.h"
#include "tools/qvx/QvxWriter.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {

inline constexpr uint16_t kSoundStreamBlock = 19;
// Little-endian 16-bit mono PCM at 44100 Hz.
inline constexpr uint8_t kPcm44Mono = 0x3E;
// MP3, 44100 Hz, 16-bit, mono.
inline constexpr uint8_t kMp3Mono44 = 0x2E;
inline constexpr uint16_t kSamplesPerFrame = 3675;   // 44100 Hz at 12 frames a second

struct Folder {
    Folder() : path(qx::test::temporaryPath("streamsound")) { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string file = path + "/" + name;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file;
    }
    std::string path;
};

inline size_t firstSound(const std::vector<int16_t>& s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == 0)
        ++i;
    return i;
}

// Sample n of the ramp the PCM blocks hold: 1 to 30000, again and again.
inline int16_t ramp(size_t n) { return int16_t(n % 30000 + 1); }

// Where in the sink the ramp's first sample is. The mixer fades a stream
// in over its first buffer, so the ramp is read past that, where each
// sample tells its place (the first 30000 are all different).
inline constexpr size_t kPastFadeIn = 12000;
inline std::optional<size_t> rampStart(const std::vector<int16_t>& left)
{
    const size_t probe = firstSound(left) + kPastFadeIn;
    if (probe >= left.size() || left[probe] < 1 || size_t(left[probe]) > probe + 1)
        return std::nullopt;
    return probe - size_t(left[probe] - 1);
}

// 'frames' frames at 'rate' (8.8); frames from 'firstBlock' on hold one
// PCM block each of the ramp's next 3675 samples, after what 'before'
// writes into the frame.
inline std::vector<uint8_t> pcmMovie(int frames, uint16_t rate, int firstBlock = 0,
    const std::function<void(qvx::QvxWriter&, int)>& before = {})
{
    qvx::QvxWriter w(10, { 0, 2000, 0, 2000 }, rate);
    w.soundStreamHead(kPcm44Mono, kPcm44Mono, kSamplesPerFrame, 0);
    size_t next = 0;
    for (int frame = 0; frame < frames; ++frame) {
        if (before)
            before(w, frame);
        if (frame >= firstBlock) {
            std::vector<uint8_t> block;
            for (int i = 0; i < kSamplesPerFrame; ++i) {
                const int16_t s = ramp(next++);
                block.push_back(uint8_t(s));
                block.push_back(uint8_t(uint16_t(s) >> 8));
            }
            w.raw(kSoundStreamBlock, block, true);
        }
        w.showFrame();
    }
    w.end();
    return w.movieBytes();
}

// An event sound of 'samples' samples at 'level' (16-bit mono PCM at
// 44100 Hz), defined in a frame and started in others.
struct EventSound {
    uint16_t id = 7;
    int16_t level = 1000;
    uint32_t samples = 2000;
    int defineAt = 0;
    std::vector<int> startAt;
};

// The ramp movie of 'frames' frames at 12 a second with 'sounds' in it.
inline std::vector<uint8_t> eventSoundMovie(int frames, const std::vector<EventSound>& sounds)
{
    return pcmMovie(frames, 12 << 8, 0, [&](qvx::QvxWriter& w, int frame) {
        for (const EventSound& sound : sounds) {
            if (frame == sound.defineAt) {
                std::vector<uint8_t> pcm;
                for (uint32_t i = 0; i < sound.samples; ++i) {
                    pcm.push_back(uint8_t(sound.level));
                    pcm.push_back(uint8_t(uint16_t(sound.level) >> 8));
                }
                w.defineSound(sound.id, kPcm44Mono, sound.samples, pcm);
            }
            // StartSound: the id and a sound-info record of no options.
            for (int at : sound.startAt)
                if (frame == at)
                    w.raw(15, std::vector<uint8_t> { uint8_t(sound.id), uint8_t(sound.id >> 8), 0 });
        }
    });
}

} // namespace coreplayer::test
