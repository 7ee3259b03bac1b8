#include "tests/player/loading/Mp3Fixtures.h"
#include "tests/support/TestFolders.h"
#include "tools/qvx/Mp3Frames.h"
#include "tools/qvx/QvxText.h"
#include "tools/qvx/qvxdump/MovieDump.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string soundLine(const std::string& dump)
{
    const size_t at = dump.find("DefineSound ");
    return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
}

std::string dumpOf(const std::string& text) { return qvxdump::dumpMovie(qvx::readMovieText(text).writer.finish()); }

const std::string kHeader = "movie version=13 frame=0,12800,0,22720 rate=30\n";

// An ID3v2 tag (ten bytes of header, four of body) in front of the frames.
std::vector<uint8_t> withId3(std::vector<uint8_t> frames)
{
    std::vector<uint8_t> out { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 4, 1, 2, 3, 4 };
    out.insert(out.end(), frames.begin(), frames.end());
    return out;
}

// The MP3 form counts the samples of whole frames, drops what is not a frame
// (a tag in front, a cut frame behind) and reads back through the dump.
TEST(SoundTag, Mp3FormCountsWholeFramesAndRoundTrips)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> mp3;
        const char* line;
    };
    std::vector<uint8_t> cut = qvx::silentMp3(3);
    cut.resize(cut.size() - 100);
    const Case cases[] = {
        { "three frames", qvx::silentMp3(3), "DefineSound length=633 id=7 format=2 rate=44100 bits=16 channels=1 samples=3456 seek=1105 bytes=624" },
        { "an ID3 tag first", withId3(qvx::silentMp3(2)), "DefineSound length=425 id=7 format=2 rate=44100 bits=16 channels=1 samples=2304 seek=1105 bytes=416" },
        { "a cut last frame", cut, "DefineSound length=425 id=7 format=2 rate=44100 bits=16 channels=1 samples=2304 seek=1105 bytes=416" },
    };
    for (const Case& c : cases) {
        const std::string text = kHeader + "DefineSound id=7 seek=1105 mp3=" + hex(c.mp3) + "\nShowFrame\nEnd\n";
        EXPECT_EQ(soundLine(dumpOf(text)), c.line) << c.what;
    }
}

// The samples per channel mpg123 decodes from the file (without an info frame
// it decodes every frame whole).
long decodedSamples(const std::vector<uint8_t>& mp3)
{
    const std::string stem = qx::test::temporaryPath("qx_soundtag");
    {
        std::ofstream out(stem + ".mp3", std::ios::binary);
        out.write(reinterpret_cast<const char*>(mp3.data()), std::streamsize(mp3.size()));
    }
    const std::string count = coreplayer::test::runCommand("mpg123 -q -w " + stem + ".wav " + stem + ".mp3 && soxi -s " + stem + ".wav");
    std::remove((stem + ".mp3").c_str());
    std::remove((stem + ".wav").c_str());
    return std::atol(count.c_str());
}

// Files from sox and lame: the rate and channels the tag states are python3-
// mutagen's, its sample count what mpg123 decodes from the same file.
TEST(SoundTag, Mp3FormAgreesWithAnOutsideReader)
{
    struct Case {
        int32_t rate;
        bool mono;
        const char* fields;
    };
    const Case cases[] = {
        { 44100, true, "rate=44100 bits=16 channels=1" },
        { 44100, false, "rate=44100 bits=16 channels=2" },
        { 22050, true, "rate=22050 bits=16 channels=1" },
    };
    for (const Case& c : cases) {
        const coreplayer::test::EncodedMp3 mp3 = coreplayer::test::encodeTone(c.rate, 64, 0.4, c.mono);
        const std::string text = kHeader + "DefineSound id=2 mp3=" + hex(mp3.bytes) + "\nShowFrame\nEnd\n";
        const std::string line = soundLine(dumpOf(text));
        const long samples = decodedSamples(mp3.bytes);
        ASSERT_GT(samples, 0);
        EXPECT_NE(line.find(std::string(" format=2 ") + c.fields + " samples=" + std::to_string(samples) + " seek=0 bytes="
                            + std::to_string(mp3.bytes.size())),
                  std::string::npos)
            << c.rate << (c.mono ? " mono: " : " stereo: ") << line << " / decoded samples " << samples << ", file bytes " << mp3.bytes.size();
    }
}

