// The progressive KMX reader over files written from the layout: tags read
// one per pass into the index, seeks through the index and by scanning
// (per content version), the sequence headers re-sent after a seek, and
// the end of sequence an AVC stream gets.

#include "media/stream/progressive/KmxProgressiveReader.h"
#include "media/stream/progressive/MemoryDataSource.h"
#include "tests/media/stream/play/KmxFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace media::stream {
namespace {

using test::Bytes;
using test::FileTag;

constexpr int64_t kFirstTag = 13;   // the 9-byte header and the first previous-tag size

FileTag video(uint32_t time, bool key, uint8_t codec = 2, int packet = -1)
{
    FileTag tag;
    tag.kind = KmxTag::kVideo;
    tag.time = time;
    tag.payload = { uint8_t((key ? 0x10 : 0x20) | codec) };
    if (packet >= 0)
        tag.payload.push_back(uint8_t(packet));
    tag.payload.insert(tag.payload.end(), { 0xAB, uint8_t(time), 0xCD });
    return tag;
}

FileTag aacHeader(uint32_t time)
{
    FileTag tag;
    tag.kind = KmxTag::kAudio;
    tag.time = time;
    tag.payload = { 0xAF, 0x00, 0x12, 0x10 };
    return tag;
}

// One worker's view: the store, the reader and the passes.
class Passes {
public:
    Passes(int version, const Bytes& file, size_t held)
        : reader(version)
        , m_file(file)
    {
        give(held);
        DataSourceLock hold(source, true);
        int64_t position = 0;
        source.seek(kFirstTag, StreamDataSource::kFromStart, position);
    }

    // Appends the file's bytes up to 'held'.
    void give(size_t held)
    {
        held = std::min(held, m_file.size());
        DataSourceLock hold(source, false);
        int64_t end = 0;
        source.seek(0, StreamDataSource::kFromEnd, end);
        if (size_t(end) < held) {
            ASSERT_TRUE(source.write(m_file.data() + end, uint32_t(held - size_t(end))));
        }
    }

    KmxPass pass()
    {
        KmxPass p;
        p.position = source.savedPosition();
        bool readError = false;
        if (seekTarget >= 0) {
            if (reader.seek(uint32_t(seekTarget), source, expectedTotal, p, readError))
                seekTarget = -1;
        } else {
            reader.produceNextTag(source, expectedTotal, p, readError, push());
        }
        reader.endPass(p);
        if (p.endOfData)
            endOfData = true;
        return p;
    }
    // Passes until one produced nothing (bounded).
    void readAll()
    {
        for (int n = 0; n < 1000; ++n)
            if (pass().idle)
                return;
        FAIL() << "no end";
    }
    KmxProgressiveReader::Push push()
    {
        return [this](std::unique_ptr<KmxTag> tag) { tags.push_back(std::move(tag)); };
    }
    std::vector<uint32_t> times() const
    {
        std::vector<uint32_t> out;
        for (const auto& tag : tags)
            out.push_back(tag->timestamp());
        return out;
    }

