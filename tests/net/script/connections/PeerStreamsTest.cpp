// NetStreams between two peers, as movie code sees them: two script-VM
// connections of one player reach the test peers' RTMFP server on
// loopback, one publishes with direct connections, the other plays it by
// the publisher's peer ID; the server introduces them and every message
// after that goes between the two adapters.

#include "tests/net/script/connections/ConnectRun.h"

#include "media/stream/core/NetStreamCore.h"
#include "net/script/connections/PeerSessionTransport.h"
#include "scriptblocks/player/ids/NetStreamIds.h"
#include "tests/net/realtime/peers/TestPeer.h"

#include <algorithm>

namespace coreplayer::test {
namespace {

using media::stream::NetStreamCore;

// Two connections to one RTMFP server and what each side made.
struct PeerPair {
    explicit PeerPair(ConnectRun& run) : run(run) { }

    // Both connections connected to the server at 'url', their peer
    // sessions ready.
    bool connect(const std::string& url)
    {
        publisherConnection = run.listened();
        playerConnection = run.listened();
        run.call(publisherConnection, "connect", {run.text(url.c_str())});
        run.call(playerConnection, "connect", {run.text(url.c_str())});
        return run.tickUntil([&] {
            return ConnectRun::connectionOf(publisherConnection)->hasConnectedPeerSession()
                && ConnectRun::connectionOf(playerConnection)->hasConnectedPeerSession();
        }, "both peer sessions");
    }
    // new NetStream(connection, peer), its netStatus events logged.
    Atom stream(Atom connection, const std::string& peer)
    {
        ClassClosure* cls = run.bound.toplevel()->playerClass(scriptblocks::player::classes::NetStream::id);
        Atom argv[] = {cls->atom(), connection, run.text(peer.c_str())};
        Atom made = cls->construct(2, argv);
        run.bound.call("listen", {made, run.text("netStatus")});
        return made;
    }
    // A client whose handlers 'names' log their first argument.
    Atom client(std::initializer_list<const char*> names)
    {
        OxmObject* made = ClassClosure::newInstanceObject(run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object));
        for (const char* name : names)
            made->setAtomProperty(run.core()->strings().internConstantString(name)->toAtom(), run.bound.globalProperty("heard"));
        return made->atom();
    }
    static NetStreamCore* core(Atom stream) { return ConnectRun::streamOf(stream)->streamCore(); }
    bool heard(const std::string& line)
    {
        const ConnectRun::Lines lines = run.logged();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    void close()
    {
        run.call(publisherConnection, "close");
        run.call(playerConnection, "close");
        run.tickUntil([&] { return run.list().size() == 0 && run.list().retiredCount() == 0; }, "both adapters reaped");
    }

    ConnectRun& run;
    Atom publisherConnection = kUndefinedAtom;
    Atom playerConnection = kUndefinedAtom;
};

std::string serverUrl(const peertest::TestPeer& server) { return "rtmfp://127.0.0.1:" + std::to_string(server.port()) + "/live"; }

// The publisher publishes "live"; the other connection's stream plays it
// by the publisher's peer ID. The publisher's connection gets a stream
// for the peer (NetStream.Connect.Success), the peer's play makes it a
// subscriber (the publisher hears Play.Reset and Play.Start, and so does
// the player), and what the publisher sends reaches the player's client.
// Closing the player's stream lets the publisher's subscriber go.
TEST(PeerStreams, APeerPlaysADirectPublisherByItsPeerId)
{
    peertest::TestPeer server("rtmfp_server.py", "peer-streams", {"--bound", "60"});
    ASSERT_TRUE(server.ready());
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        PeerPair pair(run);
        ASSERT_TRUE(pair.connect(serverUrl(server)));
        Atom publisher = pair.stream(pair.publisherConnection, NetStreamCore::kDirectConnections.data());
        EXPECT_EQ(run.call(publisher, "publish", {run.text("live")}), "undefined");
        EXPECT_TRUE(pair.heard("NetStream.Publish.Start status live is now published."));
        EXPECT_EQ(pair.core(publisher)->publishedName(), "/live");

        const std::string publisherId = run.get(pair.publisherConnection, "nearID");
        Atom player = pair.stream(pair.playerConnection, publisherId);
        EXPECT_EQ(pair.core(player)->farPeerId(), publisherId);
        EXPECT_EQ(run.put(player, "client", pair.client({"onText"})), "undefined");
        EXPECT_EQ(run.call(player, "play", {run.text("live")}), "undefined");

        ASSERT_TRUE(run.tickUntil([&] { return pair.heard("NetStream.Play.Start status Started playing live"); }, "the peer's play"));
        ASSERT_TRUE(run.tickUntil([&] {
            const ConnectRun::Lines lines = run.logged();
            return std::count(lines.begin(), lines.end(), "NetStream.Play.Start status Started playing live") == 2;
        }, "the play's start at the player"));
        const ConnectRun::Lines heard = run.logged();
        auto position = [&](const std::string& line) { return std::find(heard.begin(), heard.end(), line) - heard.begin(); };
        // The publisher's connection was told of the peer's stream first.
        EXPECT_LT(position("NetStream.Connect.Success status"), position("NetStream.Play.Reset status Playing and resetting live"));
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "NetStream.Play.Reset status Playing and resetting live"), 2)
            << ::testing::PrintToString(heard);
        const std::vector<NetStreamCore*> subscribers = pair.core(publisher)->subscribers();
        ASSERT_EQ(subscribers.size(), 1u);
        EXPECT_TRUE(subscribers[0]->madeForPeer());
        EXPECT_EQ(subscribers[0]->playedName(), "/live");

        // The publisher's data reaches the player's client.
        run.bound.call("put", {run.log(), run.text("length"), run.number(0)});
        EXPECT_EQ(run.call(publisher, "send", {run.text("onText"), run.text("hello")}), "undefined");
        EXPECT_EQ(run.call(publisher, "send", {run.text("onText"), run.text("again")}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return run.events() >= 2; }, "the sent data"));
        EXPECT_EQ(run.logged(), (ConnectRun::Lines {"hello", "again"}));

        // The player closes its stream: the peer's stream leaves the publisher.
        EXPECT_EQ(run.call(player, "close"), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return pair.core(publisher)->subscribers().empty(); }, "the subscriber gone"));
        EXPECT_TRUE(subscribers[0]->waitingSubscriber());
        pair.close();
        run.stop();
    });
    const std::vector<std::string> log = server.finish();
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("introduce ", 0) == 0; }), log.end());
}

} // namespace
} // namespace coreplayer::test
