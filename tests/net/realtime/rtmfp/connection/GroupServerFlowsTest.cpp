// A group's flows with its server over real RTMFP sessions: connections
// to the test peers' RTMFP server (a Python server on loopback, written
// from the flows' format) join a group with the server channel on. The
// server tells a member of another on its own flow back on the channel
// (to link with, or only to record), and relays a stream named "live" on
// flows of its own: the fragments reach the member's handle, the one the
// server left out is asked for and delivered, one the member holds is
// given back, the report goes on the member's reply flow, a second relay
// flow of the stream is closed, and the stream's end closes the relay
// after a last report. A stream of the member's own that the server
// relays has no IP multicast statistics: its reports start at option 0.

#include "tests/net/realtime/peers/TestPeer.h"
#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/connection/ServerOwner.h"
#include "tests/net/realtime/rtmfp/crypto/HexText.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/engine/LoggingListener.h"

#include "net/realtime/rtmfp/connection/RtmfpConnection.h"
#include "net/realtime/rtmfp/engine/GroupAddressText.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/engine/RtmfpGroup.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupHandle.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupMediaPublisher.h"
#include "net/realtime/rtmfp/group/GroupPeerRecord.h"

#include <gtest/gtest.h>

#include "tests/support/FileText.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using RtmfpGroupServerFlowsTest = RtmfpHeapTest;

// Multicast and the server channel, then the marker.
const std::string kChannelGroup = "G:0101010c00";

// One connection to the server whose groups are ready, with one handle.
struct ChannelMember {
    ChannelMember(const peertest::TestPeer& server, uint32_t seed) : connection(&owner, new SeededSource(seed))
    {
        owner.connection = &connection;
        const std::string url = "rtmfp://127.0.0.1:" + std::to_string(server.port()) + "/live";
        owner.queue(rtmfpcommand::command("connect", 1, { { "app", "live" }, { "tcUrl", url } }));
        ready = connection.connect(url, "127.0.0.1", uint16_t(server.port())) == 1 &&
                owner.replyTo(1).code == "NetConnection.Connect.Success" && connection.serverConnected() &&
                qx::test::waitFor([&] { return owner.heardOf("event 11"); }, qx::test::Milliseconds(5000), "the groups ready");
    }
    ~ChannelMember()
    {
        onThread([&] {
            if (handle) {
                handle->close();
                handle->release();
                handle = nullptr;
            }
        });
        connection.close();
    }
    bool onThread(const std::function<void()>& call) { return connection.callOnRtmfpThread(call) == RtmfpCallQueue::Result::Ran; }
    // Joined, with the server channel open, and playing 'name' (none:
    // not playing) before anything of the server's can come.
    bool join(const char* name = nullptr)
    {
        bool ok = false;
        onThread([&] {
            handle = connection.engine()->joinGroup(kChannelGroup, nullptr, &listener);
            ok = handle && handle->group()->serverChannel() && (!name || handle->play(name));
        });
        return ok;
    }
    std::string peerId()
    {
        std::string id;
        onThread([&] { id = connection.engine()->ownPeerId(); });
        return id;
    }
    // The handle's neighbour lines ("+address peer").
    std::vector<std::string> neighbourLines()
    {
        std::vector<std::string> copy;
        onThread([&] { copy = listener.lines('+'); });
        return copy;
    }
    std::vector<std::string> streamLines()
    {
        std::vector<std::string> copy;
        onThread([&] { copy = listener.streamLines(); });
        return copy;
    }

    ServerOwner owner;
    RtmfpConnection connection;
    LoggingListener listener;
    RtmfpGroupHandle* handle = nullptr;
    bool ready = false;
};

bool logged(const peertest::TestPeer& server, const std::string& line)
{
    const std::vector<std::string> log = server.logSoFar();
    return std::find(log.begin(), log.end(), line) != log.end();
}

bool waitForLine(const peertest::TestPeer& server, const std::string& line, int ms = 15000)
{
    return qx::test::waitFor([&] { return logged(server, line); }, qx::test::Milliseconds(ms), "the server's \"" + line + "\"");
}

// The lines that begin with 'word' and a space, the word left off.
std::vector<std::string> linesOf(const std::vector<std::string>& log, const std::string& word)
{
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind(word + " ", 0) == 0)
            out.push_back(line.substr(word.size() + 1));
    return out;
}

// Where a line is in the log; the log's size when it is not there.
size_t positionOf(const std::vector<std::string>& log, const std::string& line)
{
    return size_t(std::find(log.begin(), log.end(), line) - log.begin());
}

