// Joining groups through a connection's groups engine: groups shared by
// name and closed with their last handle, members over real UDP loopback
// sockets hearing neighbours, posts, routed messages and replicated
// objects through their handles' listeners, and the handle's operations.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/engine/EngineMembers.h"
#include "tests/net/realtime/rtmfp/engine/LanMember.h"
#include "tests/support/ChildProcess.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/group/GroupDelegate.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/GroupPeerRecord.h"
#include "net/realtime/rtmfp/group/GroupReplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

using RtmfpGroupJoinTest = RtmfpHeapTest;
using namespace rtmfpgroup;

// Routing, object replication and posting, then the marker.
const std::string kAll = "G:01000102010300";

std::string pythonGroupAddressOf(const std::string& peerId)
{
    const qx::test::ToolRun run = qx::test::runShell("/usr/bin/python3 -c \"import hashlib; print(hashlib.sha256(bytes.fromhex('210f" +
                                                     peerId + "')).hexdigest())\"");
    EXPECT_TRUE(run.succeeded()) << run.output;
    std::string out = run.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// A and B join one group; B is told of A (no server here, so straight to
// the core with A's socket address).
struct JoinedPair : EngineMembers {
    explicit JoinedPair(const std::string& specifier = kAll, uint32_t seed = 2771) : EngineMembers(2, seed)
    {
        if (!ready() || !(a = (*this)[0].join(specifier)) || !(b = (*this)[1].join(specifier)))
            return;
        const WireAddress address = (*this)[0].address();
        b->core()->addNeighbor((*this)[0].identity(), &address);
        advance(5000);
    }
    bool joined() const { return a && b && a->core()->neighborCount() == 1 && b->core()->neighborCount() == 1; }
    RtmfpGroupHandle* a = nullptr;
    RtmfpGroupHandle* b = nullptr;
};

TEST_F(RtmfpGroupJoinTest, GroupsAreSharedByNameAndCloseWithTheirLastHandle)
{
    EngineMembers one(1, 2770);
    ASSERT_TRUE(one.ready());
    EngineMember& m = one[0];
    EXPECT_EQ(m.engine->joinGroup("G:0100", nullptr, nullptr), nullptr);
    EXPECT_EQ(m.join("g:0100"), nullptr);
    EXPECT_EQ(m.join("G:0100027f03"), nullptr);
    EXPECT_EQ(m.engine->groupCount(), 0u);

    // Equal before the marker: one group; the later join's bootstrap peer
    // is ignored without a server.
    RtmfpGroupHandle* first = m.join("G:0100");
    RtmfpGroupHandle* second = m.join("G:010000030b1234");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->group(), second->group());
    EXPECT_EQ(m.engine->groupCount(), 1u);
    GroupCore* core = first->core();
    EXPECT_EQ(core->peerExpiry(), RtmfpEngine::kMemberLifetime);
    EXPECT_EQ(core->receiveMode(), int(GroupCore::kExact));
    EXPECT_TRUE(core->peers().empty());
    EXPECT_EQ(first->group()->version(), 1);
    EXPECT_EQ(first->group()->identityText(), "G:0100");
    // The name is the hex of the identity digest (python3: hashlib.sha256(b"G:0100")).
    const GroupBytes& name = first->group()->name();
    EXPECT_EQ(std::string(name.begin(), name.end() - 1), "cb623754537c8a327233ef912d4f39a3d89064a55e1b7bddacba2cece48dd98b");

    // The server channel asked for without a server: joined without one.
    RtmfpGroupHandle* channel = m.join("G:0100010c00");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->group()->serverChannel(), nullptr);
    channel->close();

    // Version 2 names another group.
    RtmfpGroupHandle* v2 = m.join("G:0100027f02");
    ASSERT_NE(v2, nullptr);
    EXPECT_NE(v2->group(), first->group());
    EXPECT_EQ(v2->group()->version(), 2);
    EXPECT_EQ(m.engine->groupCount(), 2u);

    first->close();
    EXPECT_FALSE(first->isOpen());
    EXPECT_FALSE(second->group()->closed());
    RtmfpGroup* shared = second->group();
    second->close();
    EXPECT_TRUE(shared->closed());
    EXPECT_TRUE(core->closing());
    EXPECT_EQ(m.engine->groupCount(), 1u);
    // The name can be joined again: a new group and core.
    RtmfpGroupHandle* again = m.join("G:0100");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->core(), core);
    EXPECT_FALSE(again->group()->closed());

    // The engine's teardown closes every group and handle.
    m.engine->close();
    EXPECT_FALSE(again->isOpen());
    EXPECT_FALSE(v2->isOpen());
    EXPECT_EQ(m.engine->groupCount(), 0u);
    EXPECT_EQ(m.join("G:0100"), nullptr);
}

