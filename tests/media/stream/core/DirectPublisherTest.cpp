// Direct-connection publishing on one connection: publishers of
// "directConnections" streams, the streams made for peers (takePeer) that
// subscribe by a peer's play, the fan-out of what a publisher sends, and
// the commands a peer sends on its stream. The recording connection keeps
// every message each peer stream sends toward its peer.

#include "media/stream/core/NetStreamCore.h"

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "media/stream/core/DecodedValues.h"
#include "tests/media/stream/core/RecordingLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace media::stream::test {
namespace {

using legacy::NativeCall;
using legacy::ScriptAtom;
using legacy::ScriptObject;

// Answers 'answer' to every call and counts them.
class Answer final : public legacy::NativeHandler {
public:
    void call(NativeCall& call) override
    {
        ++calls;
        call.result = answer;
    }
    ScriptAtom answer = ScriptAtom::undefined();
    int calls = 0;
};

using Host = RecordingHost<StatusCore>;

struct World {
    World()
    {
        connection->setKind(NetStreamCore::kConnectionKind);
        link.now = 5000;
    }
    ~World()
    {
        for (ScriptObject* object : objects)
            if (NetStreamCore* core = NetStreamCore::of(object))
                core->detach();
    }
    // A legacy stream made with 'peer'.
    StatusCore& stream(const char* peer)
    {
        ScriptObject* object = heap.makeObject();
        roots.push_back(std::make_unique<legacy::ScriptObjectRoot>(object));
        objects.push_back(object);
        const ScriptAtom args[] = {ScriptAtom::object(object), ScriptAtom::object(connection), heap.string(peer)};
        invoke(object, NetStreamCore::kConstructLegacy, args);
        return *static_cast<StatusCore*>(NetStreamCore::of(object));
    }
    StatusCore& publisher() { return stream("directConnections"); }
    // A stream made for a peer whose flow names 'id'.
    StatusCore& peerStream(uint32_t id)
    {
        StatusCore& made = stream("LocalPublisher");
        made.takePeer(id);
        return made;
    }
    void invoke(ScriptObject* object, int32_t id, std::span<const ScriptAtom> args)
    {
        ScriptAtom result;
        NativeCall call {heap, object, id, args, result};
        NetStreamCore::invoke(call, host);
    }
    // The script's stream.publish(name) (or any command).
    void command(NetStreamCore& core, const char* name, std::vector<ScriptAtom> rest)
    {
        std::vector<ScriptAtom> args {ScriptAtom::object(core.legacyObject()), heap.string(name), ScriptAtom::null()};
        args.insert(args.end(), rest.begin(), rest.end());
        invoke(core.legacyObject(), NetStreamCore::kCall, args);
    }
    // A command message from the peer: name, transaction, null, values.
    void fromPeer(NetStreamCore& core, const char* name, double transaction, std::vector<ScriptAtom> rest = {})
    {
        legacy::Amf0Writer out(heap);
        std::vector<ScriptAtom> values {heap.string(name), heap.number(transaction), ScriptAtom::null()};
        values.insert(values.end(), rest.begin(), rest.end());
        for (ScriptAtom value : values)
            out.writeTopValue(value, true);
        const std::vector<uint8_t>& bytes = out.stream().bytes();
        core.onCommandMessage(bytes.data(), bytes.size());
    }
    // What went toward the peer of 'core' since the last look, one line a
    // message: "status CODE", "NAME TRANSACTION [CODE]" for other
    // commands, "data NAME", "begin ID", "audio N", "video N".
    std::vector<std::string> sentBy(NetStreamCore& core)
    {
        std::vector<std::string> out;
        for (auto it = link.peerSent.begin(); it != link.peerSent.end();) {
            if (it->first != &core) {
                ++it;
                continue;
            }
            out.push_back(describe(it->second));
            it = link.peerSent.erase(it);
        }
        return out;
    }
    std::string describe(const Record& r)
    {
        if (r.kind == 8 || r.kind == 9)
            return std::string(r.kind == 8 ? "audio " : "video ") + std::to_string(r.bytes.size());
        if (r.kind == 4)
            return "begin " + std::to_string(r.bytes.size() == 6 ? (r.bytes[2] << 24 | r.bytes[3] << 16 | r.bytes[4] << 8 | r.bytes[5]) : -1);
        DecodedValues decoded(r.bytes.data(), r.bytes.size(), heap, 8);
        if (!decoded.named())
            return "?";
        const std::string name(decoded.name());
        if (r.kind == 18)
            return "data " + name;
        std::string line = name == "onStatus" ? "status" : name + " " + text(decoded.values[1]);
        const size_t infoAt = 3;
        if (decoded.values.size() > infoAt && decoded.values[infoAt].isObject())
            line += " " + text(decoded.values[infoAt].objectValue()->getMember("code"));
        else if (decoded.values.size() > infoAt)
            line += " " + text(decoded.values[infoAt]);
        return line;
    }
    std::string text(const ScriptAtom& value) { return legacy::atomToCString(value, heap.rules()); }
    // A native method of 'on' answering 'answer'.
    Answer& method(ScriptObject* on, const char* name, ScriptAtom answer)
    {
        answers.push_back(std::make_unique<Answer>());
        answers.back()->answer = answer;
        on->setMemberByName(name, ScriptAtom::object(heap.makeNativeFunction(answers.back().get(), 0)));
        return *answers.back();
    }

