// Sound loads: held bytes with MP3 frames become an event-sound movie when
// the load ends, or a streamed movie piece by piece; anything else is not
// recognised.

#include "media/sound/Mp3FrameHeader.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/loading/parser/StreamParser.h"
#include "player/loading/synthetic/SoundMovies.h"
#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tests/player/loading/Mp3Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace coreplayer::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Steps from header to header by each frame's own length and stops at the first spot that does not
// parse or has fewer than four bytes left. Only the header is read, so a last frame with its body
// cut short would still count.
int32_t framesIn(const Bytes& mp3)
{
    int32_t frames = 0;
    media::Mp3FrameInfo info;
    for (size_t at = 0; at + 4 <= mp3.size() && media::Mp3FrameHeader::parse(mp3.data() + at, info); at += size_t(info.frameBytes()))
        ++frames;
    return frames;
}

struct SoundLoad {
    explicit SoundLoad(uint32_t flags)
    {
        root.setVersion(10);
        f.host.setRootMovie(&root);
        movie.attachDisplayList(f.tree.list.get(), false);
        movie.setLoadFlags(flags);
        // Flags of 0 mean an ordinary load, where MP3 bytes must not be recognised. Only
        // kLoadMp3Stream asks for the streamed form.
        movie.setSoundLoad(flags != 0, flags == ScriptPlayer::kLoadMp3Stream);
    }
    // In pieces of 'piece' bytes, then the end of the load.
    void feed(const Bytes& bytes, size_t piece)
    {
        // The last piece is cut to what is left, so any piece size above zero works; zero would
        // never advance.
        for (size_t at = 0; at < bytes.size(); at += piece)
            movie.pushData(bytes.data() + at, int32_t(std::min(piece, bytes.size() - at)));
        movie.streamComplete(true, 10);
    }
    // Both movies are built on f.host, so the fixture must stay declared before them. They are
    // then also destroyed before it.
    RunnerFixture f;
    ScriptPlayer root {f.host};
    ScriptPlayer movie {f.host};
};

TEST(SoundLoad, KindsOfHeldBytes)
{
    const EncodedMp3 tone = encodeTone(44100, 128, 0.3);
    const Bytes oneFrame = mp3Frame32k(0);
    Bytes strayAfterFrame = oneFrame;
    // Two bytes are too few for a four-byte frame header, so the held data no longer consists of
    // whole frames and is refused, though the frame alone is accepted.
    strayAfterFrame.insert(strayAfterFrame.end(), {0x12, 0x34});
    // Valid MP3 data follows these four letters, so the row shows that frames count only from the
    // very first byte.
    Bytes riff = {'R', 'I', 'F', 'F'};
    riff.insert(riff.end(), tone.bytes.begin(), tone.bytes.end());
    struct Row {
        const char* what;
        uint32_t flags;
        const Bytes* bytes;
        ContentKind kind;
    } rows[] = {
        {"event sound", ScriptPlayer::kLoadMp3Sound, &tone.bytes, ContentKind::Mp3Sound},
        {"streamed sound", ScriptPlayer::kLoadMp3Stream, &tone.bytes, ContentKind::Mp3Stream},
        {"exactly one frame", ScriptPlayer::kLoadMp3Sound, &oneFrame, ContentKind::Mp3Sound},
        {"one frame and 2 stray bytes", ScriptPlayer::kLoadMp3Sound, &strayAfterFrame, ContentKind::Unknown},
        {"a wave file", ScriptPlayer::kLoadMp3Sound, &riff, ContentKind::Unknown},
        {"MP3 outside a sound load", 0, &tone.bytes, ContentKind::Unknown},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SoundLoad load(row.flags);
        load.feed(*row.bytes, 1000);
        EXPECT_EQ(load.movie.contentKind(), row.kind);
    }
}