TEST(SoundTag, RawFormKeepsItsFields)
{
    const std::string text = kHeader + "DefineSound id=3 flags=0x3a samples=99 bytes=0102030405\nShowFrame\nEnd\n";
    EXPECT_EQ(soundLine(dumpOf(text)), "DefineSound length=12 id=3 format=3 rate=22050 bits=16 channels=1 samples=99 bytes=5");
}

// file= reads the sound's bytes from a file: an MP3 exactly as mp3= would
// take it, with format= the data as given; a missing file is reported.
TEST(SoundTag, FileFormReadsTheBytesFromAFile)
{
    const std::string path = qx::test::temporaryPath("qx_soundtag.mp3");
    const std::vector<uint8_t> mp3 = withId3(qvx::silentMp3(2));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(mp3.data()), std::streamsize(mp3.size()));
    const std::string fromFile = soundLine(dumpOf(kHeader + "DefineSound id=7 seek=1105 file=" + path + "\nShowFrame\nEnd\n"));
    EXPECT_EQ(fromFile, soundLine(dumpOf(kHeader + "DefineSound id=7 seek=1105 mp3=" + hex(mp3) + "\nShowFrame\nEnd\n")));
    EXPECT_EQ(fromFile, "DefineSound length=425 id=7 format=2 rate=44100 bits=16 channels=1 samples=2304 seek=1105 bytes=416");
    EXPECT_EQ(soundLine(dumpOf(kHeader + "DefineSound id=3 format=0x3a samples=99 file=\"" + path + "\"\nShowFrame\nEnd\n")),
        "DefineSound length=" + std::to_string(7 + mp3.size()) + " id=3 format=3 rate=22050 bits=16 channels=1 samples=99 bytes="
            + std::to_string(mp3.size()));
    std::remove(path.c_str());
    try {
        qvx::readMovieText(kHeader + "DefineSound id=1 file=" + path + "\n");
        ADD_FAILURE() << "a missing file was accepted";
    } catch (const qvx::QvxTextError& e) {
        EXPECT_EQ(std::string(e.what()), "line 2: 'file': cannot read " + path + ": No such file or directory");
    }
}

TEST(SoundTag, Mp3WithoutAFrameOrAtANamelessRateIsRefused)
{
    std::vector<uint8_t> cut = qvx::silentMp3(1);
    cut.resize(100);
    std::vector<uint8_t> at48k = qvx::silentMp3(1);
    at48k[2] = 0x54;   // rate index 1: 48000 Hz, frames of 192 bytes
    at48k.resize(192);
    struct Case {
        const char* what;
        std::vector<uint8_t> mp3;
        const char* message;
    };
    const Case cases[] = {
        { "no frame", { 1, 2, 3, 4, 5, 6 }, "line 2: no whole MP3 layer III frame at offset 0" },
        { "a frame cut short", cut, "line 2: no whole MP3 layer III frame at offset 0" },
        { "48 kHz", at48k, "line 2: an MP3 at 48000 Hz has no sound tag rate" },
    };
    for (const Case& c : cases) {
        try {
            qvx::readMovieText(kHeader + "DefineSound id=1 mp3=" + hex(c.mp3) + "\n");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const qvx::QvxTextError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
}

// A sound tag cut inside its fields, or announcing more bytes than the file
// holds, is reported by the reader and read no further.
TEST(SoundTag, CutOrOverlongTagsAreReportedNotRead)
{
    const std::string cutFields = kHeader + "Tag code=14 bytes=070002\nShowFrame\nEnd\n";
    EXPECT_EQ(soundLine(dumpOf(cutFields)), "DefineSound length=3 <short>");
    const std::string cutSeek = kHeader + "Tag code=14 bytes=07002e40000000ff\nShowFrame\nEnd\n";
    EXPECT_EQ(soundLine(dumpOf(cutSeek)), "DefineSound length=8 id=7 format=2 rate=44100 bits=16 channels=1 samples=64 <short>");

    qvx::TextMovie movie = qvx::readMovieText(kHeader + "ShowFrame\n");
    // A long tag header announcing 5000 bytes, followed by 20.
    movie.writer.rawBytes(std::vector<uint8_t> { 0xbf, 0x03, 0x88, 0x13, 0, 0 });
    movie.writer.rawBytes(std::vector<uint8_t>(20, 0));
    const std::string dump = qvxdump::dumpMovie(movie.writer.finish());
    EXPECT_EQ(dump.find("DefineSound"), std::string::npos) << dump;
    EXPECT_NE(dump.find("error: incomplete tag"), std::string::npos) << dump;
}

} // namespace
