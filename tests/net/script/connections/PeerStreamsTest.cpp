// NetStreams between two peers, as movie code sees them: two script-VM
// connections of one player reach the test peers' RTMFP server on
// loopback, one publishes with direct connections, the other plays it by
// the publisher's peer ID; the server introduces them and every message
// after that goes between the two adapters.

#include "tests/net/script/connections/ConnectRun.h"

#include "media/capture/devices/PlatformCamera.h"
#include "media/capture/devices/SyntheticCameraSource.h"
#include "media/capture/script/camera/CameraInstance.h"
#include "media/stream/core/NetStreamCore.h"
#include "net/script/connections/BoundNetConnectionSession.h"
#include "net/script/connections/PeerSessionTransport.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "platform/audioqueue/PlatformMicrophone.h"
#include "scriptblocks/player/classes/Camera.h"
#include "scriptblocks/player/classes/Microphone.h"
#include "scriptblocks/player/ids/NetStreamIds.h"
#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/net/realtime/peers/TestPeer.h"
#include "tests/net/script/connections/CameraBars.h"
#include "tests/net/script/connections/PictureDisplay.h"
#include "tests/net/script/connections/WavMicrophone.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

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
    // A client whose handlers 'names' are the global function 'function'
    // (by default "heard": they log their one argument).
    Atom client(std::initializer_list<const char*> names, const char* function = "heard")
    {
        OxmObject* made = ClassClosure::newInstanceObject(run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object));
        for (const char* name : names)
            made->setAtomProperty(run.core()->strings().internConstantString(name)->toAtom(), run.bound.globalProperty(function));
        return made->atom();
    }
    // A stream of the publisher's connection with direct connections,
    // publishing "live".
    Atom livePublisher()
    {
        Atom made = stream(publisherConnection, NetStreamCore::kDirectConnections.data());
        EXPECT_EQ(run.call(made, "publish", {run.text("live")}), "undefined");
        return made;
    }
    static NetStreamCore* core(Atom stream) { return ConnectRun::streamOf(stream)->streamCore(); }
    // A stream of the player's connection, 'bufferTime' set, that plays
    // "live" by the publisher's peer ID and shows its pictures on 'display'.
    Atom playShown(double bufferTime, media::stream::StreamDisplay& display)
    {
        Atom player = stream(playerConnection, run.get(publisherConnection, "nearID"));
        EXPECT_EQ(run.put(player, "bufferTime", run.number(bufferTime)), "undefined");
        core(player)->playing().attachDisplay(&display);
        run.call(player, "play", {run.text("live")});
        return player;
    }
    bool heard(const std::string& line)
    {
        const ConnectRun::Lines lines = run.logged();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Both closed; an adapter whose peer went first waits out its
    // sessions' close (up to about 20 s) before it is reaped.
    void close()
    {
        run.call(publisherConnection, "close");
        run.call(playerConnection, "close");
        EXPECT_TRUE(qx::test::waitFor([&] {
            run.list().serviceConnections();
            return run.list().size() == 0 && run.list().retiredCount() == 0;
        }, qx::test::Milliseconds(40000), "both adapters reaped"));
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
        Atom publisher = pair.livePublisher();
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
        // Each side's stream names the other peer, and the session's
        // nonces are the other side's the other way round.
        Atom peerStream = ConnectRun::connectionOf(pair.publisherConnection)->unconnectedPeerStreams()->getUintProperty(0);
        EXPECT_EQ(pair.core(peerStream), subscribers[0]);
        EXPECT_EQ(run.get(player, "farID"), publisherId);
        EXPECT_EQ(run.get(peerStream, "farID"), run.get(pair.playerConnection, "nearID"));
        EXPECT_EQ(run.get(player, "nearNonce").size(), 64u);
        EXPECT_EQ(run.get(player, "nearNonce"), run.get(peerStream, "farNonce"));
        EXPECT_EQ(run.get(player, "farNonce"), run.get(peerStream, "nearNonce"));
        EXPECT_EQ(run.get(publisher, "farID"), "null") << "a publisher has no one peer";

        // The publisher's script lets its pictures go partially reliably:
        // the peer's stream takes that, and its record sends so once it
        // has a message to send.
        for (const char* kind : {"audioReliable", "videoReliable", "dataReliable"}) {
            EXPECT_EQ(run.get(publisher, kind), "true") << kind;
            EXPECT_EQ(run.get(peerStream, kind), "true") << kind;
        }
        EXPECT_EQ(run.put(publisher, "videoReliable", kFalseAtom), "undefined");
        EXPECT_EQ(run.get(publisher, "videoReliable"), "false");
        EXPECT_EQ(run.get(peerStream, "videoReliable"), "false");
        EXPECT_EQ(run.get(peerStream, "dataReliable"), "true");
        // The publisher's data reaches the player's client.
        run.bound.call("put", {run.log(), run.text("length"), run.number(0)});
        EXPECT_EQ(run.call(publisher, "send", {run.text("onText"), run.text("hello")}), "undefined");
        EXPECT_EQ(run.call(publisher, "send", {run.text("onText"), run.text("again")}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return run.events() >= 2; }, "the sent data"));
        EXPECT_EQ(run.logged(), (ConnectRun::Lines {"hello", "again"}));
        PeerSessionTransport* publisherSession = ConnectRun::connectionOf(pair.publisherConnection)->session()->peerSession();
        ASSERT_NE(publisherSession, nullptr);
        rtmfpstream::Reliability sentWith;
        ASSERT_TRUE(publisherSession->recordReliability(*subscribers[0], sentWith));
        EXPECT_TRUE(sentWith.audio);
        EXPECT_FALSE(sentWith.video);
        EXPECT_TRUE(sentWith.data);
        // The player's calls on its stream reach the peer's stream, whose
        // client answers; a name it has no handler for is an error.
        // (The handler takes no arguments and answers a new object.)
        EXPECT_EQ(run.put(peerStream, "client", pair.client({"echo"}, "connection")), "undefined");
        run.bound.call("put", {run.log(), run.text("length"), run.number(0)});
        EXPECT_EQ(run.call(player, "call", {player, run.text("echo"), run.bound.call("responder")}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return run.events() >= 1; }, "the echo's reply"));
        EXPECT_EQ(run.call(player, "call", {player, run.text("missing"), run.bound.call("responder")}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return run.events() >= 2; }, "the missing handler's reply"));
        // The responder heard the handler's object as its result, then
        // the error of the missing handler as its status.
        EXPECT_EQ(run.logged(), (ConnectRun::Lines {"[object Object]", "status [object Object]"}));
        EXPECT_EQ(ConnectRun::connectionOf(pair.playerConnection)->session()->pendingCallCount(), 0u);
        // The player's script sends its own data partially reliably.
        EXPECT_EQ(run.put(player, "dataReliable", kFalseAtom), "undefined");
        EXPECT_EQ(run.call(player, "call", {player, run.text("echo"), kNullObjectAtom}), "undefined");
        PeerSessionTransport* playerSession = ConnectRun::connectionOf(pair.playerConnection)->session()->peerSession();
        ASSERT_NE(playerSession, nullptr);
        EXPECT_TRUE(run.tickUntil([&] {
            rtmfpstream::Reliability now;
            return playerSession->recordReliability(*pair.core(player), now) && !now.data && now.audio && now.video;
        }, "the player's record sending its data partially reliably"));
        // lame's MP3 as the publisher's sound: every byte reaches the player.
        uint64_t soundBytes = 0;
        for (const media::stream::test::FileTag& tag : media::stream::test::encodedAudioTags("peer-tone", 400)) {
            pair.core(publisher)->sendPublished(NetStreamCore::kAudioChannel, tag.kind, tag.payload, tag.time);
            soundBytes += tag.payload.size();
        }
        ASSERT_GT(soundBytes, 0u);
        EXPECT_TRUE(run.tickUntil([&] { return pair.core(player)->receivedBytes(0) == soundBytes; }, "the sound"));

        // The player closes its stream: its flows close with it (not when
        // the stream leaves the connection), after its closeStream went:
        // the peer's stream leaves the publisher, and the publisher's
        // connection hears that the peer's stream closed, once, naming it.
        run.bound.call("put", {run.log(), run.text("length"), run.number(0)});
        EXPECT_EQ(playerSession->peerStreamCount(), 1u);
        EXPECT_EQ(run.call(player, "close"), "undefined");
        EXPECT_EQ(playerSession->peerStreamCount(), 0u) << "the player's record closed at once";
        ASSERT_TRUE(run.tickUntil([&] { return pair.core(publisher)->subscribers().empty(); }, "the subscriber gone"));
        EXPECT_TRUE(subscribers[0]->waitingSubscriber());
        ASSERT_TRUE(run.tickUntil([&] { return pair.heard("NetStream.Connect.Closed status"); }, "the peer's stream closed"));
        for (int i = 0; i < 5; ++i)
            run.list().serviceConnections();
        const ConnectRun::Lines closing = run.logged();
        EXPECT_EQ(std::count(closing.begin(), closing.end(), "NetStream.Connect.Closed status"), 1) << ::testing::PrintToString(closing);
        const auto closedAt = std::find(closing.begin(), closing.end(), "NetStream.Connect.Closed status") - closing.begin();
        EXPECT_EQ(run.bound.call("get", {run.bound.call("get", {run.event(int(closedAt)), run.text("info")}), run.text("stream")}), peerStream);
        // Still listed until the publisher's script closes it; then the
        // list is empty and the publisher's record of that peer is gone.
        EXPECT_EQ(run.get(pair.publisherConnection, "unconnectedPeerStreams"), "[object NetStream]");
        EXPECT_EQ(run.call(peerStream, "close"), "undefined");
        EXPECT_EQ(run.get(pair.publisherConnection, "unconnectedPeerStreams"), "");
        EXPECT_EQ(publisherSession->peerStreamCount(), 0u);
        // The player's connection goes: no second report.
        EXPECT_EQ(run.call(pair.playerConnection, "close"), "undefined");
        EXPECT_EQ(run.get(player, "farID"), "ArgumentError #2126") << "its connection closed";
        for (int i = 0; i < 5; ++i)
            run.list().serviceConnections();
        const ConnectRun::Lines after = run.logged();
        EXPECT_EQ(std::count(after.begin(), after.end(), "NetStream.Connect.Closed status"), 1) << ::testing::PrintToString(after);
        pair.close();
        run.stop();
    });
    const std::vector<std::string> log = server.finish();
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("introduce ", 0) == 0; }), log.end());
}

