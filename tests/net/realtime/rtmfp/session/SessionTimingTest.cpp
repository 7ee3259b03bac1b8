// A session's timing arithmetic and the chunks an open session decodes:
// tables of the round-trip estimate, the window after loss and growth, the
// timeout's back-off, the buffer-available units, the acknowledged ranges
// and the user data header.

#include "net/realtime/rtmfp/session/RtmfpSessionChunks.h"
#include "net/realtime/rtmfp/session/RtmfpSessionTiming.h"
#include "tests/net/realtime/rtmfp/session/Sealing.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(RtmfpSessionTiming, RoundTripSamplesAndTheirClamp)
{
    struct Case {
        std::vector<uint32_t> samples;
        uint32_t srtt, rttvar, mrto, erto;
    };
    for (const Case& c : std::vector<Case> {
             { { 100 }, 100, 50, 501, 501 },
             { { 100, 300 }, 125, 87, 674, 674 },
             { { 4 }, 4, 2, 213, 250 },
             { { 0 }, 1, 0, 202, 250 },
         }) {
        RtmfpRttEstimate rtt;
        for (uint32_t s : c.samples)
            rtt.addSample(s);
        EXPECT_EQ(rtt.srtt, c.srtt) << c.samples.size();
        EXPECT_EQ(rtt.rttvar, c.rttvar);
        EXPECT_EQ(rtt.mrto, c.mrto);
        EXPECT_EQ(rtt.erto, c.erto);
    }
    // Echoes: the tick difference is 16-bit; 25 ticks are 100 ms, and one
    // 40,000 ticks old (or from the future) is no sample.
    RtmfpRttEstimate rtt;
    const int32_t now = 400000;
    EXPECT_FALSE(rtt.addEcho(now, uint32_t((now / 4 - 40000) & 0xffff)));
    EXPECT_FALSE(rtt.addEcho(now, uint32_t((now / 4 + 1) & 0xffff)));
    EXPECT_FALSE(rtt.sampled);
    EXPECT_TRUE(rtt.addEcho(now, uint32_t((now / 4 - 25) & 0xffff)));
    EXPECT_EQ(rtt.erto, 501u);
    // Across the 16-bit wrap of the tick counter.
    RtmfpRttEstimate wrapped;
    EXPECT_TRUE(wrapped.addEcho(65536 * 4 + 8, 65535));
    EXPECT_EQ(wrapped.srtt, 12u);
}

TEST(RtmfpSessionTiming, TimeoutsBackOffToTheirCeiling)
{
    RtmfpRttEstimate rtt;
    std::vector<uint32_t> seen;
    for (int k = 0; k < 5; ++k) {
        rtt.backOff();
        seen.push_back(rtt.erto);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t> { 4243, 6000, 8485, 10000, 10000 }));
    // With MRTO above 10 s the ceiling is MRTO.
    RtmfpRttEstimate slow;
    slow.addSample(4000);
    EXPECT_EQ(slow.mrto, 12201u);
    for (int k = 0; k < 4; ++k)
        slow.backOff();
    EXPECT_EQ(slow.erto, 12201u);
}