    legacy::ScriptHeap heap;
    Link link {heap};
    Host host {link};
    ScriptObject* connection = heap.makeObject();
    legacy::ScriptObjectRoot holdConnection {connection};
    std::vector<ScriptObject*> objects;
    std::vector<std::unique_ptr<legacy::ScriptObjectRoot>> roots;
    std::vector<std::unique_ptr<Answer>> answers;
};

using Lines = std::vector<std::string>;

// A peer's play of a published name makes its stream a subscriber: it
// hears the sample access, StreamBegin with its id, Play.Reset and
// Play.Start; the publisher raises both. A second publisher of the same
// name ("a" and "/a") unpublishes and closes the first, whose subscriber
// waits again after UnpublishNotify; a peer that plays a name nobody
// publishes waits until it is published.
TEST(DirectPublisher, PeersSubscribeByNameAndAReplacedPublisherLetsThemGo)
{
    World w;
    StatusCore& first = w.publisher();
    EXPECT_TRUE(first.directPublisher());
    w.command(first, "publish", {w.heap.string("a")});
    EXPECT_EQ(first.codes, Lines {"NetStream.Publish.Start"});
    EXPECT_EQ(first.publishedName(), "/a");

    StatusCore& peer = w.peerStream(70000);
    EXPECT_TRUE(peer.madeForPeer());
    EXPECT_TRUE(peer.farPeerId().empty());
    w.fromPeer(peer, "play", 0, {w.heap.string("a"), w.heap.number(-1)});
    EXPECT_EQ(w.sentBy(peer), (Lines {"data |RtmpSampleAccess", "begin 70000", "status NetStream.Play.Reset", "status NetStream.Play.Start"}));
    EXPECT_EQ(first.codes, (Lines {"NetStream.Publish.Start", "NetStream.Play.Reset", "NetStream.Play.Start"}));
    ASSERT_EQ(first.subscribers().size(), 1u);
    EXPECT_FALSE(peer.waitingSubscriber());

    StatusCore& second = w.publisher();
    w.command(second, "publish", {w.heap.string("/a")});
    EXPECT_EQ(first.codes.back(), "NetStream.Unpublish.Success");
    EXPECT_TRUE(first.publishedName().empty());
    EXPECT_EQ(first.mode(), NetStreamCore::Mode::Idle);
    EXPECT_TRUE(first.subscribers().empty());
    // The peer kept its name: the new publisher of it takes it at once.
    EXPECT_EQ(w.sentBy(peer), (Lines {"status NetStream.Play.UnpublishNotify", "data |RtmpSampleAccess", "begin 70000",
        "status NetStream.Play.PublishNotify"}));
    EXPECT_EQ(second.codes, Lines {"NetStream.Publish.Start"});
    EXPECT_EQ(second.subscribers().size(), 1u);

    // A name nobody publishes: the peer waits, and is taken when it is.
    StatusCore& late = w.peerStream(70001);
    w.fromPeer(late, "play", 0, {w.heap.string("b")});
    EXPECT_EQ(w.sentBy(late), Lines {});
    EXPECT_TRUE(late.waitingSubscriber());
    StatusCore& third = w.publisher();
    w.command(third, "publish", {w.heap.string("b")});
    EXPECT_EQ(w.sentBy(late), (Lines {"data |RtmpSampleAccess", "begin 70001", "status NetStream.Play.PublishNotify"}));
    EXPECT_EQ(third.subscribers().size(), 1u);

    // Unpublishing lets it wait again; a peer playing from a peer may not publish.
    w.command(third, "publish", {ScriptAtom::boolean(false)});
    EXPECT_EQ(third.codes.back(), "NetStream.Unpublish.Success");
    EXPECT_EQ(w.sentBy(late), Lines {"status NetStream.Play.UnpublishNotify"});
    EXPECT_TRUE(late.waitingSubscriber());
    StatusCore& player = w.stream("0123abcd");
    EXPECT_EQ(player.farPeerId(), "0123abcd");
    w.command(player, "publish", {w.heap.string("c")});
    EXPECT_EQ(player.codes, Lines {"NetStream.Publish.Failed"});
    w.command(third, "publish", {w.heap.string("")});
    EXPECT_EQ(third.codes.back(), "NetStream.Publish.BadName");
}

// Every stream starts reliable in all three kinds. A publisher's flags
// reach the peers it serves: each subscriber takes them when the peer's
// play makes it one (or the publish takes a waiting one), and again when
// the publisher's script changes one; a kind a subscriber's own script
// set stays its own, the other kinds still follow.
TEST(DirectPublisher, SubscribersFollowThePublishersReliabilityUnlessTheirScriptSetIt)
{
    using Kind = NetStreamCore::ReliableKind;
    const Kind kinds[] = {Kind::kAudioReliable, Kind::kVideoReliable, Kind::kDataReliable};
    const auto flags = [&](const NetStreamCore& s) {
        std::string out;
        for (Kind kind : kinds)
            out += s.reliable(kind) ? '1' : '0';
        return out;
    };
    World w;
    StatusCore& publisher = w.publisher();
    EXPECT_EQ(flags(publisher), "111");
    publisher.setReliable(Kind::kVideoReliable, false);
    w.command(publisher, "publish", {w.heap.string("a")});
    StatusCore& early = w.peerStream(70000);
    EXPECT_EQ(flags(early), "111") << "not a subscriber yet";
    w.fromPeer(early, "play", 0, {w.heap.string("a")});
    EXPECT_EQ(flags(early), "101") << "taken on its play";

    // A peer waiting for a name gets the flags when it is published.
    StatusCore& waiting = w.peerStream(70001);
    w.fromPeer(waiting, "play", 0, {w.heap.string("b")});
    StatusCore& other = w.publisher();
    other.setReliable(Kind::kAudioReliable, false);
    other.setReliable(Kind::kDataReliable, false);
    w.command(other, "publish", {w.heap.string("b")});
    ASSERT_EQ(other.subscribers().size(), 1u);
    EXPECT_EQ(flags(waiting), "010");

    // The subscriber's own script turns data back on; the publisher's
    // later changes leave that kind alone and still reach the others.
    waiting.setReliable(Kind::kDataReliable, true);
    other.setReliable(Kind::kDataReliable, false);
    other.setReliable(Kind::kAudioReliable, true);
    other.setReliable(Kind::kVideoReliable, false);
    EXPECT_EQ(flags(waiting), "101");
    EXPECT_EQ(flags(early), "101") << "another publisher's subscriber";
    publisher.setReliable(Kind::kDataReliable, false);
    EXPECT_EQ(flags(early), "100");
    EXPECT_EQ(flags(waiting), "101");
}

// A peer's play: its values' checks, the publisher's onPeerConnect
// refusing, and a stop.
TEST(DirectPublisher, APeersPlayIsCheckedAndMayBeRefused)
{
    struct Case {
        const char* name;
        std::vector<double> numbers;   // start, len, as given
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"name only", {}, true},
        {"start -1", {-1}, true},
        {"start -2, len -1", {-2, -1}, true},
        {"start 0", {0}, false},
        {"start -1.5", {-1.5}, false},
        {"len 10", {-1, 10}, false},
    };
    for (const Case& c : cases) {
        World w;
        StatusCore& publisher = w.publisher();
        w.command(publisher, "publish", {w.heap.string("show")});
        StatusCore& peer = w.peerStream(70000);
        std::vector<ScriptAtom> values {w.heap.string("show")};
        for (double n : c.numbers)
            values.push_back(w.heap.number(n));
        w.fromPeer(peer, "play", 0, values);
        const Lines sent = w.sentBy(peer);
        if (c.accepted) {
            EXPECT_EQ(publisher.subscribers().size(), 1u) << c.name;
            EXPECT_EQ(sent.back(), "status NetStream.Play.Start") << c.name;
        } else {
            EXPECT_TRUE(publisher.subscribers().empty()) << c.name;
            EXPECT_EQ(sent, Lines {"status NetConnection.Call.BadValue"}) << c.name;
        }
    }

