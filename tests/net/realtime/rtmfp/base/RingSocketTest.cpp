// 256-bit ring numbers, socket addresses, the random sources and the
// timer schedule.

#include "net/realtime/rtmfp/base/RtmfpRandom.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/base/RtmfpUInt256.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"

#include <arpa/inet.h>
#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using RtmfpRandomSources = RtmfpHeapTest;
using RtmfpSocketAddresses = RtmfpHeapTest;
using RtmfpTimers = RtmfpHeapTest;
using RtmfpRingNumbers = RtmfpHeapTest;

// Tests 256-bit numbers on a ring, socket addresses in their wire, text and system forms, the
// random sources, and a timer list driven by a hand-set clock. The number, address and text
// helpers build inputs and readable results; ring numbers are filled from 32 bytes with the most
// significant first. The timer test is one long sequence on a single list, so its clock settings
// and cancellations depend on the steps before them.
RtmfpUInt256 number(uint32_t low)
{
    uint8_t bytes[32] = {};
    bytes[28] = uint8_t(low >> 24);
    bytes[29] = uint8_t(low >> 16);
    bytes[30] = uint8_t(low >> 8);
    bytes[31] = uint8_t(low);
    RtmfpUInt256 n;
    n.fromBytes(bytes);
    return n;
}

TEST_F(RtmfpRingNumbers, RingArithmetic)
{
    RtmfpUInt256 max, zero, one, half, out;
    max.setMax();
    one.setOne();
    half.setHalf();
    // Arithmetic is modulo 2^256: the maximum plus 1 is 0, and so the negative of 1 is the
    // maximum.
    RtmfpUInt256::add(max, one, out);
    EXPECT_TRUE(out.isZero());
    RtmfpUInt256::negate(zero, out);
    EXPECT_TRUE(out.isZero());
    RtmfpUInt256::negate(one, out);
    EXPECT_TRUE(RtmfpUInt256::equal(out, max));
    // The distance is the shorter way round: from 1 back through 0 to the maximum is 2 steps. Half
    // the ring is the farthest two points can be apart.
    RtmfpUInt256::ringDistance(one, max, out);
    EXPECT_TRUE(RtmfpUInt256::equal(out, number(2)));
    RtmfpUInt256::ringDistance(zero, half, out);
    EXPECT_TRUE(RtmfpUInt256::equal(out, half));
    // The arc runs upwards from the maximum across 0 to 1. Both end points belong to it, and 2
    // lies outside.
    EXPECT_TRUE(RtmfpUInt256::inClockwiseArc(max, one, zero));
    EXPECT_FALSE(RtmfpUInt256::inClockwiseArc(max, one, number(2)));
    EXPECT_TRUE(RtmfpUInt256::inClockwiseArc(max, one, max));
    EXPECT_TRUE(RtmfpUInt256::inClockwiseArc(max, one, one));
    RtmfpUInt256::fromFraction(0.5, out);
    EXPECT_TRUE(RtmfpUInt256::equal(out, half));
    EXPECT_EQ(half.toFraction(), 0.5);
    // 1.0 would be 2^256, which does not fit, so it is clamped to the maximum; negative fractions
    // are clamped to 0.
    RtmfpUInt256::fromFraction(1.0, out);
    EXPECT_TRUE(RtmfpUInt256::equal(out, max));
    RtmfpUInt256::fromFraction(-2, out);
    EXPECT_TRUE(out.isZero());
    RtmfpUInt256::shiftRight(max, out);
    // Word 0 is the most significant. A shift by one bit clears its top bit and leaves the lowest
    // word full.
    EXPECT_EQ(out.word(0), 0x7fffffffu);
    EXPECT_EQ(out.word(7), 0xffffffffu);
    uint8_t bytes[32], back[32];
    // 37 is odd, so the 32 bytes all differ and a swapped byte or word would show.
    for (int i = 0; i < 32; ++i)
        bytes[i] = uint8_t(i * 37 + 1);
    out.fromBytes(bytes);
    out.toBytes(back);
    EXPECT_EQ(std::memcmp(bytes, back, 32), 0);
    RtmfpUInt256::subtract(out, out, out);
    EXPECT_TRUE(out.isZero()) << "outputs may be inputs";
}