// A direct publisher's peerStreams: its subscribers, the streams its
// connection made for the peers that play it, in the order they came;
// a new Array on every read; a subscriber that goes leaves it, and an
// unpublish empties it. Streams that do not publish list none.
TEST(PeerStreams, APublishersPeerStreamsAreItsSubscribersInOrder)
{
    peertest::TestPeer server("rtmfp_server.py", "peer-list", {"--bound", "60"});
    ASSERT_TRUE(server.ready());
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        PeerPair pair(run);
        ASSERT_TRUE(pair.connect(serverUrl(server)));
        Atom publisher = pair.livePublisher();
        EXPECT_EQ(run.get(publisher, "peerStreams"), "") << "no subscriber yet";
        const std::string publisherId = run.get(pair.publisherConnection, "nearID");
        std::vector<Atom> players;
        for (size_t i = 1; i <= 2; ++i) {
            players.push_back(pair.stream(pair.playerConnection, publisherId));
            EXPECT_EQ(run.call(players.back(), "play", {run.text("live")}), "undefined");
            ASSERT_TRUE(run.tickUntil([&] { return pair.core(publisher)->subscribers().size() == i; }, "the peer's play"));
        }
        const auto listed = [&](Atom stream) { return atomPointer<ArrayObject>(run.bound.call("get", {stream, run.text("peerStreams")})); };
        ArrayObject* first = listed(publisher);
        ASSERT_EQ(first->getLengthProperty(), 2u);
        ArrayObject* made = ConnectRun::connectionOf(pair.publisherConnection)->unconnectedPeerStreams();
        for (uint32_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(first->getUintProperty(i), made->getUintProperty(i)) << "the stream its connection made for the peer";
            EXPECT_EQ(pair.core(first->getUintProperty(i))->streamId(), pair.core(players[i])->streamId());
            EXPECT_EQ(pair.core(first->getUintProperty(i))->playedName(), "/live");
        }
        // Another read is another Array: changing one leaves the next.
        EXPECT_EQ(run.put(first->atom(), "length", run.number(0)), "undefined");
        ArrayObject* second = listed(publisher);
        EXPECT_NE(second, first);
        EXPECT_EQ(second->getLengthProperty(), 2u);
        for (Atom other : {players[0], players[1], made->getUintProperty(0)})
            EXPECT_EQ(run.get(other, "peerStreams"), "") << "a stream that does not publish";
        // The first player goes: only the second's stream is left.
        const Atom secondPeer = made->getUintProperty(1);
        EXPECT_EQ(run.call(players[0], "close"), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return pair.core(publisher)->subscribers().size() == 1; }, "the first subscriber gone"));
        ArrayObject* left = listed(publisher);
        ASSERT_EQ(left->getLengthProperty(), 1u);
        EXPECT_EQ(left->getUintProperty(0), secondPeer);
        EXPECT_EQ(run.call(publisher, "publish", {kFalseAtom}), "undefined");
        EXPECT_EQ(run.get(publisher, "peerStreams"), "") << "unpublished";
        pair.close();
        run.stop();
    });
    server.finish();
}

