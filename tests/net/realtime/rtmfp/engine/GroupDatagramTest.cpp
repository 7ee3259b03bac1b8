// A group's IP multicast addresses and datagrams, on the manual clock with
// a socket factory that records what the group asks of it (nothing goes
// on the wire here; the namespace test sends real multicast): sockets
// opened and closed, the announcement schedule, what heard datagrams do
// to it, the offers of members heard, and the size and tag checks against
// datagrams a Python reading of the format builds.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/engine/LanMember.h"

#include "net/realtime/rtmfp/engine/GroupDatagram.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using RtmfpGroupDatagramTest = RtmfpHeapTest;
using namespace rtmfpgroup;
using namespace lanmember;

// Member updates on, then the marker and 239.1.2.3:30000.
const std::string kLan = "G:011b00070aef0102037530";
// The same after the marker, with 239.1.2.4:30002 from 10.0.0.5 only.
const std::string kLanWithSource = "G:011b000b0aef01020475320a000005";
// Another group (routing as well), same address.
const std::string kOther = "G:0100011b00070aef0102037530";

// What our own datagram says, read with the group's keys.
GroupDatagramOptions readOwn(const std::string& specifier, const std::vector<uint8_t>& datagram)
{
    GroupSpecifier spec;
    EXPECT_TRUE(GroupSpecifier::parse(specifier, spec));
    uint8_t key[16];
    EXPECT_TRUE(spec.cipherKey(key));
    GroupDatagramCipher cipher;
    EXPECT_TRUE(cipher.setKeys(key, reinterpret_cast<const uint8_t*>(spec.macKey().data()), spec.macKey().size()));
    std::vector<uint8_t> plain;
    EXPECT_EQ(cipher.open(datagram.data(), datagram.size(), plain), GroupDatagramCipher::kOpened);
    GroupDatagramOptions options;
    options.read(plain.data(), plain.size());
    return options;
}

// The group keys its own MAC and AES schedules once, at its first join
// (a later join of it shares them), its announcements are byte for byte
// what the Python builder seals with the specifier's keys, and the key
// objects go with the group.
TEST_F(RtmfpGroupDatagramTest, TheGroupsOwnKeysSealItsDatagramsAndGoWithIt)
{
    LanMember m(2786);
    ASSERT_TRUE(m.bound && m.engine);
    const int32_t engineReferences = m.engine->referenceCount();
    ASSERT_TRUE(m.join(kLan));
    RtmfpGroup* group = m.group();
    RtmfpAes* encrypt = group->cipherEncrypt();
    RtmfpAes* decrypt = group->cipherDecrypt();
    RtmfpHmacSha256* mac = group->mac();
    ASSERT_TRUE(encrypt && decrypt && mac);
    EXPECT_EQ(encrypt->rounds(), 10);
    EXPECT_EQ(encrypt->isDecryptKey(), 0);
    EXPECT_EQ(decrypt->rounds(), 10);
    EXPECT_EQ(decrypt->isDecryptKey(), 1);
    GroupSpecifier spec;
    ASSERT_TRUE(GroupSpecifier::parse(kLan, spec));
    EXPECT_FALSE(group->setKeys(spec)) << "set once";
    ASSERT_TRUE(m.join(kLanWithSource));
    EXPECT_EQ(m.handles[1]->group(), group);
    EXPECT_EQ(group->cipherEncrypt(), encrypt);
    EXPECT_EQ(group->mac(), mac);

    ASSERT_TRUE(m.runUntilSent(2, 5000));
    uint8_t own[32];
    ASSERT_TRUE(m.engine->ownFingerprint(own));
    const std::vector<std::string> sealedByPython = python({ "seal " + kLan + " " + hex(groupAnnouncementPayload(own, true)),
                                                             "seal " + kLan + " " + hex(groupAnnouncementPayload(own, false)) });
    EXPECT_EQ(hex(m.sockets.sent[0].bytes), sealedByPython[0]);
    EXPECT_EQ(hex(m.sockets.sent[1].bytes), sealedByPython[0]) << "the burst solicits twice";
    // The group opens what Python seals (an announcement of another member).
    const uint64_t heardBefore = group->multicastCounters().announcementsHeard;
    m.hear(unhex(python({ "seal " + kLan + " " + hex(groupAnnouncementPayload(std::vector<uint8_t>(32, 0x41).data(), false)) })[0]),
           lanAddress(40001));
    EXPECT_EQ(group->multicastCounters().announcementsHeard, heardBefore + 1);
    EXPECT_NE(sealedByPython[1], sealedByPython[0]);

    // Ours outlives the group.
    encrypt->retain();
    for (RtmfpGroupHandle* handle : m.handles) {
        handle->close();
        handle->release();
    }
    m.handles.clear();
    EXPECT_EQ(m.engine->referenceCount(), engineReferences) << "the group is gone";
    EXPECT_EQ(encrypt->referenceCount(), 1) << "only ours is left";
    encrypt->release();
}