// A join that cannot open its group's core (a core of that name is open
// in the service already) leaves nothing behind: no group in the table, no
// multicast socket or address, no timer, and the group it made on the way
// is gone (the reference it took of the engine given back). Once the name
// is free the same text joins, with all of that.
TEST_F(RtmfpGroupJoinTest, AJoinThatFailsLeavesNothingBehind)
{
    lanmember::LanMember m(2792);
    ASSERT_TRUE(m.bound && m.engine);
    // Member updates, the server channel, multicast and a kept stream
    // before the marker; an IP multicast address after it.
    const std::string text = "G:011b010c0101" "0321abcd" "00" "070aef0102037530";
    GroupSpecifier spec;
    GroupBytes name;
    ASSERT_TRUE(GroupSpecifier::parse(text, spec) && spec.groupName(name));
    GroupDelegate squatter;
    GroupCore* taken = m.engine->service()->openGroupCore(name, GroupBytes { 1 }, &squatter, nullptr);
    ASSERT_NE(taken, nullptr);
    const int32_t engineReferences = m.engine->referenceCount();
    const int32_t timers = m.instance->timers()->count();

    EXPECT_EQ(m.join(text), nullptr);
    EXPECT_EQ(m.engine->groupCount(), 0u);
    EXPECT_EQ(m.engine->group(name), nullptr);
    EXPECT_TRUE(m.sockets.opened.empty());
    EXPECT_EQ(m.engine->multicastGroup(0), nullptr);
    EXPECT_EQ(m.instance->timers()->count(), timers);
    EXPECT_EQ(m.engine->referenceCount(), engineReferences);
    EXPECT_EQ(m.engine->service()->group(name), taken);

    taken->close();
    RtmfpGroupHandle* handle = m.join(text);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(m.engine->group(name), handle->group());
    EXPECT_EQ(m.sockets.opened.size(), 1u);
    EXPECT_GT(m.instance->timers()->count(), timers);
    EXPECT_GT(m.engine->referenceCount(), engineReferences);
    EXPECT_NE(handle->group()->mac(), nullptr);
    EXPECT_EQ(handle->group()->keptStreamsWaiting(), 1u);
}

