// A movie whose document class plays null on a NetStream and appends a KMX
// file of ffmpeg's H.263-style pictures (StreamPlayRoot), run by qvxrun's
// movie mode: every frame written shows, byte for byte, the picture
// streamprobe decodes from the packet due at that frame's time, one picture
// a frame from the first on; and the same file appended in pieces of 1, 7
// and 4096 bytes, drawn with 0, 1 and 7 render workers, gives the same
// status lines and the same frames. The same file played by its file: URL
// through the progressive source shows the same pictures with the status
// lines of a progressive play, Play.Start to Play.Stop. A file that also
// carries lame's MP3 tone is heard in qvxrun's WAV file sink as the sound
// decoders decode its packets, halved when the script sets the stream's
// soundTransform to a volume of 0.5, while its pictures show; one of PCM
// plays as it is.

#include "tests/media/stream/play/HeardSamples.h"
#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/media/sound/mixer/MixerTestSupport.h"
#include "tests/player/video/decoder/PamImages.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TestFolders.h"
#include "tests/tools/qvxrun/ClipBlockRun.h"
#include "tests/tools/qvxrun/PngRgb.h"

#include "media/sound/Mp3WholeDecode.h"
#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/QvxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;
using media::stream::test::FileTag;

constexpr int kWidth = 64, kHeight = 48;
constexpr int kPictures = 12;
constexpr int kFrames = kPictures + 4;

// A movie of 'frames' frames at 25 a second (40 ms, the pictures' spacing)
// on a stage the size of the pictures, whose StreamPlayBytes holds 'kmx'.
std::vector<uint8_t> streamPlayMovie(const std::vector<uint8_t>& kmx, int frames)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, kWidth * 20, 0, kHeight * 20}, 25 << 8);
    w.fileAttributes(0x08);
    w.defineBinaryData(1, kmx);
    w.doTvxReference(block);
    w.symbolClass({{1, "StreamPlayBytes"}, {0, "StreamPlayRoot"}});
    for (int i = 0; i < frames; ++i)
        w.showFrame();
    w.end();
    return w.finish();
}

struct Played {
    int status = -1;
    std::vector<std::string> lines;   // the "vm: " lines
    std::vector<std::vector<uint8_t>> frames;   // each frame's RGB (kWidth x kHeight at the top left)
    std::string text;
};

// 'audio': the WAV file the run's sound goes to (none: the null sink).
Played play(const std::vector<uint8_t>& movie, const fs::path& dir, int piece, int workers, int frames = kFrames,
            const std::string& hostVariables = std::string(), const std::string& audio = std::string())
{
    Played played;
    const MovieRunOutput output = runClipBlockMovieToPngs(movie, dir.string(), frames, [&](MovieRunOptions& options) {
        options.hostVariables = hostVariables.empty() ? "piece=" + std::to_string(piece) : hostVariables;
        options.renderWorkers = workers;
        options.audio = audio;
    });
    played.status = output.status;
    played.text = output.text;
    for (const std::string& line : output.lines())
        if (line.rfind("vm: ", 0) == 0)
            played.lines.push_back(line);
    for (int f = 0; f < frames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", f);
        const RgbPicture picture = readPngRgb((dir / name).string());
        std::vector<uint8_t> rgb;
        if (picture.width >= uint32_t(kWidth) && picture.height >= uint32_t(kHeight))
            for (int y = 0; y < kHeight; ++y)
                rgb.insert(rgb.end(), picture.at(0, uint32_t(y)), picture.at(0, uint32_t(y)) + kWidth * 3);
        played.frames.push_back(std::move(rgb));
    }
    fs::remove_all(dir);
    return played;
}

// streamprobe's pictures of the tags' packets (the tag's codec byte off).
std::vector<std::vector<uint8_t>> streamprobePictures(const std::vector<FileTag>& tags, const fs::path& dir)
{
    std::vector<std::vector<uint8_t>> packets;
    for (const FileTag& tag : tags)
        packets.emplace_back(tag.payload.begin() + 1, tag.payload.end());
    writePacketFile((dir / "clip.packets").string(), packets);
    const qx::test::CommandRun decoded = qx::test::runCommand("STREAMPROBE",
        "decode h263 " + (dir / "clip.packets").string() + " " + (dir / "clip.y4m").string() + " --rgb " + (dir / "clip.pam").string());
    EXPECT_EQ(decoded.status, 0) << decoded.out;
    return readPamImages((dir / "clip.pam").string());
}

// Which picture each frame shows: none before the first, then one more a
// frame, the last staying up once the pictures ran out. The frame of the
// first picture, or -1.
int firstPictureFrame(const Played& played, const std::vector<std::vector<uint8_t>>& pictures)
{
    int first = -1;
    for (size_t f = 0; f < played.frames.size(); ++f) {
        const auto shown = std::find(pictures.begin(), pictures.end(), played.frames[f]);
        if (shown == pictures.end()) {
            EXPECT_EQ(first, -1) << "frame " << f << " shows no picture after the stream started\n" << played.text;
            continue;
        }
        if (first < 0)
            first = int(f);
        EXPECT_EQ(shown - pictures.begin(), std::min(int(f) - first, int(pictures.size()) - 1)) << "frame " << f;
    }
    return first;
}