TEST_F(RtmfpGroupDatagramTest, AnnouncementsComeInABurstThenEvery25To30Seconds)
{
    // Several seeds: the random parts of each delay differ between them.
    for (uint32_t seed : { 2781u, 2782u, 2783u, 2784u, 2785u }) {
        SCOPED_TRACE(seed);
        LanMember m(seed);
        ASSERT_TRUE(m.bound && m.engine);
        const int32_t joined = m.host.clock;
        ASSERT_TRUE(m.join(kLan));
        ASSERT_EQ(m.sockets.opened.size(), 1u);
        EXPECT_EQ(m.sockets.opened[0].group, "239.1.2.3:30000");
        EXPECT_EQ(m.sockets.opened[0].source, "");
        EXPECT_EQ(m.sockets.opened[0].index, m.index());
        EXPECT_EQ(m.group()->multicastAddresses().begin()->second, 0) << "the socket's handle is kept";

        ASSERT_TRUE(m.runUntilSent(4, 70000));
        const auto& sent = m.sockets.sent;
        EXPECT_GE(sent[0].at - joined, 20);
        EXPECT_LE(sent[0].at - joined, 79);
        EXPECT_EQ(sent[1].at - sent[0].at, 1000);
        for (int i : { 2, 3 }) {
            EXPECT_GE(sent[size_t(i)].at - sent[size_t(i) - 1].at, 25000) << i;
            EXPECT_LE(sent[size_t(i)].at - sent[size_t(i) - 1].at, 29999) << i;
        }
        uint8_t own[32];
        ASSERT_TRUE(m.engine->ownFingerprint(own));
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].group, "239.1.2.3:30000");
            const GroupDatagramOptions o = readOwn(kLan, sent[i].bytes);
            ASSERT_EQ(o.announcements.size(), 1u);
            EXPECT_EQ(hex(o.announcements[0]), hex(own, 32));
            EXPECT_EQ(o.solicit, i < 2) << "only the burst solicits: " << i;
        }
        EXPECT_EQ(m.group()->soliciting(), 0);
    }
}

TEST_F(RtmfpGroupDatagramTest, HeardAnnouncementsPostponeOursAndASolicitBringsItForward)
{
    LanMember m(2790);
    ASSERT_TRUE(m.bound && m.engine && m.join(kLan));
    ASSERT_TRUE(m.runUntilSent(2, 2000)) << "the burst";
    const std::vector<std::string> built = python({ "announce " + fingerprintHex(1), "announce " + fingerprintHex(2) + " solicit" });
    const std::vector<std::string> sealed = python({ "seal " + kLan + " " + built[0], "seal " + kLan + " " + built[1] });
    const std::vector<uint8_t> plain = unhex(sealed[0]);
    const std::vector<uint8_t> soliciting = unhex(sealed[1]);
    const RtmfpGroup::MulticastCounters& c = m.group()->multicastCounters();

    // Another member's announcement pushes ours out 15 to 30 s.
    m.host.clock += 100;
    m.hear(plain, lanAddress(40001));
    EXPECT_EQ(c.opened, 1u);
    EXPECT_EQ(c.postponements, 1u);
    EXPECT_GE(m.untilNext(), 15000);
    EXPECT_LE(m.untilNext(), 29999);

    // Ours coming back, the burst's soliciting one included, moves nothing
    // and offers nobody.
    const int32_t before = m.untilNext();
    m.hear(m.sockets.sent[0].bytes, lanAddress(40002));
    m.hear(m.sockets.sent[1].bytes, lanAddress(40002));
    EXPECT_EQ(m.untilNext(), before);
    EXPECT_EQ(c.own, 2u);
    EXPECT_EQ(c.offersLinked, 1u);
    EXPECT_EQ(c.solicitsAnswered, 0u);

    // A solicit brings ours forward to 125-499 ms, and the next five
    // announcements heard leave it there; the sixth postpones again.
    m.hear(soliciting, lanAddress(40003));
    EXPECT_EQ(c.solicitsAnswered, 1u);
    const int32_t answer = m.untilNext();
    EXPECT_GE(answer, 125);
    EXPECT_LE(answer, 499);
    EXPECT_EQ(m.group()->unpostponed(), 5);
    for (int i = 0; i < 5; ++i)
        m.hear(plain, lanAddress(40001));
    EXPECT_EQ(m.untilNext(), answer);
    EXPECT_EQ(m.group()->unpostponed(), 0);
    m.hear(plain, lanAddress(40001));
    EXPECT_GE(m.untilNext(), 15000);

    // Our answer goes out when it is due, soliciting nothing.
    m.sockets.sent.clear();
    ASSERT_TRUE(m.runUntilSent(1, 30000));
    EXPECT_FALSE(readOwn(kLan, m.sockets.sent[0].bytes).solicit);
}