// Pictures a publishing source hands the publisher's stream (ffmpeg's
// H.263 pictures, as tags) reach the player's stream over the peers'
// flows, and every picture its display is shown is ffmpeg's decode of
// the same picture within the decoders' rounding.
TEST(PeerStreams, PicturesAPublisherSendsDecodeAtThePeerAsFfmpegDecodesThem)
{
    using namespace media::stream::test;
    constexpr int kFrames = 40, kWidth = 176, kHeight = 144;
    constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 3 / 2;
    Bytes expected;
    const std::vector<FileTag> video = encodedVideoTags("peer-clip", kFrames, "176x144", 0, "flv", &expected);
    ASSERT_EQ(video.size(), size_t(kFrames));
    ASSERT_EQ(expected.size(), kFrameBytes * kFrames);
    // Pictures only: in this player nothing pulls the sound mix, so a
    // stream with sound would wait for its sound clock.
    const std::vector<FileTag>& tags = video;
    std::map<uint32_t, int> indexOf;
    for (const FileTag& tag : video)
        indexOf.emplace(tag.time, int(indexOf.size()));

    peertest::TestPeer server("rtmfp_server.py", "peer-pictures", {"--bound", "60"});
    ASSERT_TRUE(server.ready());
    ConnectRun run;
    connectiontest::PictureDisplay display;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        PeerPair pair(run);
        ASSERT_TRUE(pair.connect(serverUrl(server)));
        Atom publisher = pair.livePublisher();
        NetStreamCore* played = pair.core(pair.playShown(0.5, display));
        ASSERT_TRUE(run.tickUntil([&] {
            const ConnectRun::Lines lines = run.logged();
            return std::count(lines.begin(), lines.end(), "NetStream.Play.Start status Started playing live") == 2;
        }, "the play's start at the player"));

        // The tags of the next 600 ms, as a source would hand them over;
        // the player's clock moves on while pictures are buffered.
        size_t next = 0;
        uint32_t sent = 0;
        EXPECT_TRUE(run.tickUntil([&] {
            for (; next < tags.size() && tags[next].time < sent + 600; ++next) {
                const FileTag& tag = tags[next];
                pair.core(publisher)->sendPublished(tag.kind == 8 ? NetStreamCore::kAudioChannel : NetStreamCore::kVideoChannel, tag.kind,
                    tag.payload, tag.time);
            }
            if (played->bufferLength() > 0) {
                run.fixture.clock.advanceMillis(20);
                sent += 20;
            }
            return display.shown.size() >= size_t(kFrames) || (next == tags.size() && played->bufferLength() == 0);
        }, "the pictures"));
        played->playing().detachDisplay(&display);
        pair.close();
        run.stop();
    });
    ASSERT_EQ(display.width, kWidth);
    ASSERT_EQ(display.height, kHeight);
    EXPECT_GE(display.shown.size(), size_t(kFrames) * 3 / 4) << "most pictures reached the display";
    for (const auto& [time, planes] : display.shown) {
        const auto found = indexOf.find(uint32_t(time));
        ASSERT_NE(found, indexOf.end()) << "no picture was sent at " << time << " ms";
        ASSERT_EQ(planes.size(), kFrameBytes);
        const double db = connectiontest::psnr(planes.data(), expected.data() + size_t(found->second) * kFrameBytes, kFrameBytes);
        EXPECT_GT(db, 40) << "picture at " << time << " ms";
    }
    server.finish();
}