TEST(RtmfpSessionTiming, TheWindowAfterLossGrowthAndTimeouts)
{
    using Traffic = RtmfpCongestionWindow::Traffic;
    const Traffic quiet;
    Traffic critical;
    critical.noCritical = false;
    Traffic sending = critical;
    sending.sendingCritical = true;
    struct Loss {
        uint32_t inFlight;
        Traffic traffic;
        uint32_t window;
    };
    for (const Loss& l : std::vector<Loss> {
             { 67200, quiet, 33600 },
             { 67201, quiet, 58800 },
             { 67201, critical, 33600 },
             { 20000, sending, 17500 },
             { 4000, quiet, 3072 },
         }) {
        RtmfpCongestionWindow w;
        w.accumulator = 99;
        w.update(l.inFlight, 0, true, l.traffic);
        EXPECT_EQ(w.cwnd, l.window) << l.inFlight;
        EXPECT_EQ(w.ssthresh, l.window) << l.inFlight;
        EXPECT_EQ(w.accumulator, 0u);
    }
    // Outside slow start, a full 16000-byte window: 1500 acknowledged bytes
    // give 48 and leave 500; with time-critical traffic elsewhere, 24.
    RtmfpCongestionWindow avoid;
    avoid.cwnd = 16000;
    avoid.ssthresh = 16000;
    avoid.update(16000, 14500, false, quiet);
    EXPECT_EQ(avoid.cwnd, 16048u);
    EXPECT_EQ(avoid.accumulator, 500u);
    RtmfpCongestionWindow shared = RtmfpCongestionWindow();
    shared.cwnd = shared.ssthresh = 16000;
    shared.update(16000, 14500, false, critical);
    EXPECT_EQ(shared.cwnd, 16024u);
    // Slow start: the acknowledged bytes, at most 1500 a call; sending
    // time-critical data, a quarter of them and one.
    RtmfpCongestionWindow slow;
    slow.update(3072, 0, false, quiet);
    EXPECT_EQ(slow.cwnd, 3072u + 1500);
    RtmfpCongestionWindow slowCritical;
    slowCritical.update(3072, 1072, false, sending);
    EXPECT_EQ(slowCritical.cwnd, 3072u + 501);
    // A window that was not full: it shrinks by one only when it is far
    // ahead of what was in flight and time-critical traffic restrains it.
    RtmfpCongestionWindow idle;
    idle.cwnd = 10000;
    idle.update(100, 0, false, quiet);
    EXPECT_EQ(idle.cwnd, 10000u);
    idle.update(100, 0, false, critical);
    EXPECT_EQ(idle.cwnd, 9999u);
    // Timeouts: the threshold never falls; 1024 with packets in flight.
    RtmfpCongestionWindow timedOut;
    timedOut.cwnd = 40000;
    timedOut.ssthresh = 20000;
    timedOut.onTimeout(true);
    EXPECT_EQ(timedOut.ssthresh, 30000u);
    EXPECT_EQ(timedOut.cwnd, 1024u);
    timedOut.onTimeout(false);
    EXPECT_EQ(timedOut.ssthresh, 30000u);
    EXPECT_EQ(timedOut.cwnd, 3072u);
}

using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

Ranges rangesOf(const RtmfpAckChunk& ack, bool* ok)
{
    Ranges out;
    *ok = forEachAcknowledgedRange(
        ack,
        [](uint64_t first, uint64_t last, void* user) {
            static_cast<Ranges*>(user)->emplace_back(first, last);
            return true;
        },
        &out);
    return out;
}