TEST_F(RtmfpGroupDatagramTest, DatagramsFailingTheSizeOrTagChecksAreDroppedAndCounted)
{
    LanMember m(2791);
    ASSERT_TRUE(m.bound && m.engine && m.join(kLan));
    const std::string ann = python({ "announce " + fingerprintHex(3) })[0];
    // After an announcement, a length of 127 that runs past the end.
    const std::string cut = ann + "7f";
    const std::vector<std::string> built = python({
        "seal " + kLan,                        // 8 bytes: the tag of no bytes
        "seal " + kLan + " " + ann,            // an announcement
        "seal " + kOther + " " + ann,          // another specifier's keys
        "seal " + kLan + " " + std::string(8176 * 2, '0'), // 8184 bytes of filling
        "seal " + kLan + " " + cut,
    });
    std::vector<uint8_t> flipped = unhex(built[1]);
    flipped.back() ^= 1;
    std::vector<uint8_t> flippedBody = unhex(built[1]);
    flippedBody[0] ^= 1;
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        int badSize, badTag, opened, offers;
    };
    const std::vector<Row> rows = {
        { "8 bytes, the tag of nothing", unhex(built[0]), 0, 0, 1, 0 },
        { "an announcement", unhex(built[1]), 0, 0, 1, 1 },
        { "8193 bytes", std::vector<uint8_t>(8193, 0), 1, 0, 0, 0 },
        { "24 + 7 bytes", std::vector<uint8_t>(31, 0), 1, 0, 0, 0 },
        { "7 bytes", std::vector<uint8_t>(7, 0), 1, 0, 0, 0 },
        { "nothing", {}, 1, 0, 0, 0 },
        { "another specifier's keys", unhex(built[2]), 0, 1, 0, 0 },
        { "a tag bit flipped", flipped, 0, 1, 0, 0 },
        { "a ciphertext bit flipped", flippedBody, 0, 1, 0, 0 },
        { "8184 bytes", unhex(built[3]), 0, 0, 1, 0 },
        { "an option cut short after an announcement", unhex(built[4]), 0, 0, 1, 1 },
    };
    const RtmfpGroup::MulticastCounters& c = m.group()->multicastCounters();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const RtmfpGroup::MulticastCounters before = c;
        m.hear(row.bytes, lanAddress(40010));
        EXPECT_EQ(c.received - before.received, 1u);
        EXPECT_EQ(c.badSize - before.badSize, uint64_t(row.badSize));
        EXPECT_EQ(c.badTag - before.badTag, uint64_t(row.badTag));
        EXPECT_EQ(c.opened - before.opened, uint64_t(row.opened));
        EXPECT_EQ(c.offersLinked - before.offersLinked, uint64_t(row.offers));
    }
    // A datagram on an index no group uses reaches nobody.
    const uint64_t received = c.received;
    m.engine->onMulticastDatagram(rows[1].bytes.data(), rows[1].bytes.size(), lanAddress(40010), 99);
    m.engine->onMulticastDatagram(rows[1].bytes.data(), rows[1].bytes.size(), lanAddress(40010), -1);
    EXPECT_EQ(c.received, received);

    // Python opens what we send.
    ASSERT_TRUE(m.runUntilSent(1, 200));
    uint8_t own[32];
    ASSERT_TRUE(m.engine->ownFingerprint(own));
    EXPECT_EQ(python({ "open " + kLan + " " + hex(m.sockets.sent[0].bytes) })[0], "options 26:" + hex(own, 32) + " 42:");
    EXPECT_EQ(python({ "open " + kOther + " " + hex(m.sockets.sent[0].bytes) })[0], "bad-tag");
}