TEST(StreamPlayRun, AppendedPicturesShowAsStreamprobeDecodesThem)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-run");
    fs::create_directories(dir);
    const std::vector<FileTag> tags = media::stream::test::encodedVideoTags("stream-play-run", kPictures);
    ASSERT_EQ(tags.size(), size_t(kPictures));
    const std::vector<uint8_t> kmx = media::stream::test::writeKmxFile(tags, 1);

    const std::vector<std::vector<uint8_t>> pictures = streamprobePictures(tags, dir);
    ASSERT_EQ(pictures.size(), size_t(kPictures));
    for (int i = 1; i < kPictures; ++i)
        ASSERT_NE(pictures[size_t(i)], pictures[size_t(i - 1)]) << "the test pattern moves from picture to picture";

    const std::vector<uint8_t> movie = streamPlayMovie(kmx, kFrames);
    const Played whole = play(movie, dir / "whole", int(kmx.size()), 0);
    ASSERT_EQ(whole.status, 0) << whole.text;

    const int first = firstPictureFrame(whole, pictures);
    ASSERT_GE(first, 0) << whole.text;
    EXPECT_LE(first, 1) << "the first picture shows on the first frame the stream steps";
    // The buffer fills and is flushed by endSequence; the size is told once.
    const std::vector<std::string> statuses = {"vm: appended 1", "vm: status NetStream.Buffer.Full",
                                               "vm: status NetStream.Buffer.Flush", "vm: status NetStream.Video.DimensionChange"};
    EXPECT_EQ(whole.lines, statuses);

    // Pieces and workers change nothing but the count of appends.
    struct Run {
        int piece, workers;
    } runs[] = {{1, 1}, {7, 7}, {4096, 7}};
    for (const Run& r : runs) {
        SCOPED_TRACE("piece " + std::to_string(r.piece) + " workers " + std::to_string(r.workers));
        const Played again = play(movie, dir / ("piece-" + std::to_string(r.piece)), r.piece, r.workers);
        ASSERT_EQ(again.status, 0) << again.text;
        ASSERT_FALSE(again.lines.empty());
        EXPECT_EQ(again.lines.front(), "vm: appended " + std::to_string((kmx.size() + size_t(r.piece) - 1) / size_t(r.piece)));
        EXPECT_EQ(std::vector<std::string>(again.lines.begin() + 1, again.lines.end()),
                  std::vector<std::string>(whole.lines.begin() + 1, whole.lines.end()));
        EXPECT_TRUE(again.frames == whole.frames);
    }
    fs::remove_all(dir);
}

TEST(StreamPlayRun, FilePlayedByUrlShowsAsStreamprobeDecodesIt)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-url");
    fs::create_directories(dir);
    // 2.4 s of pictures: more than the least buffer time of a progressive
    // play (2 s), so the buffer fills before the input ends.
    constexpr int kUrlPictures = 60;
    const std::vector<FileTag> tags = media::stream::test::encodedVideoTags("stream-play-url", kUrlPictures);
    ASSERT_EQ(tags.size(), size_t(kUrlPictures));
    const std::vector<uint8_t> kmx = media::stream::test::writeKmxFile(tags, 1);
    const fs::path clip = fs::absolute(dir / "clip.kmx");
    {
        FILE* out = std::fopen(clip.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(kmx.data(), 1, kmx.size(), out), kmx.size());
        std::fclose(out);
    }
    const std::vector<std::vector<uint8_t>> pictures = streamprobePictures(tags, dir);
    ASSERT_EQ(pictures.size(), size_t(kUrlPictures));

    // The movie's own bytes are not appended: the pictures come from the file.
    constexpr int kUrlFrames = kUrlPictures + 8;
    const std::vector<uint8_t> movie = streamPlayMovie({}, kUrlFrames);
    const std::string url = "file://" + clip.string();
    const Played played = play(movie, dir / "url", 0, 0, kUrlFrames, "url=" + url);
    ASSERT_EQ(played.status, 0) << played.text;
    const int first = firstPictureFrame(played, pictures);
    ASSERT_GE(first, 0) << played.text;
    EXPECT_EQ(played.frames.back(), pictures.back()) << played.text;
    // The first picture's size is told while the buffer fills; the buffer
    // is flushed at the end of the input, and the play stops once the last
    // picture is out, without a second flush for content of version 13.
    const std::vector<std::string> statuses = {"vm: status NetStream.Play.Start", "vm: status NetStream.Video.DimensionChange",
                                               "vm: status NetStream.Buffer.Full", "vm: status NetStream.Buffer.Flush",
                                               "vm: status NetStream.Play.Stop"};
    EXPECT_EQ(played.lines, statuses) << played.text;

    // A file that is not there is not found, and nothing shows.
    const Played missing = play(movie, dir / "missing", 0, 0, 4, "url=file://" + (dir / "none.kmx").string());
    ASSERT_EQ(missing.status, 0) << missing.text;
    EXPECT_EQ(missing.lines, std::vector<std::string>({"vm: status NetStream.Play.StreamNotFound"})) << missing.text;
    EXPECT_EQ(firstPictureFrame(missing, pictures), -1);
    fs::remove_all(dir);
}