TEST(SoundLoad, AnEventSoundDefinesTheWholeFileAsSoundOne)
{
    const EncodedMp3 tone = encodeTone(22050, 64, 0.5);
    SoundLoad load(ScriptPlayer::kLoadMp3Sound);
    load.feed(tone.bytes, 333);
    ASSERT_EQ(load.movie.contentKind(), ContentKind::Mp3Sound);
    ASSERT_TRUE(load.movie.headerParsed());
    EXPECT_EQ(load.movie.version(), 10);
    EXPECT_EQ(load.movie.header().frame.xmax, 20);
    EXPECT_TRUE(load.movie.sniffBuffer().empty());
    auto* sound = static_cast<MovieCharacter*>(load.movie.dictionary().find(1));
    ASSERT_NE(sound, nullptr) << "the sound is defined once all frames ran";
    EXPECT_EQ(sound->kind, kCharSound);
    EXPECT_EQ(sound->soundFlags, MovieCharacter::kSyntheticSound);
    // Format, sample count at 44.1 kHz, seek samples, then the file.
    ASSERT_EQ(sound->dataLength, int32_t(tone.bytes.size()) + 7);
    // Byte 0 is the format, bytes 1 to 4 the sample count with the lowest byte first, bytes 5 and
    // 6 the seek samples. That makes the 7 bytes ahead of the file.
    const uint8_t* d = sound->data;
    EXPECT_EQ(d[0], 0x2F);
    const uint32_t samples = d[1] | d[2] << 8 | d[3] << 16 | uint32_t(d[4]) << 24;
    // At 22050 Hz a frame holds 576 samples, and the count is kept at 44.1 kHz, hence the
    // doubling: 20 frames would give 23040.
    EXPECT_EQ(samples, uint32_t(framesIn(tone.bytes)) * 576 * 2);
    // Whole frames rarely match the tone's length, so one frame of slack is allowed, about 26 ms.
    EXPECT_NEAR(samples / 44100.0, tone.lengthSeconds, 576.0 / 22050);
    EXPECT_EQ(Bytes(d + 7, d + sound->dataLength), tone.bytes);
}

TEST(SoundLoad, AStreamedSoundWrapsEachPieceAsItArrives)
{
    const EncodedMp3 tone = encodeTone(32000, 128, 0.5);
    SoundLoad load(ScriptPlayer::kLoadMp3Stream);
    ASSERT_GT(tone.bytes.size(), 2000u);
    load.movie.pushData(tone.bytes.data(), 1000);
    ASSERT_NE(load.movie.mp3Stream(), nullptr);
    EXPECT_TRUE(load.movie.sniffBuffer().empty()) << "each piece is wrapped, not held";
    // At 128 kbit/s and 32 kHz a frame takes 144 * 128000 / 32000 = 576 bytes. The first 1000
    // bytes thus hold one frame and 424 bytes of the next.
    EXPECT_EQ(load.movie.mp3Stream()->framesWritten(), 1) << "the second 576-byte frame is not complete yet";
    load.movie.pushData(tone.bytes.data() + 1000, int32_t(tone.bytes.size()) - 1000);
    EXPECT_EQ(load.movie.mp3Stream()->framesWritten(), framesIn(tone.bytes));
    load.movie.streamComplete(true, 10);
    EXPECT_EQ(load.movie.mp3Stream()->startTimeMs(), -1);
    // The slack is one frame: 1152 samples at 32000 Hz last 0.036 seconds.
    EXPECT_NEAR(load.movie.mp3Stream()->totalDurationMs() / 1000, tone.lengthSeconds, 0.036);
}

TEST(SoundLoad, LaterPiecesAreSoundWhateverTheyStartWith)
{
    Bytes frames = mp3Frames32k(3);
    for (const char* start : {"<?", "XVQ", "cvq"}) {
        SCOPED_TRACE(start);
        // The second piece starts inside the second frame's body.
        Bytes bytes = frames;
        // Copies the letters without their NUL. They land in a frame's body and leave the headers
        // whole, so all three frames must still be counted.
        std::copy(start, start + std::strlen(start), bytes.begin() + 600);
        SoundLoad load(ScriptPlayer::kLoadMp3Stream);
        load.movie.pushData(bytes.data(), 600);
        load.movie.pushData(bytes.data() + 600, int32_t(bytes.size()) - 600);
        // What a piece begins with may decide the kind only at the start of the load; by now the
        // stream is under way.
        EXPECT_EQ(load.movie.contentKind(), ContentKind::Mp3Stream);
        ASSERT_NE(load.movie.mp3Stream(), nullptr);
        EXPECT_EQ(load.movie.mp3Stream()->framesWritten(), 3);
    }
}