    World w;
    StatusCore& publisher = w.publisher();
    Answer& refuse = w.method(publisher.legacyObject(), "onPeerConnect", ScriptAtom::boolean(false));
    w.command(publisher, "publish", {w.heap.string("show")});
    StatusCore& peer = w.peerStream(70000);
    w.fromPeer(peer, "play", 0, {w.heap.string("show")});
    EXPECT_EQ(refuse.calls, 1);
    EXPECT_EQ(w.sentBy(peer), Lines {"status NetStream.Play.Failed"});
    EXPECT_TRUE(publisher.subscribers().empty());
    // Any answer but false lets it in.
    refuse.answer = w.heap.number(0);
    w.fromPeer(peer, "play", 0, {w.heap.string("show")});
    EXPECT_EQ(publisher.subscribers().size(), 1u);
    w.sentBy(peer);
    // play(false) stops: both sides hear Play.Stop and the peer waits.
    w.fromPeer(peer, "play", 0, {ScriptAtom::boolean(false)});
    EXPECT_EQ(peer.codes.back(), "NetStream.Play.Stop");
    EXPECT_EQ(publisher.codes.back(), "NetStream.Play.Stop");
    EXPECT_TRUE(publisher.subscribers().empty());
    EXPECT_TRUE(peer.playedName().empty());
}