// The synthetic camera and a WAV-fed microphone attached to a direct
// publisher, as movie code attaches them: the camera's pictures reach the
// peer that plays the publisher by its peer ID and decode there to the
// camera's bars, stamped on the publisher's clock; then the microphone's
// sound reaches the peer, every byte the publisher's side sent for it.
// (Pictures first and alone: nothing pulls this player's sound mix, so
// a stream with sound would hold its pictures for its sound clock.)
TEST(PeerStreams, TheCameraAndMicrophoneOfADirectPublisherReachThePeer)
{
    constexpr int32_t kWidth = 160, kHeight = 120;   // the camera's default size
    constexpr size_t kPictures = 12;
    // The process's microphone is the WAV file, paced by the player's
    // manual clock, until the player is gone.
    const connectiontest::WavMicrophone microphoneSource("peer-devices-tone.wav");
    ASSERT_TRUE(microphoneSource.made());
    peertest::TestPeer server("rtmfp_server.py", "peer-devices", {"--bound", "60"});
    ASSERT_TRUE(server.ready());
    ConnectRun run;
    platform::AudioBackEnd::setClock(&run.fixture.clock);
    connectiontest::PictureDisplay display;
    uint32_t publishedAt = 0, lastTick = 0;
    int32_t captureWidth = 0;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        // The streams' clock (in ms), as the connections read it.
        const auto streamClock = [&] { return uint32_t(run.list().playerClock().nowNanos() / 1000000); };
        PeerPair pair(run);
        ASSERT_TRUE(pair.connect(serverUrl(server)));
        ClassClosure* cameraClass = run.bound.toplevel()->playerClass(scriptblocks::player::classes::Camera::id);
        Atom camera = run.bound.call("call0", {cameraClass->atom(), run.text("getCamera")});
        ASSERT_EQ(run.show(camera), "[object Camera]");
        // Every picture and at the best quality, so the bars come through sharp.
        EXPECT_EQ(run.call(camera, "setQuality", {run.number(0), run.number(100)}), "undefined");
        Atom publisher = pair.stream(pair.publisherConnection, NetStreamCore::kDirectConnections.data());
        EXPECT_EQ(run.call(publisher, "attachCamera", {camera}), "undefined");
        publishedAt = streamClock();
        run.call(publisher, "publish", {run.text("live")});
        NetStreamCore* played = pair.core(pair.playShown(0.2, display));
        ASSERT_TRUE(run.tickUntil([&] { return pair.core(publisher)->subscribers().size() == 1; }, "the peer's subscriber"));
        NetStreamCore* subscriber = pair.core(publisher)->subscribers()[0];

        // The player's ticks: the clock moves on, the cameras are polled.
        CameraInstanceManager& cameras = CameraInstanceManager::of(*run.bound.player());
        const auto tick = [&] {
            run.fixture.clock.advanceMillis(20);
            lastTick = streamClock();
            cameras.pollAll();
        };
        ASSERT_TRUE(run.tickUntil([&] {
            tick();
            return display.shown.size() >= kPictures;
        }, "the camera's pictures at the peer"));
        played->playing().detachDisplay(&display);
        // The size the camera captures at, of which the pictures are the middle.
        ASSERT_EQ(cameras.instances().size(), 1u);
        captureWidth = cameras.instances().front()->device().captureSize().width;
        EXPECT_GE(captureWidth, kWidth);
        EXPECT_GT(subscriber->byteMeterCount(media::stream::KmxTag::kVideo), 0);
        EXPECT_EQ(played->receivedBytes(0), 0u) << "no sound before the microphone";

        // The microphone: what the publisher's side sends the peer all arrives.
        ClassClosure* microphoneClass = run.bound.toplevel()->playerClass(scriptblocks::player::classes::Microphone::id);
        Atom microphone = run.bound.call("call0", {microphoneClass->atom(), run.text("getMicrophone")});
        ASSERT_EQ(run.show(microphone), "[object Microphone]");
        EXPECT_EQ(run.call(publisher, "attachAudio", {microphone}), "undefined");
        EXPECT_TRUE(run.tickUntil([&] {
            tick();
            return subscriber->byteMeterCount(media::stream::KmxTag::kAudio) >= 2000;
        }, "the microphone's sound sent"));
        EXPECT_EQ(run.call(publisher, "attachAudio", {kNullObjectAtom}), "undefined");
        // Packets queued before the detach still go at the next service.
        const auto soundSent = [&] { return uint64_t(subscriber->byteMeterCount(media::stream::KmxTag::kAudio)); };
        EXPECT_TRUE(run.tickUntil([&] { return played->receivedBytes(0) == soundSent(); }, "the sound at the peer"))
            << played->receivedBytes(0) << " of " << soundSent();
        EXPECT_EQ(run.call(publisher, "attachCamera", {kNullObjectAtom}), "undefined");
        pair.close();
        run.stop();
    });
    server.finish();

    ASSERT_GE(display.shown.size(), kPictures);
    ASSERT_EQ(display.width, kWidth);
    ASSERT_EQ(display.height, kHeight);
    for (const auto& [time, planes] : display.shown) {
        // On the publisher's clock: from its publish to the last tick.
        EXPECT_GE(uint32_t(time), publishedAt);
        EXPECT_LE(uint32_t(time), lastTick);
        EXPECT_EQ(connectiontest::columnsOffTheBars(planes, kWidth, kHeight, captureWidth), 0) << "picture at " << time << " ms";
    }
}