// A file of pictures and 'audio', played with 'variables': what the WAV
// sink heard past its first block (which the mix fades in) equals
// expect(decoded) up to decoded[end), after silence; and the pictures
// show on the audio's clock, each of them in order, none left out, the
// last staying up.
void expectHeard(const fs::path& dir, const std::string& name, const std::vector<FileTag>& audio, const std::vector<int16_t>& decoded,
                 size_t end, const std::string& variables, const media::stream::test::SampleExpectation& expect)
{
    SCOPED_TRACE(name);
    const std::vector<FileTag> video = media::stream::test::encodedVideoTags("stream-play-pictures", 25);
    const std::vector<uint8_t> kmx = media::stream::test::writeKmxFile(media::stream::test::interleave(audio, video), 1 | 4);
    const std::vector<std::vector<uint8_t>> pictures = streamprobePictures(video, dir);
    ASSERT_EQ(pictures.size(), video.size());
    constexpr int kSoundFrames = 45;
    const std::string wav = (dir / (name + ".wav")).string();
    const Played played = play(streamPlayMovie(kmx, kSoundFrames), dir / name, int(kmx.size()), 0, kSoundFrames,
                               "piece=" + std::to_string(kmx.size()) + (variables.empty() ? "" : "&" + variables), wav);
    ASSERT_EQ(played.status, 0) << played.text;
    const std::vector<int16_t> heard = media::test::wavSamples(wav);
    const size_t from = 2 * 2048;
    const long at = media::stream::test::alignment(heard, decoded, from, expect);
    ASSERT_GE(at, 0) << "the decoded audio is not in the " << heard.size() << " samples heard\n" << played.text;
    EXPECT_EQ(media::stream::test::differing(heard, decoded, size_t(at), from, end, expect), 0u);
    for (size_t i = 0; i < size_t(at); ++i)
        ASSERT_EQ(heard[i], 0) << "sample " << i << " before the stream's audio";
    std::vector<long> order;
    for (const std::vector<uint8_t>& frame : played.frames) {
        const auto shown = std::find(pictures.begin(), pictures.end(), frame);
        if (shown != pictures.end() && (order.empty() || order.back() != shown - pictures.begin()))
            order.push_back(shown - pictures.begin());
    }
    std::vector<long> every(pictures.size());
    for (size_t i = 0; i < every.size(); ++i)
        every[i] = long(i);
    EXPECT_EQ(order, every) << played.text;
    EXPECT_EQ(played.frames.back(), pictures.back());
}

TEST(StreamPlayRun, AppendedAudioIsHeardAsTheSoundDecodersDecodeIt)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-sound");
    fs::create_directories(dir);
    constexpr int kToneMs = 1000;
    const std::vector<FileTag> mp3Tags = media::stream::test::encodedAudioTags("stream-play-tone", kToneMs, 44100, 2);
    const media::stream::test::Bytes mp3 = media::stream::test::packetBytes(mp3Tags);
    const std::vector<int16_t> mp3Decoded = media::decodeWholeMp3(mp3.data(), mp3.size()).pcm;
    ASSERT_GT(mp3Decoded.size(), size_t(2 * 44100 * kToneMs / 1000 * 9 / 10));
    // To the end of the last MP3 frame, which the end of the sequence lets
    // out of the decoder.
    const size_t mp3End = mp3Decoded.size();
    const auto halved = [](int16_t s) { return int16_t(s / 2); };
    expectHeard(dir, "mp3", mp3Tags, mp3Decoded, mp3End, "", media::stream::test::sameSample);
    expectHeard(dir, "mp3-half", mp3Tags, mp3Decoded, mp3End, "volume=0.5", halved);

    // PCM (little-endian, 16-bit stereo) plays as it is, to its last sample.
    std::vector<int16_t> pcm;
    for (int i = 0; i < 44100 * kToneMs / 1000; ++i) {
        const int16_t left = int16_t(std::lround(12000.0 * std::sin(2 * M_PI * 330.0 * i / 44100.0)));
        pcm.push_back(left);
        pcm.push_back(int16_t(-left / 2));
    }
    expectHeard(dir, "pcm", media::stream::test::pcmAudioTags(pcm, 1024), pcm, pcm.size(), "", media::stream::test::sameSample);
    fs::remove_all(dir);
}

} // namespace
} // namespace coreplayer::test