// The port is given in host order and converted here. The parse result is not checked, so the text
// must be a valid address.
RtmfpSocketAddress ipv4(const char* text, uint16_t port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, text, &a.sin_addr);
    return RtmfpSocketAddress(reinterpret_cast<sockaddr*>(&a));
}

RtmfpSocketAddress ipv6(const char* text, uint16_t port, uint32_t scope = 0)
{
    sockaddr_in6 a {};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    a.sin6_scope_id = scope;
    inet_pton(AF_INET6, text, &a.sin6_addr);
    return RtmfpSocketAddress(reinterpret_cast<sockaddr*>(&a));
}

std::string textOf(const RtmfpSocketAddress& a, bool addressOnly = false)
{
    std::string out;
    EXPECT_TRUE(a.toText(out, addressOnly));
    return out;
}

TEST_F(RtmfpSocketAddresses, WireFormTextAndFamilies)
{
    RtmfpSocketAddress a = ipv4("192.0.2.1", 1935);
    a.setOrigin(2);
    EXPECT_EQ(a.family(), kRtmfpFamilyIPv4);
    uint8_t wire[19];
    ASSERT_EQ(a.encode(wire), 7);
    // The first byte carries the origin, then come four address bytes and the port with its high
    // byte first: 1935 = 7 * 256 + 143, or 0x07 0x8f.
    EXPECT_EQ(std::vector<uint8_t>(wire, wire + 7), (std::vector<uint8_t> { 0x02, 0xc0, 0x00, 0x02, 0x01, 0x07, 0x8f }));
    RtmfpSocketAddress decoded;
    ASSERT_EQ(decoded.decode(wire, wire + 7), 7);
    EXPECT_TRUE(decoded.equals(&a));
    EXPECT_EQ(decoded.origin(), 2);
    // The top bit of the first byte marks IPv6, which takes 1 + 16 + 2 = 19 bytes. Ten are not
    // enough, so nothing is consumed.
    const uint8_t shortV6[10] = { 0x81 };
    EXPECT_EQ(decoded.decode(shortV6, shortV6 + 10), 0);
    RtmfpSocketAddress empty;
    // An address without a family still encodes, in the seven-byte IPv4 size.
    EXPECT_EQ(empty.encode(wire), 7);
    EXPECT_EQ(wire[0], 0);
    EXPECT_EQ(empty.family(), 0);
    uint16_t port;
    EXPECT_FALSE(empty.getPort(port));

    EXPECT_EQ(textOf(ipv6("2001:db8::1", 80)), "[2001:db8::1]:80");
    EXPECT_EQ(textOf(ipv6("2001:db8::1", 80), true), "2001:db8::1");
    EXPECT_EQ(textOf(ipv6("::", 1), true), "::");
    EXPECT_EQ(textOf(ipv6("1::", 1), true), "1::");
    // A single zero group is written out; the double colon is for longer runs.
    EXPECT_EQ(textOf(ipv6("1:0:2:3:4:5:6:7", 1), true), "1:0:2:3:4:5:6:7");
    EXPECT_EQ(textOf(ipv6("::1", 1), true), "::1");
    // The low 32 bits, 0x01020304, are shown in dotted form here, while ::1 above stays
    // hexadecimal.
    EXPECT_EQ(textOf(ipv6("::102:304", 1), true), "::1.2.3.4");
    EXPECT_EQ(textOf(a), "192.0.2.1:1935");

    // With true the address is converted and not just relabelled: IPv4 becomes its mapped IPv6
    // form and comes back with the port intact.
    ASSERT_TRUE(a.setFamily(kRtmfpFamilyIPv6, true));
    EXPECT_EQ(textOf(a, true), "::ffff:192.0.2.1");
    EXPECT_TRUE(a.canConvertTo(kRtmfpFamilyIPv4));
    ASSERT_TRUE(a.setFamily(kRtmfpFamilyIPv4, true));
    EXPECT_EQ(textOf(a), "192.0.2.1:1935");
    RtmfpSocketAddress b = ipv6("2001:db8::1", 5);
    // This address is not a mapped one, so it has no IPv4 form.
    EXPECT_FALSE(b.setFamily(kRtmfpFamilyIPv4, true));
    EXPECT_FALSE(b.setFamily(7, false));

    const RtmfpSocketAddress scoped = ipv6("fe80::1", 9, 3), unscoped = ipv6("fe80::1", 9, 0);
    EXPECT_TRUE(scoped.equals(&unscoped));
    // Equality ignores the scope, so the hash must ignore it too, or equal addresses could land
    // apart in a hashed container.
    EXPECT_EQ(scoped.hash(), unscoped.hash());
    EXPECT_FALSE(scoped.equals(nullptr));

    sockaddr_in6 linux6 {};
    socklen_t length = sizeof linux6;
    EXPECT_EQ(scoped.getSocketAddress(reinterpret_cast<sockaddr*>(&linux6), &length), socklen_t(sizeof(sockaddr_in6)));
    EXPECT_EQ(linux6.sin6_family, AF_INET6) << "the system's family at the system boundary";
    // The length says how much room the caller has; 4 bytes cannot hold the address, and the
    // result is 0.
    length = 4;
    EXPECT_EQ(scoped.getSocketAddress(nullptr, &length), 0u);

    sockaddr_in one {};
    one.sin_family = AF_INET;
    sockaddr unix {};
    unix.sa_family = AF_UNIX;
    const sockaddr* array[] = { reinterpret_cast<sockaddr*>(&one), nullptr, &unix };
    RtmfpList* list = RtmfpSocketAddress::listFromSocketAddresses(array, 3);
    ASSERT_NE(list, nullptr);
    // The null entry and the local-socket entry are skipped without failing the whole list, which
    // the caller must release.
    EXPECT_EQ(list->count(), 1);
    list->release();
    EXPECT_EQ(RtmfpSocketAddress::listFromSocketAddresses(nullptr, 2), nullptr);
}

