// The debugger connection's frame splitter.

#include "services/debugger/protocol/DebuggerFrames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace services::debugger {
namespace {

using Bytes = std::vector<uint8_t>;

// Goes through appendFrame, so the streams carry the length word that the splitter later strips.
// frame(5, { 'x', 0 }) gives 10 bytes: 2 0 0 0, 5 0 0 0, 'x', 0. The length counts the payload
// alone, not the type word.
Bytes frame(uint32_t type, const Bytes& payload)
{
    legacy::ByteBuffer out;
    appendFrame(out, type, payload.data(), payload.size());
    return Bytes(out.data(), out.data() + out.length());
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Split {
    std::vector<Bytes> frames;
    bool ok = true;
};

// Feeds 'stream' in pieces ending at 'cuts' (then the rest).
Split feed(FrameSplitter& splitter, const Bytes& stream, const std::vector<size_t>& cuts)
{
    Split out;
    // The cuts are offsets into the stream and must ascend, because each piece runs from the
    // previous cut to the next one.
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    // The stream's end is the last cut, so an empty 'cuts' makes one read of the whole stream.
    ends.push_back(stream.size());
    for (size_t end : ends) {
        // receive() stands left of the && so that each piece is still fed after a failure. One
        // refused piece leaves 'ok' false to the end.
        out.ok = splitter.receive(stream.data() + from, end - from,
                                  [&](const uint8_t* f, size_t n) { out.frames.emplace_back(f, f + n); })
            && out.ok;
        from = end;
    }
    return out;
}

TEST(FrameSplitter, CutsFramesHoweverTheBytesArrive)
{
    const Bytes a = frame(5, { 'x', 0 });
    const Bytes empty = frame(15, {});
    const Bytes c = frame(24, { 1, 0, 0, 0 });
    const Bytes three = join({ a, empty, c });
    struct Case {
        const char* what;
        Bytes stream;
        std::vector<size_t> cuts;
        std::vector<Bytes> frames;   // type word and payload
    };
    // The expected frames begin at the type word. The stream's length word is not passed to the
    // callback.
    const std::vector<Case> cases{
        { "length 0: the type word alone", empty, {}, { { 15, 0, 0, 0 } } },
        { "three frames in one read", three, {}, { { 5, 0, 0, 0, 'x', 0 }, { 15, 0, 0, 0 }, { 24, 0, 0, 0, 1, 0, 0, 0 } } },
        { "one frame over five reads", a, { 1, 4, 7, 9 }, { { 5, 0, 0, 0, 'x', 0 } } },
        { "a cut inside the second frame's length word", three, { a.size() + 2 },
          { { 5, 0, 0, 0, 'x', 0 }, { 15, 0, 0, 0 }, { 24, 0, 0, 0, 1, 0, 0, 0 } } },
        { "an incomplete frame is held", Bytes(a.begin(), a.end() - 1), {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameSplitter splitter;
        const Split got = feed(splitter, c.stream, c.cuts);
        EXPECT_TRUE(got.ok);
        EXPECT_EQ(got.frames, c.frames);
        // A delivered frame used up its own bytes and a 4-byte length word; the rest must still be
        // held. The incomplete case delivers nothing, so its 9 bytes of 10 stay buffered.
        uint64_t whole = 0;
        for (const Bytes& f : c.frames)
            whole += f.size() + 4;
        EXPECT_EQ(splitter.buffered(), c.stream.size() - whole);
    }
}

TEST(FrameSplitter, LengthsPastTheCapFailTheConnection)
{
    struct Case {
        uint32_t length;
        bool accepted;
    };
    // 0xFFFFFFF9 + 8 wraps in 32 bits to 1: a 32-bit "whole frame held"
    // test would pass and copy far past the bytes held.
    const std::vector<Case> cases{
        { 0xFFFFFFF9u, false }, { 0xFFFFFFF8u, false }, { 0x80000000u, false },
        { uint32_t(kMaxFrameLength) + 1, false }, { uint32_t(kMaxFrameLength), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        FrameSplitter splitter;
        // Nine bytes: the length word, type 5 and one payload byte. Even the accepted length
        // cannot complete a frame with these, so no row delivers one and the accepted row keeps
        // all nine.
        Bytes stream{ uint8_t(c.length), uint8_t(c.length >> 8), uint8_t(c.length >> 16), uint8_t(c.length >> 24),
                      5, 0, 0, 0, 'x' };
        const Split got = feed(splitter, stream, {});
        EXPECT_EQ(got.ok, c.accepted);
        EXPECT_TRUE(got.frames.empty());
        EXPECT_EQ(splitter.failed(), !c.accepted);
        // Nothing is kept once failed, and nothing more is taken.
        EXPECT_EQ(splitter.buffered(), c.accepted ? stream.size() : 0u);
        if (!c.accepted) {
            // A well-formed frame, so only the earlier failure can be the reason it is refused.
            const Bytes next = frame(5, {});
            EXPECT_FALSE(feed(splitter, next, {}).ok);
            EXPECT_EQ(splitter.buffered(), 0u);
        }
    }
}

TEST(FrameSplitter, AFrameAtTheCapIsDeliveredWhole)
{
    Bytes payload(kMaxFrameLength, 0xAB);
    // The small frame behind the large one shows that the splitter finds the next length word
    // exactly where the large payload ends.
    const Bytes stream = join({ frame(34, payload), frame(2, {}) });
    FrameSplitter splitter;
    // The first cut falls inside the length word, the second inside the large payload.
    const Split got = feed(splitter, stream, { 3, stream.size() / 2 });
    ASSERT_TRUE(got.ok);
    ASSERT_EQ(got.frames.size(), 2u);
    // The 4 extra bytes are the type word.
    EXPECT_EQ(got.frames[0].size(), kMaxFrameLength + 4);
    EXPECT_EQ(got.frames[0][0], 34);
    EXPECT_EQ(got.frames[0].back(), 0xAB);
    EXPECT_EQ(got.frames[1], (Bytes{ 2, 0, 0, 0 }));
}

} // namespace
} // namespace services::debugger