// The fan-out: each subscriber gets what it asked for; a subscriber whose
// video could not be taken waits for a keyframe; a paused peer gets
// nothing; pause and receiveAudio answer the peer.
TEST(DirectPublisher, WhatAPublisherSendsReachesEachSubscriberAsItAsked)
{
    World w;
    StatusCore& publisher = w.publisher();
    w.command(publisher, "publish", {w.heap.string("show")});
    StatusCore& all = w.peerStream(70000);
    StatusCore& noVideo = w.peerStream(70001);
    for (StatusCore* peer : {&all, &noVideo}) {
        w.fromPeer(*peer, "play", 0, {w.heap.string("show")});
        w.sentBy(*peer);
    }
    w.fromPeer(noVideo, "receiveVideo", 0, {ScriptAtom::boolean(false)});
    const std::vector<uint8_t> key {0x12, 1, 2}, inter {0x22, 1}, sound {0x2e, 7};
    publisher.sendPublished(NetStreamCore::kAudioChannel, 8, sound, 10);
    publisher.sendPublished(NetStreamCore::kVideoChannel, 9, key, 10);
    EXPECT_EQ(w.sentBy(all), (Lines {"audio 2", "video 3"}));
    EXPECT_EQ(w.sentBy(noVideo), Lines {"audio 2"});

    // A picture the flow could not take: pictures wait for a keyframe.
    w.link.refuseVideo = true;
    publisher.sendPublished(NetStreamCore::kVideoChannel, 9, inter, 20);
    EXPECT_TRUE(all.waitingForKeyframe());
    w.link.refuseVideo = false;
    publisher.sendPublished(NetStreamCore::kVideoChannel, 9, inter, 30);
    publisher.sendPublished(NetStreamCore::kAudioChannel, 8, sound, 30);
    EXPECT_EQ(w.sentBy(all), Lines {"audio 2"});
    publisher.sendPublished(NetStreamCore::kVideoChannel, 9, key, 40);
    publisher.sendPublished(NetStreamCore::kVideoChannel, 9, inter, 50);
    EXPECT_EQ(w.sentBy(all), (Lines {"video 3", "video 2"}));
    EXPECT_FALSE(all.waitingForKeyframe());

    // receiveAudio false: an empty audio message, then no sound.
    EXPECT_EQ(w.sentBy(noVideo), (Lines {"audio 2"}));
    w.fromPeer(noVideo, "receiveAudio", 0, {ScriptAtom::boolean(false)});
    EXPECT_EQ(w.sentBy(noVideo), Lines {"audio 0"});
    w.fromPeer(noVideo, "receiveAudio", 0, {ScriptAtom::boolean(false)});
    publisher.sendPublished(NetStreamCore::kAudioChannel, 8, sound, 60);
    EXPECT_EQ(w.sentBy(noVideo), Lines {});
    EXPECT_EQ(w.sentBy(all), Lines {"audio 2"});

    // A paused peer hears why and gets nothing; a toggle resumes it.
    w.fromPeer(all, "pause", 0, {ScriptAtom::boolean(true)});
    EXPECT_EQ(w.sentBy(all), Lines {"status NetStream.Pause.Notify"});
    publisher.sendPublished(NetStreamCore::kAudioChannel, 8, sound, 70);
    EXPECT_EQ(w.sentBy(all), Lines {});
    w.fromPeer(all, "pauseRaw", 0);
    EXPECT_FALSE(all.peerPaused());
    EXPECT_EQ(w.sentBy(all), (Lines {"status NetStream.Unpause.Notify", "status NetStream.Play.Start"}));

    // The script's send() reaches every subscriber (data goes to all).
    w.command(publisher, "publish", {w.heap.string("show")});
    w.sentBy(all);
    w.sentBy(noVideo);
    const ScriptAtom sendArgs[] = {w.heap.string("onText"), w.heap.string("hi")};
    w.invoke(publisher.legacyObject(), NetStreamCore::kSend, sendArgs);
    EXPECT_EQ(w.sentBy(all), Lines {"data onText"});
    EXPECT_EQ(w.sentBy(noVideo), Lines {"data onText"});

    // A peer's closeStream lets it go; it waits again.
    w.fromPeer(all, "closeStream", 0);
    EXPECT_EQ(publisher.subscribers().size(), 1u);
    EXPECT_TRUE(all.waitingSubscriber());
    EXPECT_TRUE(all.playedName().empty());
}