TEST_F(RtmfpRandomSources, DevicesAndParkMiller)
{
    RtmfpRandomDevice fallback("/nonexistent/urandom", "/dev/random");
    // The first path cannot be opened, so the second one is used.
    EXPECT_TRUE(fallback.isOpen());
    uint8_t bytes[16];
    EXPECT_TRUE(fallback.fill(bytes, 16));
    EXPECT_TRUE(fallback.fill(bytes, 0));
    RtmfpRandomDevice none("/nonexistent/a", "/nonexistent/b");
    EXPECT_FALSE(none.isOpen());
    EXPECT_FALSE(none.fill(bytes, 4));
    RtmfpRandom noSource(nullptr);
    EXPECT_FALSE(noSource.fill(bytes, 4)) << "fails, does not abort";
    RtmfpRandom system;
    EXPECT_TRUE(system.fill(bytes, 16));

    RtmfpMinStdRandom r(1);
    EXPECT_EQ(r.next(), 16807u);
    r.seed(2147483646u);
    // The seed is the modulus 2147483647 less 1, which acts as -1, so the result is 2147483647 -
    // 16807.
    EXPECT_EQ(r.next(), 2147466840u);
    r.seed(0);
    // A state of 0 would stay 0 under multiplication, so a seed of 0 has to be replaced by
    // something else.
    EXPECT_NE(r.next(), 0u);
    // Against the plain 64-bit formula.
    uint64_t state = 12345;
    r.seed(12345);
    for (int i = 0; i < 100000; ++i) {
        // The product can reach about 2^45, so the reference formula needs 64 bits.
        state = state * 16807 % 2147483647;
        ASSERT_EQ(r.next(), state);
    }
}

// Time stands still until a test moves it, which makes the firing times below exact.
class ManualTimers : public RtmfpTimerList {
public:
    int32_t time = 0;
    int changes = 0;
    int32_t now() const override { return time; }
    void changed() override { ++changes; }
};

