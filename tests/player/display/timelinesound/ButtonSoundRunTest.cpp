// A button's transition sounds played by qvxrun's movie mode in process
// into the file sink on the manual clock: the pointer coming over the
// button plays the rollover entry's sound, a press the press entry's, each
// once and in that order, and a run without the pointer plays nothing.

#include "tests/support/TestFolders.h"
#include "tests/support/WavSamples.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"
#include "tools/qvx/QvxWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

constexpr uint16_t kDefineButtonSound = 17;
// Little-endian 16-bit mono PCM at 44100 Hz.
constexpr uint8_t kPcm44Mono = 0x3E;
constexpr uint32_t kSoundSamples = 4410;   // 100 ms
constexpr uint16_t kRolloverSound = 1, kPressSound = 2, kSquare = 3, kButton = 4;

struct Folder {
    Folder() : path(qx::test::temporaryPath("buttonsound")) { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string write(const std::string& name, const std::string& text) const
    {
        const std::string file = path + "/" + name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    std::string path;
};

// 100 ms of one constant level.
std::vector<uint8_t> level(int16_t value)
{
    std::vector<uint8_t> pcm;
    for (uint32_t i = 0; i < kSoundSamples; ++i) {
        pcm.push_back(uint8_t(value));
        pcm.push_back(uint8_t(uint16_t(value) >> 8));
    }
    return pcm;
}

// A 40 × 40-pixel button at the stage's corner: rolling over it plays a
// level of 1000, pressing it one of 2000 (the sound record's entries:
// over-up to idle, idle to over-up, over-up to over-down, over-down to over-up).
std::string buttonMovie()
{
    qvx::QvxWriter w(10, { 0, 4000, 0, 4000 }, 10 << 8);
    w.defineSound(kRolloverSound, kPcm44Mono, kSoundSamples, level(1000));
    w.defineSound(kPressSound, kPcm44Mono, kSoundSamples, level(2000));
    qvx::Shape square;
    square.bounds = { 0, 800, 0, 800 };
    square.fills.push_back({ 255, 0, 0, 255 });
    square.fill1(1).moveTo(0, 0).lineBy(800, 0).lineBy(0, 800).lineBy(-800, 0).lineBy(0, -800);
    w.defineShape(1, kSquare, square);
    qvx::ButtonRecord record;
    record.states = 0xf;
    record.character = kSquare;
    w.defineButton2(kButton, false, { record });
    std::vector<uint8_t> sounds { uint8_t(kButton), 0 };
    for (const uint16_t id : { uint16_t(0), kRolloverSound, kPressSound, uint16_t(0) }) {
        sounds.push_back(uint8_t(id));
        sounds.push_back(uint8_t(id >> 8));
        if (id)
            sounds.push_back(0);   // sound-info flags: none
    }
    w.raw(kDefineButtonSound, sounds);
    qvx::Placement place;
    place.character = kButton;
    w.placeObject(place);
    for (int i = 0; i < 12; ++i)
        w.showFrame();
    w.end();
    const std::vector<uint8_t> bytes = w.movieBytes();
    return std::string(bytes.begin(), bytes.end());
}

// The runs of equal samples other than silence, as "level×count".
std::string levels(const std::vector<int16_t>& samples)
{
    std::string out;
    for (size_t i = 0; i < samples.size();) {
        size_t j = i;
        while (j < samples.size() && samples[j] == samples[i])
            ++j;
        if (samples[i])
            out += std::to_string(samples[i]) + "x" + std::to_string(j - i) + " ";
        i = j;
    }
    return out;
}

std::string playWithInput(const Folder& folder, const std::string& input)
{
    MovieRunOptions options;
    options.path = folder.write("movie.qvx", buttonMovie());
    options.frames = 12;
    if (!input.empty())
        options.inputPath = folder.write("input.txt", input);
    // The file sink keeps a path's file open for the process: one a run.
    static int runs = 0;
    options.audio = folder.path + "/sink-" + std::to_string(++runs) + ".wav";
    const MovieRunOutput run = runMovieCapturing(options);
    EXPECT_EQ(run.status, 0) << run.text;
    return levels(qx::test::wavLeftChannel(options.audio));
}

TEST(ButtonSoundRun, RolloverAndPressPlayTheirEntriesSoundsOnceInOrder)
{
    Folder folder;
    // Over the button at 250 ms, pressed at 650 ms, released at 900 ms.
    EXPECT_EQ(playWithInput(folder, "250 mouse 1 20 20\n650 mouse 3 20 20\n900 mouse 4 20 20\n"), "1000x4410 2000x4410 ");
    // The pointer never over it: no sound.
    EXPECT_EQ(playWithInput(folder, "250 mouse 1 300 300\n650 mouse 3 300 300\n"), "");
    EXPECT_EQ(playWithInput(folder, ""), "");
}

} // namespace
} // namespace coreplayer::test