// The messages of a direct publisher's camera (handed over at once) and
// microphone (queued on its capture thread, taken at the next service)
// reach its subscribers with the times the devices stamped them with, on
// the player's clock as the stream's data messages are, and counted on
// the subscriber's meters. Only audio and video are published.
TEST(DirectPublisher, DeviceMediaReachesTheSubscribersOnThePlayersClock)
{
    World w;
    StatusCore& publisher = w.publisher();
    StatusCore& peer = w.peerStream(70000);
    // What reached the peer: "KIND SIZE @TIME", with its first byte
    // checked (the sound's 0x2e, the key picture's 0x12).
    const std::vector<uint8_t> first {0x2e, 0x12};
    const auto reached = [&] {
        Lines out;
        for (const auto& [stream, record] : w.link.peerSent)
            if (stream == &peer && (record.kind == 8 || record.kind == 9)) {
                out.push_back(std::to_string(record.kind) + " " + std::to_string(record.bytes.size()) + " @"
                    + std::to_string(record.timestamp));
                EXPECT_EQ(record.bytes[0], first[record.kind - 8]);
            }
        w.link.peerSent.clear();
        return out;
    };
    w.command(publisher, "publish", {w.heap.string("show")});
    w.fromPeer(peer, "play", 0, {w.heap.string("show")});
    w.sentBy(peer);

    struct Case {
        bool queued;   // the microphone's way
        uint8_t kind;
        uint32_t time;
        std::vector<uint8_t> bytes;
        Lines expected;
    };
    const Case cases[] = {
        {false, 9, 5040, {0x12, 1, 2}, {"9 3 @5040"}},
        {true, 8, 5060, {0x2e, 7}, {"8 2 @5060"}},
        {false, 8, 5061, {0x2e, 7, 7}, {"8 3 @5061"}},
        {true, 18, 5080, {2, 0, 1, 'x'}, {}},   // not media: dropped
        {false, 4, 5080, {0, 0, 0, 0, 0, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.queued ? " queued" : " at once"));
        if (c.queued) {
            publisher.queueDeviceMedia(deviceMessage(c.kind, c.time, c.bytes));
            EXPECT_EQ(reached(), Lines {}) << "queued until the next service";
            publisher.service();
        } else {
            publisher.publishMedia(deviceMessage(c.kind, c.time, c.bytes));
        }
        EXPECT_EQ(reached(), c.expected);
    }
    EXPECT_EQ(peer.byteMeterCount(KmxTag::kAudio), 5);
    EXPECT_EQ(peer.byteMeterCount(KmxTag::kVideo), 3);
}