TEST_F(RtmfpGroupDatagramTest, TheFirstTenAnnouncementsHeardAreLinkedAndTheRestOnlyRecorded)
{
    LanMember m(2792);
    ASSERT_TRUE(m.bound && m.engine && m.join(kLan));
    // Ten members, then the first again and an eleventh: the count is of
    // announcements, not of members.
    std::vector<std::string> requests;
    for (int i = 1; i <= 10; ++i)
        requests.push_back("announce " + fingerprintHex(i));
    requests.push_back("announce " + fingerprintHex(1));
    requests.push_back("announce " + fingerprintHex(11));
    std::vector<std::string> seals;
    for (const std::string& payload : python(requests))
        seals.push_back("seal " + kLan + " " + payload);
    const std::vector<std::string> datagrams = python(seals);
    for (size_t i = 0; i < datagrams.size(); ++i)
        m.hear(unhex(datagrams[i]), lanAddress(41000 + int(i)));
    const RtmfpGroup::MulticastCounters& c = m.group()->multicastCounters();
    EXPECT_EQ(m.group()->lanConnects(), RtmfpGroup::kLanConnectLimit);
    EXPECT_EQ(c.offersLinked, 10u);
    EXPECT_EQ(c.offersRecorded, 2u);
    GroupCore* core = m.group()->core();
    for (int i = 1; i <= 10; ++i)
        EXPECT_NE(core->linkFor(identityOf(fingerprintHex(i))), nullptr) << i;
    const GroupBytes eleventh = identityOf(fingerprintHex(11));
    EXPECT_EQ(core->linkFor(eleventh), nullptr) << "recorded only";
    EXPECT_NE(core->peerRecord(eleventh, false), nullptr);
}

TEST_F(RtmfpGroupDatagramTest, AddressesOpenOnceAreListenedToBySourceAndCloseWithTheGroup)
{
    LanMember m(2793);
    ASSERT_TRUE(m.bound && m.engine);
    RtmfpGroupHandle* first = m.join(kLan);
    ASSERT_TRUE(first && m.runUntilSent(2, 2000));
    // The same group again: the known address opens nothing; the new
    // source-specific one opens a listening socket and starts a burst.
    RtmfpGroupHandle* second = m.join(kLanWithSource);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->group(), first->group());
    ASSERT_EQ(m.sockets.opened.size(), 2u);
    EXPECT_EQ(m.sockets.opened[1].group, "239.1.2.4:30002");
    EXPECT_EQ(m.sockets.opened[1].source, "10.0.0.5");
    EXPECT_EQ(first->group()->soliciting(), 2);
    m.sockets.sent.clear();
    ASSERT_TRUE(m.runUntilSent(2, 2000));
    for (const auto& s : m.sockets.sent)
        EXPECT_EQ(s.group, "239.1.2.3:30000") << "a source-specific address is only listened to";

    // Closing the last handle closes both sockets and gives their indexes
    // back.
    std::vector<int32_t> indexes;
    for (const MulticastAddressSpec& spec : first->group()->multicastAddresses())
        indexes.push_back(spec.first);
    RtmfpGroup* group = first->group();
    group->retain();
    first->close();
    second->close();
    EXPECT_TRUE(group->closed());
    std::sort(m.sockets.closed.begin(), m.sockets.closed.end());
    EXPECT_EQ(m.sockets.closed, (std::vector<int32_t> { 0, 1 }));
    for (int32_t index : indexes)
        EXPECT_EQ(m.engine->multicastGroup(index), nullptr);
    int32_t at = 0;
    EXPECT_FALSE(group->nextAnnouncement(at));
    m.sockets.sent.clear();
    m.host.clock += 60000;
    m.instance->runTimers();
    EXPECT_TRUE(m.sockets.sent.empty());
    group->release();
}

TEST_F(RtmfpGroupDatagramTest, WithoutMemberUpdatesNothingIsAnnouncedOrOffered)
{
    LanMember m(2794);
    ASSERT_TRUE(m.bound && m.engine);
    const std::string quiet = "G:010000070aef0102037530";
    ASSERT_TRUE(m.join(quiet));
    EXPECT_EQ(m.sockets.opened.size(), 1u);
    int32_t at = 0;
    EXPECT_FALSE(m.group()->nextAnnouncement(at));
    m.hear(unhex(python({ "seal " + quiet + " " + python({ "announce " + fingerprintHex(5) + " solicit" })[0] })[0]), lanAddress(40020));
    EXPECT_EQ(m.group()->multicastCounters().opened, 1u);
    EXPECT_EQ(m.group()->multicastCounters().offersLinked, 0u);
    EXPECT_TRUE(m.group()->core()->links().empty());
    EXPECT_FALSE(m.runUntilSent(1, 31000));
    // The engine's close closes the sockets of the groups it closes.
    m.engine->close();
    EXPECT_EQ(m.sockets.closed, (std::vector<int32_t> { 0 }));
    EXPECT_EQ(m.engine->multicastSockets(), nullptr);
}

} // namespace