TEST_F(RtmfpGroupServerFlowsTest, TheServersFlowBackOnTheChannelLinksOrRecordsAMember)
{
    struct Row {
        const char* mode;
        bool linked;
    };
    for (const Row row : { Row { "link", true }, Row { "record", false } }) {
        SCOPED_TRACE(row.mode);
        // Bounded: a session between the members can keep the server
        // from seeing every session closed.
        peertest::TestPeer server("rtmfp_server.py", std::string("rtmfp-introduce-") + row.mode, { "--introduce", row.mode, "--bound", "20" });
        ASSERT_TRUE(server.ready());
        ChannelMember a(server, 2781), b(server, 2782);
        ASSERT_TRUE(a.ready && b.ready);
        ASSERT_TRUE(a.join());
        ASSERT_TRUE(qx::test::waitFor([&] { return linesOf(server.logSoFar(), "channel").size() == 1; }, qx::test::Milliseconds(10000),
                                      "A's channel"));
        ASSERT_TRUE(b.join());
        // The server tells B of A by A's fingerprint: A's own peer ID.
        const std::string aId = a.peerId();
        ASSERT_TRUE(waitForLine(server, "introduced " + aId));
        GroupBytes fingerprint, identity;
        ASSERT_TRUE(rtmfpgroup::decodePeerId(aId, fingerprint) && rtmfpgroup::identityOfFingerprint(fingerprint, identity));
        if (row.linked) {
            // Linked: A becomes B's neighbour (reached through the
            // server's introduction), an ordinary member, no hint.
            EXPECT_TRUE(qx::test::waitFor([&] {
                const std::vector<std::string> lines = b.neighbourLines();
                return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.size() > 64 && l.substr(l.size() - 64) == aId; });
            }, qx::test::Milliseconds(15000), "A as B's neighbour"));
            uint8_t flags = 0xff;
            ASSERT_TRUE(b.onThread([&] {
                if (GroupPeerRecord* record = b.handle->core()->peerRecord(identity, false))
                    flags = record->flags;
            }));
            EXPECT_EQ(flags & GroupPeerRecord::kMemberHint, 0) << int(flags);
        } else {
            // Recorded: B knows A as a member hint and links with nobody.
            uint8_t flags = 0;
            int neighbours = -1;
            EXPECT_TRUE(qx::test::waitFor([&] {
                b.onThread([&] {
                    GroupPeerRecord* record = b.handle->core()->peerRecord(identity, false);
                    flags = record ? record->flags : 0;
                    neighbours = b.handle->core()->neighborCount();
                });
                return flags != 0;
            }, qx::test::Milliseconds(10000), "A recorded by B"));
            EXPECT_NE(flags & GroupPeerRecord::kMemberHint, 0) << int(flags);
            EXPECT_EQ(neighbours, 0);
            EXPECT_TRUE(b.neighbourLines().empty());
        }
    }
}

// The stream's lines at the member: published, attached, the five
// fragments in order (the third asked of the server), the end.
std::vector<std::string> relayedLines()
{
    std::vector<std::string> out { "N live", "A" };
    for (int k = 1; k <= 5; ++k)
        out.push_back("M " + std::to_string(k) + " 1 fragment " + std::to_string(k));
    out.push_back("U live");
    return out;
}

TEST_F(RtmfpGroupServerFlowsTest, AStreamTheServerRelaysOnItsFlowReachesTheHandle)
{
    // Fragments 1, 2, 4 and 5; 3 only when asked for; 1 again.
    peertest::TestPeer server("rtmfp_server.py", "rtmfp-relay", { "--relay", "5,3", "--bound", "30" });
    ASSERT_TRUE(server.ready());
    ChannelMember member(server, 2783);
    ASSERT_TRUE(member.ready);
    ASSERT_TRUE(member.join("live"));
    EXPECT_TRUE(qx::test::waitFor([&] { return member.streamLines().size() >= relayedLines().size(); }, qx::test::Milliseconds(20000),
                                  "the relayed stream's end"));
    EXPECT_EQ(member.streamLines(), relayedLines());
    const std::vector<std::string> relays = linesOf(server.logSoFar(), "relay");
    ASSERT_EQ(relays.size(), 1u);
    // The stream's end closes the relay flow, after a last report.
    EXPECT_TRUE(waitForLine(server, "closed " + relays[0]));
    const std::vector<std::string> log = server.logSoFar();
    // The fragment it held already given back, the missing one asked for
    // (once: the server answered).
    EXPECT_EQ(linesOf(log, "refused"), (std::vector<std::string> { "1" }));
    EXPECT_EQ(linesOf(log, "fetch"), (std::vector<std::string> { "3" }));
    // Reports: the one asked for after the fetch, and the last. IP
    // multicast (13, 14: nothing heard) first, then 0 the highest
    // fragment delivered, 1 and 2 fragments and bytes delivered (five of
    // "fragment K"), 3 and 4 fragments and bytes taken from the server
    // (each with its flags and index), then the stream's peer counters
    // (no peers).
    const std::string expected = "13=0 14=0 0=5 1=5 2=50 3=5 4=60 5=0 6=0 7=0 8=0 9=0 10=0 11=0 12=0";
    EXPECT_EQ(linesOf(log, "report"), (std::vector<std::string> { expected, expected }));
    EXPECT_LT(positionOf(log, "fetch 3"), positionOf(log, "report " + expected));
    EXPECT_LT(positionOf(log, "report " + expected), positionOf(log, "closed " + relays[0]));
    // The replies came on one flow of the member's, "FC", returning on
    // the relay.
    size_t replyFlows = 0;
    for (const std::string& flow : linesOf(log, "flow"))
        replyFlows += flow.size() > 5 && flow.substr(flow.size() - 5) == " 4643";
    EXPECT_EQ(replyFlows, 1u);
}