TEST_F(RtmfpGroupJoinTest, MembersHearTheGroupThroughTheirListenersInOrder)
{
    JoinedPair pair;
    ASSERT_TRUE(pair.joined());
    EngineMember& a = pair[0];
    EngineMember& b = pair[1];
    // Each neighbour once, with its group address as Python computes it.
    ASSERT_EQ(b.listener.lines('+').size(), 1u);
    const std::string aPeer = a.engine->ownPeerId();
    const std::string bPeer = b.engine->ownPeerId();
    EXPECT_EQ(b.listener.lines('+')[0], "+" + pythonGroupAddressOf(aPeer) + " " + aPeer);
    EXPECT_EQ(a.listener.lines('+'), (std::vector<std::string> { "+" + pythonGroupAddressOf(bPeer) + " " + bPeer }));
    RtmfpUInt256 converted;
    ASSERT_TRUE(convertPeerIdToGroupAddress(aPeer, converted));
    EXPECT_EQ(groupAddressText(converted), pythonGroupAddressOf(aPeer));

    // A second handle on A, started later, hears B through its replay.
    LoggingListener late;
    RtmfpGroupHandle* lateHandle = a.join(kAll, &late);
    ASSERT_NE(lateHandle, nullptr);
    EXPECT_TRUE(late.log.empty());
    pair.advance(200);
    EXPECT_EQ(late.log, a.listener.lines('+'));

    // A post reaches B's handle (and not A's own).
    const std::string post = "a posting of more than sixteen bytes";
    a.listener.log.clear();
    b.listener.log.clear();
    ASSERT_TRUE(pair.a->post(reinterpret_cast<const uint8_t*>(post.data()), post.size()));
    pair.advance(2000);
    EXPECT_EQ(b.listener.lines('P'), (std::vector<std::string> { "P " + post }));
    EXPECT_TRUE(a.listener.lines('P').empty());

    // Routed messages: from the neighbour's address, not local; one sent
    // to the own address is delivered locally.
    const std::string hello = "hello";
    const auto* bytes = reinterpret_cast<const uint8_t*>(hello.data());
    EXPECT_EQ(pair.a->sendToNeighbor(bytes, hello.size(), RtmfpGroupHandle::kAllNeighbors), 0);
    const std::string bAddress = groupAddressText(b.engine->service()->ownAddress());
    EXPECT_EQ(pair.a->sendToNearest(bytes, hello.size(), bAddress.c_str(), nullptr, nullptr), 0);
    pair.advance(1000);
    const std::string aAddress = groupAddressText(a.engine->service()->ownAddress());
    EXPECT_EQ(b.listener.lines('S'), (std::vector<std::string> { "S " + aAddress + " 0 hello", "S " + aAddress + " 0 hello" }));
    EXPECT_EQ(pair.b->sendToNearest(bytes, hello.size(), bAddress.c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(b.listener.lines('S').back(), "S " + bAddress + " 1 hello");

    // Replication: B wants 0-1, A has them and answers each request it hears.
    b.listener.log.clear();
    ASSERT_TRUE(pair.a->updateHaveObjects(0, 1, true));
    ASSERT_TRUE(pair.b->updateWantObjects(0, 1, true));
    for (int round = 0; round < 40 && b.listener.lines('R').size() < 2; ++round) {
        pair.advance(500);
        for (uint32_t id : a.listener.requests) {
            const std::string object = "object-" + std::to_string(id);
            ASSERT_TRUE(pair.a->writeRequestedObject(id, reinterpret_cast<const uint8_t*>(object.data()), object.size()));
        }
        a.listener.requests.clear();
    }
    ASSERT_EQ(b.listener.lines('R').size(), 2u);
    // Every index: the fetch notice before its result; A heard both requests.
    for (const char* index : { "0", "1" }) {
        auto at = [&](const std::string& line) { return std::find(b.listener.log.begin(), b.listener.log.end(), line); };
        auto fetch = at(std::string("F ") + index);
        auto result = std::find_if(b.listener.log.begin(), b.listener.log.end(),
                                   [&](const std::string& l) { return l.rfind(std::string("R ") + index + " object-", 0) == 0; });
        EXPECT_TRUE(fetch != b.listener.log.end() && result != b.listener.log.end() && fetch < result) << index;
    }
    EXPECT_EQ(a.listener.lines('Q'), (std::vector<std::string> { "Q 0", "Q 1" }));

    // A closed handle hears nothing more; the group stays for the other.
    lateHandle->close();
    late.log.clear();
    ASSERT_TRUE(pair.b->post(reinterpret_cast<const uint8_t*>(post.data()), 5));
    pair.advance(2000);
    EXPECT_TRUE(late.log.empty());
    EXPECT_EQ(a.listener.lines('P').size(), 1u);
    EXPECT_FALSE(pair.a->group()->closed());

    // B leaves: A hears the neighbour go.
    pair.b->close();
    pair.advance(3000);
    EXPECT_EQ(a.listener.lines('-'), (std::vector<std::string> { "-" + bAddress + " " + bPeer }));
}

TEST_F(RtmfpGroupJoinTest, RightsAndFlagsOfTheSpecifierGateTheOperations)
{
    // Routing alone: no post right, posts of others not reported, no
    // replication.
    JoinedPair pair("G:010000");
    ASSERT_TRUE(pair.joined());
    const uint8_t m[] = { 'm' };
    EXPECT_FALSE(pair.a->post(m, 1));
    EXPECT_FALSE(pair.a->updateHaveObjects(0, 1, true));
    EXPECT_FALSE(pair.a->writeRequestedObject(1, m, 1));
    EXPECT_FALSE(pair.a->denyRequestedObject(1));
    EXPECT_EQ(pair.a->sendToNeighbor(m, 1, RtmfpGroupHandle::kNextIncreasing), 0);

    struct Row {
        const char* address;
        const char* from;
        const char* to;
        int result;
    };
    const std::string own = groupAddressText(pair[0].engine->service()->ownAddress());
    const std::vector<Row> rows = {
        { own.c_str(), "00", nullptr, RtmfpGroupHandle::kRefused },
        { own.c_str(), nullptr, "ff", RtmfpGroupHandle::kRefused },
        { own.c_str(), "0g", "ff", RtmfpGroupHandle::kRefused },
        { "xy", nullptr, nullptr, RtmfpGroupHandle::kRefused },
        { nullptr, nullptr, nullptr, RtmfpGroupHandle::kRefused },
        { own.c_str(), nullptr, nullptr, GroupCore::kDeliveredLocally },
        // Empty texts are zero: the range holds only address zero.
        { own.c_str(), "", "", GroupCore::kNoRoute },
    };
    for (const Row& row : rows)
        EXPECT_EQ(pair.a->sendToNearest(m, 1, row.address, row.from, row.to), row.result) << (row.address ? row.address : "null");

    // Address texts: two digits give the first byte, the rest zero; an odd
    // last digit fills the high nibble.
    RtmfpUInt256 n;
    ASSERT_TRUE(parseGroupAddressText("ab", n));
    EXPECT_EQ(groupAddressText(n), "ab" + std::string(62, '0'));
    ASSERT_TRUE(parseGroupAddressText("abc", n));
    EXPECT_EQ(groupAddressText(n), "abc" + std::string(61, '0'));
    ASSERT_TRUE(parseGroupAddressText("", n));
    EXPECT_TRUE(n.isZero());
    ASSERT_TRUE(parseGroupAddressText((std::string(64, 'F') + "zz").c_str(), n));
    EXPECT_EQ(groupAddressText(n), std::string(64, 'f'));
    EXPECT_FALSE(parseGroupAddressText("0x", n));
    EXPECT_FALSE(parseGroupAddressText(nullptr, n));

    // Posting enabled without the right (a digest and no password): post
    // fails.
    JoinedPair guarded("G:0103010000");
    ASSERT_TRUE(guarded.joined());
    EXPECT_TRUE(guarded.a->post(m, 1));
    RtmfpGroupHandle* noRight = guarded[0].join("G:010301002107" + std::string(64, '0') + "00");
    ASSERT_NE(noRight, nullptr);
    EXPECT_NE(noRight->group(), guarded.a->group());
    EXPECT_FALSE(noRight->post(m, 1));

    // After close every operation is refused.
    pair.a->close();
    EXPECT_EQ(pair.a->sendToNeighbor(m, 1, RtmfpGroupHandle::kAllNeighbors), RtmfpGroupHandle::kRefused);
    EXPECT_EQ(pair.a->sendToNearest(m, 1, own.c_str(), nullptr, nullptr), RtmfpGroupHandle::kRefused);
    EXPECT_FALSE(pair.a->post(m, 1));
}

// A publish password (salt "NaCl", digest python3's
// hashlib.sha256(b"NaCl" + b"secret")): the joined group answers its
// core's question about a swarm publisher by the bytes the publisher shows,
// never by the member's own password.
TEST_F(RtmfpGroupJoinTest, TheGroupChecksASwarmPublisherByItsPublishDigest)
{
    const std::string identity = "G:010125054e61436c1ae64ea46f1b1656b372cb1fc25e17402040909e093a7640a11f2039b073a3d500";
    JoinedPair pair(identity + "0715736563726574");
    ASSERT_TRUE(pair.joined());
    EXPECT_TRUE(pair.a->flags() & RtmfpGroupHandle::kMayPublish);
    const GroupBytes secret = { 's', 'e', 'c', 'r', 'e', 't' };
    const GroupBytes wrong = { 's', 'e', 'c', 'r', 'e', 'T' };
    struct Row {
        const char* name;
        const GroupBytes* shown;
        bool authorized;
    };
    const Row rows[] = { { "secret", &secret, true }, { "wrong", &wrong, false }, { "none", nullptr, false } };
    for (RtmfpGroupHandle* handle : { pair.a, pair.b }) {
        GroupCore* core = handle->core();
        for (const Row& row : rows)
            EXPECT_EQ(core->delegate()->swarmPublisherAuthorized(core, core->context(), row.shown), row.authorized) << row.name;
    }
    // Without a digest any publisher may; without multicast none.
    RtmfpGroupHandle* open = pair[0].join("G:010100");
    RtmfpGroupHandle* closed = pair[0].join("G:010000");
    ASSERT_TRUE(open && closed);
    EXPECT_TRUE(open->core()->delegate()->swarmPublisherAuthorized(open->core(), open->core()->context(), nullptr));
    EXPECT_FALSE(closed->core()->delegate()->swarmPublisherAuthorized(closed->core(), closed->core()->context(), &secret));
}

TEST_F(RtmfpGroupJoinTest, PeersAskedForByIdAreMarkedAndKeptDesired)
{
    JoinedPair pair;
    ASSERT_TRUE(pair.joined());
    EngineMember& a = pair[0];
    EngineMember& b = pair[1];
    const std::string aPeer = a.engine->ownPeerId();
    // No server: nothing can be asked for.
    EXPECT_FALSE(pair.b->addNeighbor(aPeer, true));
    // B's flow to A stands in for the server flow: A is then reached at
    // the server's address.
    b.engine->setServerLink(pair.b->core()->neighbours()[0]->membershipFlow());
    WireAddress server;
    ASSERT_TRUE(b.engine->serverAddress(server));
    EXPECT_EQ(server.origin(), RtmfpEngine::kServerAddressOrigin);
    for (const std::string& bad : { aPeer.substr(1), aPeer.substr(0, 62) + "zz", std::string("0") })
        EXPECT_FALSE(pair.b->addNeighbor(bad, true)) << bad;
    // The pair's setup linked A as an application neighbour; a plain link
    // (a bootstrap peer's) clears the mark, asking for it sets it again.
    GroupPeerRecord* record = pair.b->core()->peerRecord(a.identity(), false);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->flags & GroupPeerRecord::kApplicationNeighbour);
    ASSERT_TRUE(pair.b->addNeighbor(aPeer, false));
    EXPECT_FALSE(record->flags & (GroupPeerRecord::kApplicationNeighbour | GroupPeerRecord::kMemberHint));
    ASSERT_TRUE(pair.b->addNeighbor(aPeer, true));
    EXPECT_TRUE(record->flags & GroupPeerRecord::kApplicationNeighbour);
    std::vector<GroupPeerRecord*> desired;
    ASSERT_TRUE(pair.b->core()->desiredNeighbours(b.engine->service()->ownAddress(), false, desired));
    EXPECT_NE(std::find(desired.begin(), desired.end(), record), desired.end());
    // Upper-case digits name the same peer.
    std::string upper = aPeer;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_TRUE(pair.b->addMemberHint(upper));
    EXPECT_FALSE(record->flags & GroupPeerRecord::kApplicationNeighbour);
    // The link stays through all of it.
    pair.advance(2000);
    EXPECT_EQ(pair.b->core()->neighborCount(), 1);
    b.engine->setServerLink(nullptr);
    EXPECT_FALSE(b.engine->serverAddress(server));
}

} // namespace