TEST(RtmfpSessionChunks, AcknowledgementsAndTheirRanges)
{
    EXPECT_EQ(rtmfpBufferAvailable(0x3FFFFF), 4294966272u);
    EXPECT_EQ(rtmfpBufferAvailable(0x400000), 0xFFFFFFFFu);
    EXPECT_EQ(rtmfpBufferAvailable(3), 3072u);
    struct Case {
        uint8_t type;
        Bytes value;
        bool decodes;
        uint32_t flow;
        uint64_t cumulative;
        Ranges ranges;
        bool rangesOk;
    };
    for (const Case& c : std::vector<Case> {
             // Bitmap: bit n of byte k is cumulative + 2 + 8k + n.
             { 0x50, cat({ vlu(5), vlu(2), vlu(10), { 0x05, 0xff } }), true, 5, 10, { { 12, 12 }, { 14, 14 }, { 20, 27 } }, true },
             { 0x50, cat({ vlu(5), vlu(2), vlu(10) }), true, 5, 10, {}, true },
             // Ranges: (holes - 1, received - 1) pairs after the previous end.
             { 0x51, cat({ vlu(7), vlu(0x400000), vlu(100), vlu(0), vlu(2), vlu(3), vlu(0) }), true, 7, 100, { { 102, 104 }, { 109, 109 } }, true },
             { 0x51, cat({ vlu(7), vlu(1), vlu(100), vlu(0) }), true, 7, 100, {}, false },
             { 0x51, cat({ vlu(7), vlu(1) }), false, 0, 0, {}, true },
             { 0x50, { 0x85 }, false, 0, 0, {}, true },
             // Ends past 64 bits refuse the chunk, in either form.
             { 0x51, cat({ vlu(7), vlu(1), vlu(UINT64_MAX - 3), vlu(0), vlu(0), vlu(5), vlu(0) }), true, 7, UINT64_MAX - 3,
               { { UINT64_MAX - 1, UINT64_MAX - 1 } }, false },
             { 0x51, cat({ vlu(7), vlu(1), vlu(10), vlu(UINT64_MAX), vlu(0) }), true, 7, 10, {}, false },
             { 0x51, cat({ vlu(7), vlu(1), vlu(10), vlu(0), vlu(UINT64_MAX - 5) }), true, 7, 10, {}, false },
             { 0x50, cat({ vlu(7), vlu(1), vlu(UINT64_MAX - 9), { 0x80, 0x01 } }), true, 7, UINT64_MAX - 9, {}, false },
             { 0x50, cat({ vlu(7), vlu(1), vlu(UINT64_MAX - 9), { 0x80 } }), true, 7, UINT64_MAX - 9, { { UINT64_MAX, UINT64_MAX } }, true },
             // A flow id past 32 bits reads as all ones.
             { 0x50, cat({ vlu(uint64_t(1) << 40), vlu(0), vlu(0) }), true, 0xFFFFFFFF, 0, {}, true },
         }) {
        RtmfpAckChunk ack;
        ASSERT_EQ(decodeAckChunk(c.type, c.value.data(), c.value.size(), &ack), c.decodes) << int(c.type) << " " << c.value.size();
        if (!c.decodes)
            continue;
        EXPECT_EQ(ack.flowId, c.flow);
        EXPECT_EQ(ack.cumulative, c.cumulative);
        bool ok = false;
        EXPECT_EQ(rangesOf(ack, &ok), c.ranges);
        EXPECT_EQ(ok, c.rangesOk);
    }
    uint32_t flow = 0, code = 0;
    const Bytes report = cat({ vlu(3), vlu(0x2a) });
    EXPECT_TRUE(decodeFlowException(report.data(), report.size(), &flow, &code));
    EXPECT_EQ(flow, 3u);
    EXPECT_EQ(code, 0x2au);
    EXPECT_FALSE(decodeFlowException(report.data(), 1, &flow, &code));
    EXPECT_FALSE(decodeLeadingFlowId(report.data(), 0, &flow));
}

TEST(RtmfpSessionChunks, UserDataHeaders)
{
    struct Case {
        Bytes value;
        bool next;
        bool decodes;
        uint32_t flow;
        uint64_t sequence, offset;
        size_t options, data;
    };
    for (const Case& c : std::vector<Case> {
             { cat({ { 0x00 }, vlu(2), vlu(9), vlu(3), { 'a', 'b' } }), false, true, 2, 9, 3, 0, 2 },
             // Options: each a counted value, a zero length ends them.
             { cat({ { 0x80 }, vlu(2), vlu(9), vlu(0), vlu(2), { 0x0a, 0x01 }, vlu(0), { 'x' } }), false, true, 2, 9, 0, 4, 1 },
             { cat({ { 0x80 }, vlu(2), vlu(9), vlu(0), vlu(5), { 0x0a } }), false, false, 0, 0, 0, 0, 0 },
             { cat({ { 0x80 }, vlu(2), vlu(9), vlu(0), vlu(1), { 0x0a } }), false, false, 0, 0, 0, 0, 0 },
             // The forward offset may not pass the sequence number.
             { cat({ { 0x00 }, vlu(2), vlu(3), vlu(4) }), false, false, 0, 0, 0, 0, 0 },
             { cat({ { 0x00 }, vlu(2), vlu(3) }), false, false, 0, 0, 0, 0, 0 },
             { {}, false, false, 0, 0, 0, 0, 0 },
             { cat({ { 0x10 }, { 'y', 'z' } }), true, true, 0, 0, 0, 0, 2 },
         }) {
        RtmfpUserDataHeader header;
        ASSERT_EQ(decodeUserData(c.value.data(), c.value.size(), c.next, &header), c.decodes) << c.value.size();
        if (!c.decodes)
            continue;
        EXPECT_EQ(header.flowId, c.flow);
        EXPECT_EQ(header.sequence, c.sequence);
        EXPECT_EQ(header.forwardOffset, c.offset);
        EXPECT_EQ(header.optionsLength, c.options);
        EXPECT_EQ(header.dataLength, c.data);
    }
}

}