TEST_F(RtmfpGroupServerFlowsTest, ASecondRelayFlowOfARelayedStreamIsClosed)
{
    peertest::TestPeer server("rtmfp_server.py", "rtmfp-second-relay", { "--relay", "5,3", "--second-relay", "--bound", "30" });
    ASSERT_TRUE(server.ready());
    ChannelMember member(server, 2784);
    ASSERT_TRUE(member.ready);
    ASSERT_TRUE(member.join("live"));
    // The server describes the stream again on a second flow once the
    // report came; the member closes that flow, and the server then ends
    // the stream on the first, which the member still takes.
    ASSERT_TRUE(qx::test::waitFor([&] { return linesOf(server.logSoFar(), "relay").size() == 2; }, qx::test::Milliseconds(20000),
                                  "the second relay flow"));
    const std::vector<std::string> relays = linesOf(server.logSoFar(), "relay");
    EXPECT_TRUE(waitForLine(server, "closed " + relays[1]));
    EXPECT_TRUE(qx::test::waitFor([&] { return member.streamLines().size() >= relayedLines().size(); }, qx::test::Milliseconds(15000),
                                  "the relayed stream's end"));
    // One stream: a single publish notice, the end heard once.
    EXPECT_EQ(member.streamLines(), relayedLines());
    EXPECT_TRUE(waitForLine(server, "closed " + relays[0]));
    const std::vector<std::string> log = server.logSoFar();
    EXPECT_LT(positionOf(log, "closed " + relays[1]), positionOf(log, "closed " + relays[0]));
    EXPECT_EQ(linesOf(log, "report").size(), 2u);
}

TEST_F(RtmfpGroupServerFlowsTest, AStreamOfTheMembersOwnThatTheServerRelaysIsReportedFromOptionZero)
{
    const std::string idFile = qx::test::temporaryPath("relayed-stream.id");
    peertest::TestPeer server("rtmfp_server.py", "rtmfp-relay-own", { "--relay-from", idFile, "--bound", "30" });
    ASSERT_TRUE(server.ready());
    ChannelMember member(server, 2785);
    ASSERT_TRUE(member.ready);
    ASSERT_TRUE(member.join());
    std::string id;
    ASSERT_TRUE(member.onThread([&] {
        if (member.handle->publish("live"))
            id = hexOf(member.handle->publishedStream()->swarmId());
    }));
    ASSERT_EQ(id.size(), 64u);
    // Whole when the server sees it.
    qx::test::writeFile(idFile + ".part", id);
    ASSERT_EQ(std::rename((idFile + ".part").c_str(), idFile.c_str()), 0);

    // The member binds its own stream to the relay: the fragment goes
    // back (a publisher takes none), and the report asked for has no IP
    // multicast options (no statistics record): nothing delivered, nothing
    // taken from the server, no peers.
    const std::string expected = "0=0 1=0 2=0 3=0 4=0 5=0 6=0 7=0 8=0 9=0 10=0 11=0 12=0";
    EXPECT_TRUE(waitForLine(server, "report " + expected));
    const std::vector<std::string> relays = linesOf(server.logSoFar(), "relay");
    ASSERT_EQ(relays.size(), 1u);
    EXPECT_EQ(linesOf(server.logSoFar(), "refused"), (std::vector<std::string> { "1" }));
    bool bound = false;
    member.onThread([&] { bound = member.handle->group()->streams().binding(member.handle->publishedStream()) != nullptr; });
    EXPECT_TRUE(bound);

    // Closing the group closes the binding: a last report, the same, and
    // the relay flow closed after it.
    member.onThread([&] {
        member.handle->close();
        member.handle->release();
        member.handle = nullptr;
    });
    EXPECT_TRUE(waitForLine(server, "closed " + relays[0]));
    const std::vector<std::string> log = server.logSoFar();
    EXPECT_EQ(linesOf(log, "report"), (std::vector<std::string> { expected, expected }));
    EXPECT_LT(positionOf(log, "report " + expected), positionOf(log, "closed " + relays[0]));
}

} // namespace