TEST_F(RtmfpTimers, PeriodsWrapOrderAndReschedules)
{
    ManualTimers list;
    std::vector<int> fired;
    struct Context {
        std::vector<int>* fired;
        int id;
    };
    auto* periodic = new RtmfpTimer([](RtmfpTimer*, int32_t now, RtmfpObject*) {}, nullptr, false);
    list.time = 900;
    ASSERT_TRUE(list.scheduleTimer(periodic, 100, 100));
    EXPECT_EQ(periodic->fireTime(), 1000);
    list.time = 1350;
    EXPECT_EQ(list.runDue(), 1);
    // One call fires once however many periods have passed. The next time stays on the original
    // grid, 1000 + 4 * 100, and is not 1350 + 100.
    EXPECT_EQ(periodic->fireTime(), 1400) << "missed periods are skipped";
    EXPECT_EQ(list.count(), 1);

    // A callback that reschedules its own periodic timer keeps its time.
    auto* self = new RtmfpTimer([](RtmfpTimer* t, int32_t, RtmfpObject*) { t->setFireTime(5000); }, nullptr, false);
    list.time = 1400;
    ASSERT_TRUE(list.scheduleTimer(self, 0, 50));
    // periodic is due at 1400 as well, so this run has both timers to fire. The time that self
    // sets in its callback must not be overwritten by its period of 50.
    list.runDue();
    EXPECT_EQ(self->fireTime(), 5000);
    self->cancel();
    EXPECT_FALSE(list.scheduleTimer(self, 1)) << "cancel is final";
    EXPECT_FALSE(self->fire(6000));
    periodic->cancel();
    EXPECT_EQ(list.count(), 0);
    // A cancelled timer may outlive its list and be cancelled again.
    {
        auto* shortLived = new ManualTimers;
        auto* orphan = new RtmfpTimer(nullptr, nullptr, false);
        ASSERT_TRUE(shortLived->scheduleTimer(orphan, 10));
        orphan->cancel();
        // Cancelling cuts the link to the list, so the second cancel below has no released list to
        // reach.
        EXPECT_EQ(orphan->schedule(), nullptr);
        shortLived->release();
        orphan->cancel();
        orphan->release();
    }

    // Across the wrap of the clock.
    list.time = 0x7ffffff0;
    auto* wrapping = new RtmfpTimer(nullptr, nullptr, false);
    ASSERT_TRUE(list.scheduleTimer(wrapping, 0x20));
    // 0x7ffffff0 + 0x20 is 0x80000010, negative as a signed 32-bit time. Due times must be judged
    // by their difference from now, here 32; a plain comparison would fire the timer at once.
    EXPECT_LT(wrapping->fireTime(), 0);
    EXPECT_EQ(list.timeUntilNext(1000), 32);
    EXPECT_EQ(list.runDue(), 0);
    list.time = int32_t(0x80000010u);
    EXPECT_EQ(list.timeUntilNext(1000), 0);
    EXPECT_EQ(list.runDue(), 1);
    // The one-shot timer left the list when it fired, and with nothing scheduled the argument
    // itself comes back.
    EXPECT_EQ(list.timeUntilNext(77), 77);
    int32_t next = 0;
    EXPECT_FALSE(list.nextFireTime(next));

    // Equal times fire in creation order.
    std::vector<RtmfpObject*> order;
    struct Tag : RtmfpObject {
        explicit Tag(std::vector<RtmfpObject*>& o) : order(o) {}
        std::vector<RtmfpObject*>& order;
    };
    Tag tag(order);
    auto recorder = [](RtmfpTimer* t, int32_t, RtmfpObject* argument) { static_cast<Tag*>(argument)->order.push_back(t); };
    auto* firstMade = new RtmfpTimer(recorder, &tag, true);
    auto* secondMade = new RtmfpTimer(recorder, &tag, true);
    list.time = 0;
    // Scheduled in reverse of their creation, so the order recorded below cannot come from the
    // order of scheduling.
    ASSERT_TRUE(list.scheduleTimer(secondMade, 10));
    ASSERT_TRUE(list.scheduleTimer(firstMade, 10));
    list.time = 10;
    EXPECT_EQ(list.runDue(), 2);
    EXPECT_EQ(order, (std::vector<RtmfpObject*> { firstMade, secondMade }));
    // The tag's own reference and one for each of the two timers, still held after they have
    // fired.
    EXPECT_EQ(tag.referenceCount(), 3) << "the timers hold their argument";

    ManualTimers other;
    // A one-shot timer that has fired can be scheduled again, unlike a cancelled one.
    ASSERT_TRUE(list.scheduleTimer(firstMade, 100));
    EXPECT_FALSE(other.scheduleTimer(firstMade, 5)) << "a timer on another list stays there";
    EXPECT_EQ(firstMade->schedule(), &list);
    EXPECT_GT(list.changes, 0);

    for (RtmfpTimer* t : { periodic, self, wrapping, firstMade, secondMade })
        t->release();
}

}