namespace {

// Every member joins with no random picks in its desired set (its nearest
// three each side, the fingers and the peers it asked for), and the others
// link to member 0, the hub; the handles, none when a join failed.
std::vector<RtmfpGroupHandle*> hubAndSpokes(EngineMembers& members)
{
    std::vector<RtmfpGroupHandle*> handles;
    if (!members.ready())
        return handles;
    for (auto& m : members.members) {
        RtmfpGroupHandle* handle = m->join(kAll);
        if (!handle)
            return {};
        handle->core()->setFillCount(0);
        handles.push_back(handle);
    }
    const WireAddress address = members[0].address();
    for (size_t i = 1; i < handles.size(); ++i)
        handles[i]->core()->addNeighbor(members[0].identity(), &address);
    members.advance(5000);
    return handles;
}

// A hub with more links than it desires tells surplus spokes they are not
// needed; a spoke closes such a link unless it wants the hub itself. Half
// the spokes ask for the hub through their handle (a NetGroup's
// addNeighbor), half only link to it (a bootstrap peer's mode): every
// spoke that asked keeps its link, and the others lose theirs unless their
// own topology wants the hub anyway.
TEST_F(RtmfpGroupJoinTest, AnAskedForNeighbourOutlivesTheHubsNotNeeded)
{
    EngineMembers members(25, 1300);
    const std::vector<RtmfpGroupHandle*> handles = hubAndSpokes(members);
    ASSERT_FALSE(handles.empty());
    EngineMember& hub = members[0];
    const std::string hubPeer = hub.engine->ownPeerId();
    // Each spoke's link to the hub by its creation serial: a link closed
    // and made again has another.
    std::vector<uint64_t> serials(handles.size());
    for (size_t i = 1; i < handles.size(); ++i) {
        GroupMemberLink* link = handles[i]->core()->linkFor(hub.identity());
        ASSERT_TRUE(link && link->membershipFlow()) << i;
        serials[i] = link->serial();
        // Its flow to the hub stands in for the server flow.
        members[i].engine->setServerLink(link->membershipFlow());
        ASSERT_TRUE(handles[i]->addNeighbor(hubPeer, i % 2 == 1)) << i;
        members[i].engine->setServerLink(nullptr);
    }
    members.advance(300000);
    ASSERT_GT(handles[0]->core()->notNeededSent(), 0u);
    int askedKept = 0, plainKept = 0;
    for (size_t i = 1; i < handles.size(); ++i) {
        GroupMemberLink* link = handles[i]->core()->linkFor(hub.identity());
        (i % 2 == 1 ? askedKept : plainKept) += link && link->serial() == serials[i];
    }
    std::printf("spokes whose first link to the hub lasted: %d of 12 that asked for it, %d of 12 that did not\n", askedKept, plainKept);
    EXPECT_EQ(askedKept, 12);
    EXPECT_LT(plainKept, 12);
}

} // namespace