    MemoryDataSource source;
    KmxProgressiveReader reader;
    std::vector<std::unique_ptr<KmxTag>> tags;
    int64_t expectedTotal = -1;
    int64_t seekTarget = -1;
    bool endOfData = false;

private:
    Bytes m_file;
};

// Keyframes at 0, 120 and 240 of seven pictures 40 ms apart.
Bytes sevenPictures()
{
    std::vector<FileTag> tags;
    for (uint32_t i = 0; i < 7; ++i)
        tags.push_back(video(i * 40, i % 3 == 0));
    return test::writeKmxFile(tags, 1);
}

TEST(KmxProgressiveReader, ReadsTagByTagIntoTheIndexAndAgainWhenIncomplete)
{
    Bytes file = sevenPictures();
    // The third tag is cut in the middle of its payload.
    Passes passes(10, file, size_t(kFirstTag) + 2 * 19 + 15);
    passes.expectedTotal = int64_t(file.size());
    EXPECT_FALSE(passes.pass().idle);
    EXPECT_FALSE(passes.pass().idle);
    KmxPass cut = passes.pass();
    EXPECT_TRUE(cut.idle);
    EXPECT_EQ(cut.timestamp, -1);
    EXPECT_EQ(passes.reader.index().size(), 2u);
    passes.give(file.size());
    passes.readAll();
    EXPECT_EQ(passes.times(), (std::vector<uint32_t> { 0, 40, 80, 120, 160, 200, 240 }));
    ASSERT_EQ(passes.reader.index().size(), 7u);
    EXPECT_EQ(passes.reader.index()[1].position, kFirstTag + 19);
    EXPECT_TRUE(passes.reader.index()[3].keyframe);
    EXPECT_FALSE(passes.reader.index()[4].keyframe);
    EXPECT_TRUE(passes.endOfData);
    EXPECT_TRUE(passes.reader.hasVideo());
    // Tags arrive as they are in the file.
    EXPECT_EQ(passes.tags[2]->data()[1], 0xAB);
    EXPECT_EQ(passes.tags[2]->dataSize(), 4u);
}

TEST(KmxProgressiveReader, SeeksThroughTheIndex)
{
    struct Case {
        int version;
        uint32_t target;
        uint32_t lands;
        bool notified;
    } cases[] = {
        { 10, 100, 120, true },   // between keyframes: the following one
        { 10, 120, 120, true },
        { 10, 0, 0, true },
        { 10, 130, 120, true },   // the last tag before it is a keyframe
        { 10, 170, 240, true },
        { 7, 100, 120, false },   // no notice before version 8
    };
    for (const Case& c : cases) {
        Passes passes(c.version, sevenPictures(), 1 << 20);
        passes.readAll();
        passes.tags.clear();
        passes.seekTarget = c.target;
        KmxPass seek = passes.pass();
        EXPECT_EQ(passes.seekTarget, -1) << c.target;
        EXPECT_EQ(seek.seekDone, c.notified) << c.version << " " << c.target;
        EXPECT_FALSE(seek.seekFailed);
        EXPECT_TRUE(passes.reader.resendPending());
        passes.pass();
        ASSERT_EQ(passes.tags.size(), 1u);
        EXPECT_EQ(passes.tags[0]->timestamp(), c.lands) << c.version << " " << c.target;
        // Reading on does not grow the index again.
        passes.readAll();
        EXPECT_EQ(passes.reader.index().size(), 7u);
    }
}

TEST(KmxProgressiveReader, ASeekBeyondTheIndexScansOnePerPassByVersion)
{
    Bytes file = sevenPictures();
    // Version 8: every scanned tag notifies; the target then lies in the index.
    {
        Passes passes(8, file, file.size());
        passes.pass();
        passes.pass();
        passes.seekTarget = 170;
        std::vector<bool> notices;
        for (int n = 0; n < 20 && passes.seekTarget >= 0; ++n)
            notices.push_back(passes.pass().seekDone);
        // Scans 80 to 200; 160, the last before the target, is no keyframe
        // and neither is 200, so 240 is scanned too, and found.
        EXPECT_EQ(passes.seekTarget, -1);
        for (bool notice : notices)
            EXPECT_TRUE(notice);
        EXPECT_EQ(passes.reader.index().size(), 7u);
        passes.pass();
        ASSERT_FALSE(passes.tags.empty());
        EXPECT_EQ(passes.tags.back()->timestamp(), 240u);
    }
    // Beyond the data: version 8 fails with the last keyframe's time.
    {
        Passes passes(8, file, file.size());
        passes.expectedTotal = int64_t(file.size());
        passes.seekTarget = 5000;
        KmxPass last;
        for (int n = 0; n < 20 && passes.seekTarget >= 0; ++n)
            last = passes.pass();
        EXPECT_TRUE(last.seekFailed);
        EXPECT_EQ(passes.reader.lastValidSeekTime(), 240u);
    }
    // Version 7: no notice, no failure; the seek waits for the data.
    {
        Passes passes(7, file, size_t(kFirstTag) + 3 * 19);
        passes.seekTarget = 200;
        for (int n = 0; n < 10; ++n) {
            KmxPass p = passes.pass();
            EXPECT_FALSE(p.seekDone);
            EXPECT_FALSE(p.seekFailed);
        }
        EXPECT_EQ(passes.seekTarget, 200);
        EXPECT_EQ(passes.reader.index().size(), 3u);
        passes.give(file.size());
        for (int n = 0; n < 10 && passes.seekTarget >= 0; ++n)
            passes.pass();
        EXPECT_EQ(passes.seekTarget, -1);
        passes.pass();
        ASSERT_EQ(passes.tags.size(), 1u);
        EXPECT_EQ(passes.tags[0]->timestamp(), 240u);
    }
}

std::vector<FileTag> avcStream(bool endsWithEndOfSequence)
{
    std::vector<FileTag> tags = { video(0, true, 7, 0), aacHeader(0), video(0, true, 7, 1), video(40, false, 7, 1),
        video(80, true, 7, 1), video(120, false, 7, 1) };
    if (endsWithEndOfSequence)
        tags.push_back(video(120, true, 7, 2));
    return tags;
}

TEST(KmxProgressiveReader, AnAvcStreamGetsItsEndOfSequenceAboveVersion10)
{
    struct Case {
        int version;
        bool endsWithOne;
        bool sent;
    } cases[] = { { 11, false, true }, { 10, false, false }, { 11, true, false } };
    for (const Case& c : cases) {
        Bytes file = test::writeKmxFile(avcStream(c.endsWithOne), 1);
        Passes passes(c.version, file, file.size());
        passes.expectedTotal = int64_t(file.size());
        passes.readAll();
        ASSERT_TRUE(passes.endOfData);
        size_t before = passes.tags.size();
        passes.reader.sendEndOfSequence(passes.push());
        EXPECT_FALSE(passes.reader.endOfSequencePending());
        ASSERT_EQ(passes.tags.size(), before + (c.sent ? 1 : 0)) << c.version;
        if (c.sent) {
            const KmxTag& eos = *passes.tags.back();
            EXPECT_EQ(eos.kind(), KmxTag::kVideo);
            EXPECT_EQ(eos.timestamp(), 121u);
            EXPECT_EQ(Bytes(eos.data(), eos.data() + eos.dataSize()), (Bytes { 0x17, 0x02, 0, 0, 0 }));
        }
        // Sent once.
        passes.reader.sendEndOfSequence(passes.push());
        EXPECT_EQ(passes.tags.size(), before + (c.sent ? 1 : 0));
    }
}

TEST(KmxProgressiveReader, AfterASeekTheSequenceHeadersComeBeforeTheFirstAvcKeyframe)
{
    Bytes file = test::writeKmxFile(avcStream(false), 1);
    Passes passes(10, file, file.size());
    passes.readAll();
    EXPECT_EQ(passes.reader.index()[0].headerKind, KmxProgressiveReader::kAvcSequenceHeader);
    EXPECT_EQ(passes.reader.index()[1].headerKind, KmxProgressiveReader::kAacSequenceHeader);
    passes.tags.clear();
    passes.seekTarget = 60;
    passes.pass();
    passes.pass();
    ASSERT_EQ(passes.tags.size(), 3u);
    // Both headers, stamped with the keyframe's time, then the keyframe.
    EXPECT_EQ(passes.times(), (std::vector<uint32_t> { 80, 80, 80 }));
    EXPECT_EQ(passes.tags[0]->data()[0], 0x17);
    EXPECT_EQ(passes.tags[0]->data()[1], 0x00);
    EXPECT_EQ(passes.tags[1]->kind(), KmxTag::kAudio);
    EXPECT_EQ(passes.tags[2]->data()[1], 0x01);
    EXPECT_FALSE(passes.reader.resendPending());
    passes.pass();
    EXPECT_EQ(passes.tags.size(), 4u);
}

} // namespace
} // namespace media::stream