// A streamed sound's movie has no length to allocate for: its buffer grows
// with the pieces (here past its first room of 128 kB), keeping every byte
// wrapped so far; its frames count as they arrive, and it is whole only
// once the load has ended.
TEST(SoundLoad, AStreamedSoundsMovieGrowsWithItsPieces)
{
    // Four seconds at 320 kbit/s come to about 160000 bytes, enough to outgrow the first buffer.
    const EncodedMp3 tone = encodeTone(44100, 320, 4.0);
    const int32_t frames = framesIn(tone.bytes);
    ASSERT_GT(tone.bytes.size(), 150000u);
    SoundLoad load(ScriptPlayer::kLoadMp3Stream);
    int32_t firstRoom = -1;
    for (size_t at = 0; at < tone.bytes.size(); at += 1000) {
        load.movie.pushData(tone.bytes.data() + at, int32_t(std::min<size_t>(1000, tone.bytes.size() - at)));
        // No movie before the first whole frame.
        if (load.movie.totalLength() < 0)
            continue;
        if (firstRoom < 0)
            firstRoom = load.movie.totalLength();
        // While pieces arrive, totalLength is the buffer's room and not the amount of data. The
        // two become equal only when the load ends.
        ASSERT_LE(load.movie.bytesAvailable(), load.movie.totalLength());
    }
    EXPECT_GT(firstRoom, 0);
    EXPECT_GT(load.movie.totalLength(), firstRoom) << "the buffer grew";
    EXPECT_TRUE(load.movie.headerParsed());
    EXPECT_FALSE(load.movie.fullyLoaded());
    EXPECT_EQ(load.movie.framesLoaded(), load.movie.mp3Stream()->framesWritten());
    load.movie.streamComplete(true, 10);
    EXPECT_TRUE(load.movie.fullyLoaded());
    EXPECT_EQ(load.movie.totalLength(), load.movie.bytesAvailable());
    EXPECT_EQ(load.movie.framesLoaded(), frames);
    // Each frame's block holds its MP3 frame (after the first frame's
    // silent block), in order, up to the End tag.
    StreamParser tags;
    tags.attachShared(load.movie.parser(), 0, load.movie.bytesAvailable());
    // Starts behind the movie's header, where the first tag begins.
    tags.setPosition(load.movie.header().firstTagPosition);
    Bytes blocks;
    int32_t blockCount = 0;
    int32_t code = 0;
    while ((code = tags.getTag(load.movie.bytesAvailable())) > 0) {
        // Counts every sound block but collects only from the second on, since the first holds the
        // silence.
        if (code == 19 && ++blockCount > 1) {
            // Four bytes stand in front of the MP3 frame in each block; left in, they would break
            // the comparison with the file.
            tags.setPosition(tags.position() + 4);
            blocks.insert(blocks.end(), load.movie.parser().data() + tags.position(), load.movie.parser().data() + tags.end());
        }
        // Moves to the tag's end whether or not its body was read, or the next getTag would take
        // body bytes for a tag.
        tags.setPosition(tags.end());
    }
    // The loop also stops on a negative code, so this tells a proper End tag from data that ran
    // out.
    EXPECT_EQ(code, 0) << "the movie ends with its End tag";
    EXPECT_EQ(blockCount, frames + 1);
    size_t frameBytes = 0;
    media::Mp3FrameInfo info;
    while (frameBytes + 4 <= tone.bytes.size() && media::Mp3FrameHeader::parse(tone.bytes.data() + frameBytes, info))
        frameBytes += size_t(info.frameBytes());
    // Compares only up to the last frame that parses, as trailing bytes of the file belong to no
    // block. A failure prints the two sizes and not the bytes.
    EXPECT_TRUE(blocks == Bytes(tone.bytes.begin(), tone.bytes.begin() + long(frameBytes))) << blocks.size() << " bytes of " << frameBytes;
}

} // namespace
} // namespace coreplayer::test