// A peer's calls of the client's handlers: answered with the handler's
// value, "_error" without one, nothing for transaction 0; replies to calls
// and reserved names reach no handler.
TEST(DirectPublisher, PeerCallsAreAnsweredUnlessTheirTransactionIsZero)
{
    World w;
    StatusCore& peer = w.peerStream(70000);
    Answer& echo = w.method(peer.legacyObject(), "echo", w.heap.number(42));
    Answer& reply = w.method(peer.legacyObject(), "_result", ScriptAtom::undefined());
    Answer& reserved = w.method(peer.legacyObject(), "onPeerConnect", ScriptAtom::undefined());
    w.fromPeer(peer, "echo", 0, {w.heap.string("x")});
    EXPECT_EQ(echo.calls, 1);
    EXPECT_EQ(w.sentBy(peer), Lines {});
    w.fromPeer(peer, "echo", 7, {w.heap.string("x")});
    EXPECT_EQ(echo.calls, 2);
    EXPECT_EQ(w.sentBy(peer), Lines {"_result 7 42"});
    w.fromPeer(peer, "missing", 8);
    EXPECT_EQ(w.sentBy(peer), Lines {"_error 8 NetConnection.Call.Failed"});
    w.fromPeer(peer, "_result", 9, {w.heap.number(1)});
    w.fromPeer(peer, "onPeerConnect", 10);
    EXPECT_EQ(reply.calls, 0);
    EXPECT_EQ(reserved.calls, 0);
    EXPECT_EQ(w.sentBy(peer), Lines {});
    // Replies go to the connection's pending calls; an error no responder
    // took becomes the stream's status.
    EXPECT_EQ(w.link.replies, (std::vector<std::pair<uint32_t, bool>> {{9, true}}));
    ScriptObject* failed = w.heap.makeObject();
    failed->setMemberByName("code", w.heap.string("NetConnection.Call.Failed"));
    w.link.replyRan = 0;
    w.fromPeer(peer, "_error", 11, {ScriptAtom::object(failed)});
    EXPECT_EQ(w.link.replies.back(), (std::pair<uint32_t, bool> {11, false}));
    EXPECT_EQ(peer.codes, Lines {"NetConnection.Call.Failed"});
    w.link.replyRan = 1;
    w.fromPeer(peer, "_error", 12, {ScriptAtom::object(failed)});
    EXPECT_EQ(peer.codes.size(), 1u) << "a responder took it";
    // Fewer than three values are no command at all.
    legacy::Amf0Writer out(w.heap);
    ScriptAtom name = w.heap.string("echo");
    out.writeTopValue(name, true);
    peer.onCommandMessage(out.stream().bytes().data(), out.stream().bytes().size());
    EXPECT_EQ(echo.calls, 2);
}

} // namespace
} // namespace media::stream::test