namespace {

// The member's own pruning: a hub past three times its desired links
// closes surplus links at random, but never one to a peer it asked for
// through its handle (a NetGroup's addNeighbor), even a peer its topology
// does not want.
TEST_F(RtmfpGroupJoinTest, AnOverConnectedMemberNeverClosesALinkItAskedFor)
{
    EngineMembers members(41, 1400);
    const std::vector<RtmfpGroupHandle*> handles = hubAndSpokes(members);
    ASSERT_FALSE(handles.empty());
    EngineMember& hub = members[0];
    GroupCore* core = handles[0]->core();
    ASSERT_EQ(core->links().size(), handles.size() - 1);
    // Two spokes the hub's topology does not want.
    std::vector<GroupPeerRecord*> desired;
    ASSERT_TRUE(core->desiredNeighbours(hub.engine->service()->ownAddress(), true, desired));
    std::vector<size_t> asked;
    for (size_t i = 1; i < handles.size() && asked.size() < 2; ++i) {
        GroupPeerRecord* record = core->peerRecord(members[i].identity(), false);
        ASSERT_NE(record, nullptr);
        if (std::find(desired.begin(), desired.end(), record) == desired.end())
            asked.push_back(i);
    }
    ASSERT_EQ(asked.size(), 2u);
    std::vector<uint64_t> serials;
    for (size_t i : asked) {
        GroupMemberLink* link = core->linkFor(members[i].identity());
        ASSERT_TRUE(link && link->membershipFlow());
        serials.push_back(link->serial());
        // The hub's flow to the spoke stands in for the server flow.
        hub.engine->setServerLink(link->membershipFlow());
        ASSERT_TRUE(handles[0]->addNeighbor(members[i].engine->ownPeerId(), true));
        hub.engine->setServerLink(nullptr);
        EXPECT_TRUE(core->peerRecord(members[i].identity(), false)->flags & GroupPeerRecord::kApplicationNeighbour);
    }
    members.advance(330000);
    EXPECT_GT(core->surplusClosed(), 0u) << "the hub pruned its surplus links";
    for (size_t k = 0; k < asked.size(); ++k) {
        GroupMemberLink* link = core->linkFor(members[asked[k]].identity());
        EXPECT_TRUE(link && link->serial() == serials[k]) << "spoke " << asked[k] << " kept its first link";
    }
    std::printf("hub of 40 (seed 1400): %zu links now, %u surplus links closed\n", core->links().size(), core->surplusClosed());
}

} // namespace
