// The media message record: header layout, track and codec fields, cloning
// and growth, the refusal of sizes the header cannot state, and the live
// byte counter.

#include "media/stream/tags/KmxTag.h"
#include "media/stream/tags/KmxTagPayload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace media::stream {
namespace {

// The capacity equals the payload, so the append needs no growth and sets the data size. Tests
// that look just past the payload rely on this exact fit.
std::unique_ptr<KmxTag> makeTag(uint8_t kind, std::vector<uint8_t> payload, uint32_t time = 0)
{
    auto tag = std::make_unique<KmxTag>(uint32_t(payload.size()));
    tag->setKind(kind);
    EXPECT_TRUE(tag->append(payload.data(), uint32_t(payload.size())));
    tag->setTimestamp(time);
    return tag;
}

TEST(KmxTag, ConstructionClearsHeaderAndKeepsZeroWordAfterPayload)
{
    // The counter covers the whole process, so the tests compare it with a starting value instead
    // of with 0.
    const int64_t before = KmxTag::liveTagBytes();
    {
        KmxTag empty(0);
        EXPECT_EQ(KmxTag::liveTagBytes(), before);
        EXPECT_EQ(0u, empty.capacity());
        EXPECT_EQ(0u, empty.dataSize());
        uint32_t word;
        // Even a tag of capacity 0 has four readable zero bytes behind its payload. The copy
        // through memcpy avoids reading a word at an address that may not be aligned.
        std::memcpy(&word, empty.data(), 4);
        EXPECT_EQ(0u, word);
        EXPECT_EQ(-1, empty.codecId()) << "an empty payload has no codec field";

        KmxTag tag(10);
        // The counter takes the payload capacity alone: the 11 header bytes and the trailing zero
        // word are left out, which is why the empty tag added nothing.
        EXPECT_EQ(KmxTag::liveTagBytes(), before + 10);
        for (uint8_t b : std::vector<uint8_t>(tag.header(), tag.header() + KmxTag::kHeaderSize))
            EXPECT_EQ(0, b);
        std::memcpy(&word, tag.data() + 10, 4);
        EXPECT_EQ(0u, word);
        EXPECT_EQ(KmxTag::kNoTime, tag.sourceTimestamp);
        EXPECT_EQ(KmxTag::kNoTime, tag.savedCompositionTime);
        EXPECT_EQ(0, tag.flags);
        EXPECT_EQ(nullptr, tag.next);
        EXPECT_EQ(nullptr, tag.prev);
    }
    EXPECT_EQ(KmxTag::liveTagBytes(), before);
}

TEST(KmxTag, HeaderFieldsAreBigEndianWithTimestampExtensionLast)
{
    KmxTag tag(4);
    tag.setKind(KmxTag::kVideo);
    tag.setDataSize(3);
    tag.setTimestamp((1u << 24) + 5);
    tag.setStreamId(0x0A0B0C);
    // Byte 0 is the kind and bytes 1 to 3 the data size. The time is split: its low 24 bits come
    // first and its top 8 bits follow in byte 7, so (1 << 24) + 5 is stored as 00 00 05 01. The
    // stream id takes the last three bytes.
    const uint8_t expected[KmxTag::kHeaderSize] = { 9, 0, 0, 3, 0x00, 0x00, 0x05, 0x01, 0x0A, 0x0B, 0x0C };
    EXPECT_EQ(0, std::memcmp(expected, tag.header(), KmxTag::kHeaderSize));
    EXPECT_EQ((1u << 24) + 5, tag.timestamp());
    EXPECT_EQ(3u, tag.dataSize());
    EXPECT_EQ(0x0A0B0Cu, tag.streamId());

    // A time with its top bit set must come back unsigned. It is stored as DC BA 98 FE, with the
    // high byte last.
    tag.setTimestamp(0xFEDCBA98);
    EXPECT_EQ(0xFEDCBA98u, tag.timestamp());
    EXPECT_EQ(0xFE, tag.header()[7]);
}

// Bit 0x20 is masked off before the kind is compared, so 0x28 counts as 8 and 0x29 as 9. Audio
// keeps its codec in the high four bits of the first byte (0xAF gives 10), video in the low four
// (0x17 gives 7). Other kinds have no codec and give -1.
TEST(KmxTag, TrackIndexAndCodecIdByKind)
{
    struct Case {
        uint8_t kind;
        uint8_t firstByte;
        int track;
        int codec;
    };
    const Case cases[] = {
        { 8, 0xAF, 0, 10 },     // AAC audio
        { 0x28, 0x2E, 0, 2 },   // marker bit: still audio
        { 9, 0x17, 1, 7 },      // AVC keyframe
        { 0x29, 0x24, 1, 4 },   // marker bit: still video
        { 15, 0x02, 2, -1 },    // AMF3 data
        { 18, 0x02, 2, -1 },    // AMF0 data
        { 50, 0x00, 2, -1 },
        { 23, 0x00, 3, -1 },
        { 0x38, 0x00, 2, -1 },  // 0x38 & ~0x20 is 0x18 (24): neither audio nor video
    };
    for (const Case& c : cases) {
        const auto tag = makeTag(c.kind, { c.firstByte });
        EXPECT_EQ(c.track, tag->trackIndex()) << int(c.kind);
        EXPECT_EQ(c.codec, tag->codecId()) << int(c.kind);
    }
}

TEST(KmxTag, CloneCopiesWholeCapacityAndHeaderButNotLinksOrSavedFields)
{
    auto source = std::make_unique<KmxTag>(8);
    // All eight bytes are written but the data size is then set to 3, so bytes 3 to 7 lie past it.
    // The clone has to bring them along too.
    for (int i = 0; i < 8; ++i)
        source->data()[i] = uint8_t(0x40 + i);
    source->setKind(KmxTag::kVideo);
    source->setDataSize(3);
    source->setTimestamp(777);
    source->sourceTimestamp = 5;
    source->savedCompositionTime = 6;
    source->flags = 3;

    const std::unique_ptr<KmxTag> copy = source->clone();
    EXPECT_EQ(8u, copy->capacity());
    EXPECT_EQ(0, std::memcmp(source->header(), copy->header(), KmxTag::kHeaderSize));
    EXPECT_EQ(0, std::memcmp(source->data(), copy->data(), 8)) << "bytes past the data size are copied too";
    EXPECT_EQ(KmxTag::kNoTime, copy->sourceTimestamp);
    EXPECT_EQ(KmxTag::kNoTime, copy->savedCompositionTime);
    EXPECT_EQ(0, copy->flags);

    // A smaller target grows first; its links and flags stay its own.
    KmxTag target(2);
    KmxTag neighbour(0);
    target.next = &neighbour;
    target.flags = 1;
    EXPECT_EQ(&target, source->cloneInto(&target));
    EXPECT_EQ(8u, target.capacity());
    EXPECT_EQ(777u, target.timestamp());
    // Byte 7 was 0x40 + 7 and lies beyond both the source's data size and the target's first
    // capacity of 2, so it proves the growth as well as the full copy.
    EXPECT_EQ(0x47, target.data()[7]);
    EXPECT_EQ(&neighbour, target.next);
    EXPECT_EQ(1, target.flags);
    uint32_t word;
    // The zero word has to be set again behind the new end, since the old one was at offset 2.
    std::memcpy(&word, target.data() + 8, 4);
    EXPECT_EQ(0u, word);
}

// Follows one buffer through growth, a smaller data size and a smaller capacity. After every
// change of capacity the live counter must have moved by exactly the difference.
TEST(KmxTag, GrowResizeAndAppendKeepBytesAndCounter)
{
    const int64_t before = KmxTag::liveTagBytes();
    const uint8_t head[] = { 1, 2, 3 };
    const uint8_t tail[] = { 4, 5 };
    KmxTag tag(0);
    ASSERT_TRUE(tag.append(head, 3));
    ASSERT_TRUE(tag.append(tail, 2));
    EXPECT_EQ(5u, tag.dataSize());
    EXPECT_EQ(0, std::memcmp("\1\2\3\4\5", tag.data(), 5));
    EXPECT_EQ(before + tag.capacity(), KmxTag::liveTagBytes());

    ASSERT_TRUE(tag.resize(2));
    EXPECT_EQ(2u, tag.dataSize());
    EXPECT_EQ(5u, tag.capacity()) << "resize never shrinks the buffer";

    // The data size is 2 at this point, yet all five bytes survive: growing copies the old
    // capacity, not just the stated data.
    ASSERT_TRUE(tag.grow(64));
    EXPECT_EQ(0, std::memcmp("\1\2\3\4\5", tag.data(), 5));
    EXPECT_EQ(before + 64, KmxTag::liveTagBytes());
    ASSERT_TRUE(tag.resize(5));
    // Despite its name, grow sets the capacity to the given number, here from 64 down to 3. The
    // data size is cut from 5 to 3, the zero word moves to offset 3 and the counter falls by 61.
    ASSERT_TRUE(tag.grow(3));
    EXPECT_EQ(3u, tag.dataSize()) << "the data size never passes the capacity";
    EXPECT_EQ(0, std::memcmp("\1\2\3", tag.data(), 3));
    uint32_t word;
    std::memcpy(&word, tag.data() + 3, 4);
    EXPECT_EQ(0u, word);
    EXPECT_EQ(before + 3, KmxTag::liveTagBytes());
}

// The header has three bytes for the data size, so larger values cannot be stated. A refused call
// must change neither size, capacity nor bytes.
TEST(KmxTag, SizesAboveTheHeaderFieldAreRefusedAndLeaveTheTagAlone)
{
    KmxTag tag(4);
    ASSERT_TRUE(tag.resize(4));
    std::memcpy(tag.data(), "abcd", 4);

    EXPECT_FALSE(tag.resize(KmxTag::kMaxDataSize + 1));
    EXPECT_EQ(4u, tag.dataSize());
    EXPECT_EQ(4u, tag.capacity());

    // dataSize + length crosses the limit, and would also wrap 32 bits.
    const uint8_t byte = 0;
    // 4 + (kMaxDataSize - 3) is one past the limit. In the next call 4 + 0xFFFFFFFF would wrap to
    // 3 and look small, so the check cannot rest on a 32-bit sum. The source is a single byte, so
    // the refusal has to come before any copying.
    EXPECT_FALSE(tag.append(&byte, KmxTag::kMaxDataSize - 3));
    EXPECT_FALSE(tag.append(&byte, 0xFFFFFFFF));
    EXPECT_EQ(4u, tag.dataSize());
    EXPECT_EQ(0, std::memcmp("abcd", tag.data(), 4));

    // The largest size the header states is taken.
    ASSERT_TRUE(tag.resize(KmxTag::kMaxDataSize));
    EXPECT_EQ(KmxTag::kMaxDataSize, tag.dataSize());
    EXPECT_EQ(0xFF, tag.header()[1]);
}

// The zero word behind the payload makes the size check matter: a lone 0x17 is followed by 0x00 in
// memory and would pass for a sequence header, and a lone 0xAF likewise. The last case has
// video-like bytes under kind 18 and must match nothing.
TEST(KmxTagPayload, FrameAndPacketTypesLookAtTheDataSizeFirst)
{
    struct Case {
        uint8_t kind;
        std::vector<uint8_t> payload;
        bool keyframe, command, avcHeader, avcConfig, aacHeader;
    };
    // In the AVC rows, packet types 0 and 2 count as configuration and type 1 does not. A command
    // frame with type 0 is still configuration, though not a sequence header. For audio, 0xBF
    // fails because its high four bits are 11 and not 10.
    const Case cases[] = {
        { 9, { 0x17, 0x00, 0, 0, 0 }, true, false, true, true, false },
        { 9, { 0x17, 0x02 }, true, false, false, true, false },
        { 9, { 0x27, 0x01, 0, 0, 0 }, false, false, false, false, false },
        { 9, { 0x57, 0x00 }, false, true, false, true, false },   // a command frame is never a header
        { 9, { 0x52 }, false, false, false, false, false },       // too short for a command
        { 9, { 0x17 }, true, false, false, false, false },        // too short for a packet type
        { 9, {}, false, false, false, false, false },
        { 8, { 0xAF, 0x00 }, false, false, false, false, true },
        { 8, { 0xAF }, false, false, false, false, false },
        { 8, { 0xBF, 0x00 }, false, false, false, false, false },
        { 18, { 0x17, 0x00 }, false, false, false, false, false },
    };
    for (const Case& c : cases) {
        const auto tag = makeTag(c.kind, c.payload);
        SCOPED_TRACE(testing::Message() << int(c.kind) << " size " << c.payload.size());
        EXPECT_EQ(c.keyframe, isKeyframe(*tag));
        EXPECT_EQ(c.command, isCommandFrame(*tag));
        EXPECT_EQ(c.avcHeader, isAvcSequenceHeader(*tag));
        EXPECT_EQ(c.avcConfig, isAvcConfiguration(*tag));
        EXPECT_EQ(c.aacHeader, isAacSequenceHeader(*tag));
    }
}

// The offset is the signed 24-bit big-endian number in payload bytes 2 to 4. 0x000028 is 40, so
// 1000 becomes 1040, and 0xFFFFF6 is -10, which gives 990. Without sign extension the second would
// land far in the future.
TEST(KmxTagPayload, CompositionTimeAddsTheSignedAvcOffset)
{
    const auto forward = makeTag(9, { 0x27, 0x01, 0x00, 0x00, 0x28 }, 1000);
    EXPECT_EQ(1040u, compositionTime(*forward));
    const auto backward = makeTag(9, { 0x27, 0x01, 0xFF, 0xFF, 0xF6 }, 1000);
    EXPECT_EQ(990u, compositionTime(*backward));
    // The low four bits are 2 instead of 7, so the same bytes are picture data and the plain
    // timestamp is returned.
    const auto notAvc = makeTag(9, { 0x22, 0x01, 0x00, 0x00, 0x28 }, 1000);
    EXPECT_EQ(1000u, compositionTime(*notAvc));

    setCompositionOffset(*backward, 0x000010);
    EXPECT_EQ(1016u, compositionTime(*backward));
    // No room in a 2-byte tag: its zero word stays zero.
    const auto shortTag = makeTag(9, { 0x17, 0x02 }, 50);
    // The offset would fall on bytes 2 to 4, which here belong to the zero word behind the
    // payload. The call must therefore leave the tag alone.
    setCompositionOffset(*shortTag, 0x123456);
    uint32_t word;
    std::memcpy(&word, shortTag->data() + 2, 4);
    EXPECT_EQ(0u, word);
}

}
}