// A block of its own: PickyStream, a NetStream whose onPeerConnect refuses
// every peer, made by makePicky(connection, peer).
const std::string kPickyProgram = R"(
.method pickyCinit
.method pickyInit
    .param *
    .param *
.method pickyConnect
    .param qname(package("zolvo.net"), "NetStream")
    .returns "Boolean"
.method makePicky
    .param *
    .param *
.method init

.class PickyStream
    .name "PickyStream"
    .super qname(package("zolvo.net"), "NetStream")
    .iinit pickyInit
    .cinit pickyCinit
    .trait method "onPeerConnect" pickyConnect override

.body pickyCinit max_stack=1 local_count=1 init_scope_depth=4 max_scope_depth=5
    returnvoid
.body pickyInit max_stack=3 local_count=3 init_scope_depth=5 max_scope_depth=6
    getlocal0
    getlocal1
    getlocal2
    constructsuper 2
    returnvoid
.body pickyConnect max_stack=1 local_count=2 init_scope_depth=5 max_scope_depth=6
    pushfalse
    returnvalue
)" + netStreamSubclassMaker("makePicky", "PickyStream", 2) + R"(.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid

.script init
    .trait method "makePicky" makePicky
)";

// A publisher whose onPeerConnect answers false: the peer that plays it
// hears Play.Failed and never becomes its subscriber.
TEST(PeerStreams, APublisherWhoseOnPeerConnectRefusesKeepsThePeerOut)
{
    peertest::TestPeer server("rtmfp_server.py", "peer-refused", {"--bound", "60"});
    ASSERT_TRUE(server.ready());
    ConnectRun run;
    run.bound.enter([&] {
        Atom pickyBlock = run.startWithBlock(kPickyProgram);
        PeerPair pair(run);
        ASSERT_TRUE(pair.connect(serverUrl(server)));
        Atom publisher = run.bound.call("call2", {pickyBlock, run.text("makePicky"), pair.publisherConnection,
            run.text(NetStreamCore::kDirectConnections.data())});
        ASSERT_EQ(run.show(publisher), "[object PickyStream]");
        run.bound.call("listen", {publisher, run.text("netStatus")});
        run.call(publisher, "publish", {run.text("live")});
        Atom player = pair.stream(pair.playerConnection, run.get(pair.publisherConnection, "nearID"));
        run.call(player, "play", {run.text("live")});
        ASSERT_TRUE(run.tickUntil([&] { return pair.heard("NetStream.Play.Failed error"); }, "the refusal"));
        EXPECT_TRUE(pair.core(publisher)->subscribers().empty());
        EXPECT_FALSE(pair.heard("NetStream.Play.Start status Started playing live"));
        pair.close();
        run.stop();
    });
    server.finish();
}

} // namespace
} // namespace coreplayer::test
