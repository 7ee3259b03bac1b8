// The older engine's NetStream attachVideo(camera[, snapshotMilliseconds])
// and attachAudio(microphone), as legacy movie code calls them on the
// player's own legacy objects: the rules of attaching (the same device
// again changes nothing, another replaces it, anything else detaches, the
// snapshot fields), then a stream publishing to the test peers' RTMP
// server on loopback with the synthetic camera and a WAV-fed microphone
// attached: the server gets the camera encoder's video and the
// microphone's sound on the stream's id, the sound ended by an empty audio
// message at the microphone's detach, and nothing more once detached.

#include "tests/net/script/connections/ConnectRun.h"
#include "tests/net/script/connections/WavMicrophone.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "media/capture/script/PlayerStreamDevices.h"
#include "media/capture/script/camera/CameraInstance.h"
#include "media/capture/script/camera/CameraStreamLink.h"
#include "media/capture/script/microphone/MicrophoneStreamLink.h"
#include "media/stream/core/NetStreamCore.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "platform/audioqueue/PlatformMicrophone.h"
#include "player/core/microphone/MicrophoneInstance.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "scriptblocks/player/classes/Camera.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using media::stream::NetStreamCore;

// The player's legacy world: its heap with NetConnection, NetStream,
// Camera and Microphone, the streams attaching the player's devices.
struct LegacyDevices {
    // The root movie's set of globals first: the heap's `_global`, where
    // the device classes go.
    explicit LegacyDevices(ConnectRun& run)
        : run(run)
        , devices(*run.bound.player())
        , heap(run.bound.core()->legacyGlobals().heap())
        , set(run.bound.core()->legacyGlobals().globalFor(run.bound.player()->security().rootSecurityContext(), heap.contentVersion()))
        , scope(heap, set)
    {
        // The streams reach the player's cameras and microphones through this pointer. It points
        // at a member of this object, so the destructor has to take it back.
        run.nets->setStreamDevices(&devices);
        // Both calls are made for their effect and their results dropped. They run in the
        // constructor's body, after every member is initialised, so the global scope is already in
        // place.
        CameraInstanceManager::of(*run.bound.player());
        microphonesOf(*run.bound.player());
    }
    // The body runs before the members are destroyed, so the streams lose the pointer while
    // 'devices' still exists. A test that runs to its end has called run.stop() by now, so
    // run.nets is checked before use.
    ~LegacyDevices()
    {
        if (run.nets)
            run.nets->setStreamDevices(nullptr);
    }

    ScriptObject* global() { return heap.global(); }
    // A call that fails marks the test failed under the method's name but doesn't stop it, since
    // gtest's ASSERT macros need a function returning void. The caller then gets whatever is in
    // 'result'.
    ScriptAtom call(ScriptObject* object, const char* method, std::vector<ScriptAtom> args = {})
    {
        ScriptAtom result;
        EXPECT_TRUE(legacy::callMethod(object, method, args, result)) << method;
        return result;
    }
    // The result isn't checked here. A test that depends on it asserts on the object, or on the
    // NetStreamCore found from it.
    ScriptObject* construct(const char* name, std::vector<ScriptAtom> args = {})
    {
        return legacy::constructGlobalByName(heap, name, heap.makeObject(), args);
    }
    // Camera.get([name]) and Microphone.get().
    ScriptObject* camera(std::vector<ScriptAtom> args = {}) { return call(global()->getMember("Camera").objectValue(), "get", args).objectValue(); }
    // An answer that isn't an object comes back as null, so callers assert on the result before
    // using it.
    ScriptObject* microphone() { return call(global()->getMember("Microphone").objectValue(), "get").objectValue(); }

    // The order of these members matters: 'set' is looked up through 'heap', and 'scope' takes
    // both. Destruction runs in reverse, so the scope ends first. 'run' and 'heap' are references,
    // so this object must not outlive the ConnectRun it was made from.
    ConnectRun& run;
    PlayerStreamDevices devices;
    legacy::ScriptHeap& heap;
    ScriptObject* set;
    legacy::ScriptHeap::GlobalScope scope;
};

// Null means either no link at all or a link that isn't a CameraStreamLink, because dynamic_cast
// gives null for both. A test that must know there is no link compares core.cameraLink() itself.
CameraInstance* cameraOf(const NetStreamCore& core)
{
    auto* link = dynamic_cast<CameraStreamLink*>(core.cameraLink());
    return link ? link->camera() : nullptr;
}

MicrophoneInstance* microphoneOf(const NetStreamCore& core)
{
    auto* link = dynamic_cast<MicrophoneStreamLink*>(core.microphoneLink());
    return link ? link->microphone() : nullptr;
}

// Each row attaches in turn on one legacy stream (over connect(null)) and
// checks the camera it then has, whether its link is the one before, and
// the snapshot fields.
TEST(LegacyNetStreamDevices, AttachRules)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        LegacyDevices d(run);
        // The tests look up Camera and Microphone on heap.global(), so it has to be the root
        // movie's set that the constructor chose.
        ASSERT_EQ(d.global(), d.set);
        ScriptObject* connection = d.construct("NetConnection");
        ASSERT_NE(connection, nullptr);
        ASSERT_NE(d.global()->getMember("Camera").objectValue(), nullptr);
        // A null connection needs no server, so the attaching rules can be checked without waiting
        // for any reply.
        d.call(connection, "connect", {ScriptAtom::null()});
        ScriptObject* stream = d.construct("NetStream", {ScriptAtom::object(connection)});
        NetStreamCore* core = NetStreamCore::of(stream);
        ASSERT_NE(core, nullptr);
        ScriptObject* first = d.camera();
        // get() and get("0") have to give different script objects here. If they were one, the
        // rows that swap cameras would exercise the same-device rule instead of a replacement.
        ScriptObject* second = d.camera({d.heap.string("0")});
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(first, second) << "two instances of the one device";
        CameraInstanceManager& cameras = CameraInstanceManager::of(*run.bound.player());
        // A link holds the player's CameraInstance, not the script object, so the rows compare
        // against the instances found here.
        CameraInstance* firstCamera = cameras.findCamera(first);
        CameraInstance* secondCamera = cameras.findCamera(second);
        ScriptObject* plain = d.heap.makeObject();
        // Only C++ locals refer to the plain object, so the root holds it for the rows that pass
        // it.
        const legacy::ScriptObjectRoot held(plain);

        // Same and New compare the link with the one before the call. None makes no such
        // comparison, and the row's null camera is the check.
        enum class Link { None, Same, New };
        struct Row {
            const char* what;
            std::vector<ScriptAtom> args;
            CameraInstance* camera;
            Link link;
            // This and the next field are what the stream must report after the call, not what was
            // passed: the second row passes 500 and expects 300.
            bool requested;
            int32_t milliseconds;
        };
        // The rows share one stream, so each starts from the state the row before left, and moving
        // one changes what the others should expect. The first row stores 300; the second brings
        // the same camera with 500, which is ignored; the fourth brings another camera without a
        // time, which resets the fields to false and 0.
        const Row rows[] = {
            {"a camera with a snapshot time", {ScriptAtom::object(first), d.heap.number(300)}, firstCamera, Link::New, true, 300},
            {"the same camera again keeps all", {ScriptAtom::object(first), d.heap.number(500)}, firstCamera, Link::Same, true, 300},
            {"the same camera without a time", {ScriptAtom::object(first)}, firstCamera, Link::Same, true, 300},
            {"another camera, no time clears the fields", {ScriptAtom::object(second)}, secondCamera, Link::New, false, 0},
            {"-1 on a legacy stream asks for a snapshot", {ScriptAtom::object(first), d.heap.number(-1)}, firstCamera, Link::New, true, -1},
            {"a plain object detaches", {ScriptAtom::object(plain), d.heap.number(200)}, nullptr, Link::None, false, 0},
            {"a camera after a detach", {ScriptAtom::object(second), d.heap.number(40)}, secondCamera, Link::New, true, 40},
            {"text detaches", {d.heap.string("camera")}, nullptr, Link::None, false, 0},
            {"a camera again", {ScriptAtom::object(first), d.heap.number(7)}, firstCamera, Link::New, true, 7},
            {"no argument detaches", {}, nullptr, Link::None, false, 0},
            {"null detaches when nothing is attached", {ScriptAtom::null()}, nullptr, Link::None, false, 0},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            // Read before the call, since the call may replace the link. After a row that detached
            // it is null, and New then asks just that a link exists.
            const media::stream::StreamDeviceLink* before = core->cameraLink();
            d.call(stream, "attachVideo", row.args);
            EXPECT_EQ(cameraOf(*core), row.camera);
            if (row.link == Link::Same) {
                EXPECT_EQ(core->cameraLink(), before);
            } else if (row.link == Link::New) {
                EXPECT_NE(core->cameraLink(), before);
            }
            EXPECT_EQ(core->snapshotRequested(), row.requested);
            EXPECT_EQ(core->snapshotMilliseconds(), row.milliseconds);
        }

        // The microphone: the same one keeps its link, anything else detaches.
        ScriptObject* microphone = d.microphone();
        ASSERT_NE(microphone, nullptr);
        MicrophoneInstance* instance = microphonesOf(*run.bound.player()).findMicrophone(microphone);
        ASSERT_NE(instance, nullptr);
        d.call(stream, "attachAudio", {ScriptAtom::object(microphone)});
        EXPECT_EQ(microphoneOf(*core), instance);
        const media::stream::StreamDeviceLink* link = core->microphoneLink();
        d.call(stream, "attachAudio", {ScriptAtom::object(microphone)});
        EXPECT_EQ(core->microphoneLink(), link) << "the same microphone again";
        // A microphone is attached at this point, so the null link shows that a wrong kind of
        // object detaches it and isn't simply ignored.
        d.call(stream, "attachAudio", {ScriptAtom::object(first)});
        EXPECT_EQ(core->microphoneLink(), nullptr) << "a camera is no microphone";
        d.call(stream, "attachAudio", {ScriptAtom::object(microphone)});
        EXPECT_EQ(microphoneOf(*core), instance);
        d.call(stream, "attachAudio", {ScriptAtom::null()});
        EXPECT_EQ(core->microphoneLink(), nullptr);
        // Attached again so that the call without an argument has something to detach.
        d.call(stream, "attachAudio", {ScriptAtom::object(microphone)});
        d.call(stream, "attachAudio");
        EXPECT_EQ(core->microphoneLink(), nullptr) << "no argument";

        // Without the player's devices nothing attaches.
        run.nets->setStreamDevices(nullptr);
        // The last row left the stream without a camera, so a null link here means that the attach
        // itself did nothing.
        d.call(stream, "attachVideo", {ScriptAtom::object(first)});
        EXPECT_EQ(core->cameraLink(), nullptr);
        run.stop();
    });
}

// A script-VM stream's attachCamera ends in the same rules, its default
// snapshot time of -1 asking for no snapshot.
TEST(LegacyNetStreamDevices, TheScriptVmsAttachCameraKeepsTheRules)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        Atom connection = run.bound.call("connection");
        EXPECT_EQ(run.call(connection, "connect", {kNullObjectAtom}), "undefined");
        Atom stream = run.bound.call("stream", {connection});
        // This is the same core type that the legacy stream has, so the link and the snapshot
        // fields are read in the same way.
        NetStreamCore* core = ConnectRun::streamOf(stream)->streamCore();
        ASSERT_NE(core, nullptr);
        ClassClosure* cameraClass = run.bound.toplevel()->playerClass(scriptblocks::player::classes::Camera::id);
        Atom camera = run.bound.call("call0", {cameraClass->atom(), run.text("getCamera")});
        ASSERT_EQ(run.show(camera), "[object Camera]");
        EXPECT_EQ(run.call(stream, "attachCamera", {camera, run.number(250)}), "undefined");
        const media::stream::StreamDeviceLink* link = core->cameraLink();
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(core->snapshotRequested());
        EXPECT_EQ(core->snapshotMilliseconds(), 250);
        // The default of -1 goes with this call, but the camera is the one already attached, so
        // the link and the 250 both stay.
        EXPECT_EQ(run.call(stream, "attachCamera", {camera}), "undefined");
        EXPECT_EQ(core->cameraLink(), link) << "the same camera again";
        EXPECT_EQ(core->snapshotMilliseconds(), 250);
        EXPECT_EQ(run.call(stream, "attachCamera", {kNullObjectAtom}), "undefined");
        EXPECT_EQ(core->cameraLink(), nullptr);
        EXPECT_FALSE(core->snapshotRequested());
        EXPECT_EQ(core->snapshotMilliseconds(), 0);
        // The default shows up only on a fresh attach, which is why the camera was detached first.
        // The -1 is stored as the time even though no snapshot is requested.
        EXPECT_EQ(run.call(stream, "attachCamera", {camera}), "undefined");
        EXPECT_NE(core->cameraLink(), nullptr);
        EXPECT_FALSE(core->snapshotRequested()) << "-1 on a script-VM stream";
        EXPECT_EQ(core->snapshotMilliseconds(), -1);
        EXPECT_EQ(run.call(stream, "attachCamera", {kNullObjectAtom}), "undefined");
        run.stop();
    });
}

// One "message" line of the server's log, its fields in the order they are written. The body is in
// hex, two digits a byte.
struct Message {
    uint32_t chunkStream = 0, kind = 0, stream = 0, timestamp = 0;
    std::string hex;
};

// Keeps the sound (kind 8) and video (kind 9) messages of one stream in the order the server
// logged them, which the checks on the first picture and the last sound depend on.
std::vector<Message> mediaOf(const std::vector<std::string>& log, uint32_t stream)
{
    std::vector<Message> out;
    for (const std::string& line : log) {
        if (line.rfind("message ", 0) != 0)
            continue;
        std::istringstream in(line.substr(8));
        Message m;
        in >> m.chunkStream >> m.kind >> m.stream >> m.timestamp >> m.hex;
        // A line with nothing after the timestamp leaves 'hex' empty and is still kept. That is
        // how an empty audio message is recognised.
        if (m.stream == stream && (m.kind == 8 || m.kind == 9))
            out.push_back(m);
    }
    return out;
}

const std::string kConnected = R"([["_result", 1, {"t": "object", "m": {"fmsVer": "test", "capabilities": 255}},
    {"t": "object", "m": {"level": "status", "code": "NetConnection.Connect.Success"}}]])";
// Answers by command name, with "$tx" standing for the call's own transaction id. createStream's
// result is that id too, so the stream's id depends on the calls made before it, and the test
// reads it from the core.
const std::string kReplies = R"({"createStream": [[20, 0, ["_result", "$tx", null, "$tx"]]],
    "publish": [[20, ["onStatus", 0, null, {"t": "object", "m": {"code": "NetStream.Publish.Start", "level": "status"}}]]]})";

// A legacy stream publishes "cam" with the synthetic camera: the server
// gets Sorenson pictures (a key frame first) on the stream's id, as many
// as the stream counted; with the camera detached and a WAV microphone
// attached, sound follows and no more pictures; the microphone's detach
// ends the sound with one empty audio message, and nothing follows it.
TEST(LegacyNetStreamDevices, ACameraAndAMicrophonePublishToTheServer)
{
    // The microphone source and the server are declared before the run, so both outlive the player
    // that uses them.
    const connectiontest::WavMicrophone microphoneSource("legacy-publish-tone.wav");
    ASSERT_TRUE(microphoneSource.made());
    rtmptest::RtmpServer server("legacy-devices", {"--describe", "--commands", kConnected, "--replies", kReplies});
    ASSERT_TRUE(server.ready());
    ConnectRun run;
    // Sound is timed by the fixture's clock, the one that tick() below advances.
    platform::AudioBackEnd::setClock(&run.fixture.clock);
    // These live outside the lambda because they are compared with the server's log after the
    // player has stopped. A failed ASSERT inside leaves just the lambda, and the checks below
    // still run with whatever was stored.
    uint32_t id = 0;
    double videoCounted = 0, audioCounted = 0, videoAtDetach = 0, audioAtDetach = 0;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        LegacyDevices d(run);
        ScriptObject* connection = d.construct("NetConnection");
        ASSERT_TRUE(d.call(connection, "connect", {d.heap.string(rtmpUrl(server.port(), "app"))}).booleanValue());
        ScriptObject* stream = d.construct("NetStream", {ScriptAtom::object(connection)});
        NetStreamCore* core = NetStreamCore::of(stream);
        ASSERT_NE(core, nullptr);
        // The stream was made before the connection had its reply, so its id arrives during these
        // ticks. The log is later filtered by that id.
        ASSERT_TRUE(run.tickUntil([&] { return core->streamIdBound(); }, "the stream's id"));
        id = core->streamId();
        ScriptObject* camera = d.camera();
        ASSERT_NE(camera, nullptr);
        d.call(camera, "setQuality", {d.heap.number(0), d.heap.number(80)});
        d.call(stream, "attachVideo", {ScriptAtom::object(camera)});
        // The streams' clock (in ms), as the connections read it.
        const auto streamClock = [&] { return uint32_t(run.list().playerClock().nowNanos() / 1000000); };
        d.call(stream, "publish", {d.heap.string("cam"), d.heap.string("live")});
        // True as soon as publish returns, with no tick in between for the server's answer.
        ASSERT_TRUE(core->publishing());
        // Read straight after publish, with no tick between, so that it matches the stream's own
        // start. The exact comparison of times further down needs that.
        const uint32_t publishedAt = streamClock();
        EXPECT_EQ(stream->getMember("time").numberValue(), 0) << "a publisher's time starts at its publish";

        CameraInstanceManager& cameras = CameraInstanceManager::of(*run.bound.player());
        // The clock moves before the cameras are polled, so each poll sees a new time. Called from
        // the conditions of the waits below, this gives 20 ms for each check.
        const auto tick = [&] {
            run.fixture.clock.advanceMillis(20);
            cameras.pollAll();
        };
        // Waits for six frames as well as counted bytes, which the minimum of six pictures at the
        // end relies on. The cast and the dereference need the camera to stay attached throughout
        // the wait.
        ASSERT_TRUE(run.tickUntil([&] {
            tick();
            return core->byteMeterCount(media::stream::KmxTag::kVideo) > 0 && static_cast<CameraStreamLink*>(core->cameraLink())->framesSent() >= 6;
        }, "the camera's pictures"));
        d.call(stream, "attachVideo", {ScriptAtom::null()});
        EXPECT_EQ(core->cameraLink(), nullptr);
        // Taken right after the detach and compared at the end with the count after the
        // microphone's whole run, so a later picture would show as a difference.
        videoAtDetach = core->byteMeterCount(media::stream::KmxTag::kVideo);

        ScriptObject* microphone = d.microphone();
        ASSERT_NE(microphone, nullptr);
        d.call(stream, "attachAudio", {ScriptAtom::object(microphone)});
        ASSERT_NE(core->microphoneLink(), nullptr);
        // Not an ASSERT, so that after a timeout the detach and both closes still happen and the
        // server's log can be read.
        EXPECT_TRUE(run.tickUntil([&] {
            tick();
            return core->byteMeterCount(media::stream::KmxTag::kAudio) >= 2000;
        }, "the microphone's sound"));
        // Taken before the detach to show that the stream's time was still behind the clock. Had
        // it already caught up, the equality after the detach would prove nothing.
        const double timeBeforeDetach = stream->getMember("time").numberValue();
        d.call(stream, "attachAudio", {ScriptAtom::null()});
        EXPECT_EQ(core->microphoneLink(), nullptr);
        // The detach brings the stream's time up to the clock: the time since the publish.
        EXPECT_LT(timeBeforeDetach, (streamClock() - publishedAt) / 1000.0);
        // Both readings are unsigned milliseconds, so their difference stays right even if the
        // counter wraps. With a publish at 1000 and a clock at 1420, the time must be 0.42
        // seconds.
        EXPECT_DOUBLE_EQ(stream->getMember("time").numberValue(), (streamClock() - publishedAt) / 1000.0);
        // Packets queued before the detach go at the next service; then nothing.
        run.list().serviceConnections();
        audioAtDetach = core->byteMeterCount(media::stream::KmxTag::kAudio);
        // Ten turns advance the clock by 200 ms with nothing attached, time in which a device
        // still feeding the stream would raise the counts read below.
        for (int i = 0; i < 10; ++i) {
            tick();
            run.list().serviceConnections();
        }
        videoCounted = core->byteMeterCount(media::stream::KmxTag::kVideo);
        audioCounted = core->byteMeterCount(media::stream::KmxTag::kAudio);
        // Both queues have to be empty before the close. The byte totals are compared exactly with
        // what the server received, and closing sooner could leave counted bytes unsent.
        ASSERT_TRUE(run.tickUntil([&] {
            return core->channel(NetStreamCore::kVideoChannel).outgoingCount() == 0 && core->channel(NetStreamCore::kAudioChannel).outgoingCount() == 0;
        }, "the media to go"));
        d.call(stream, "close");
        d.call(connection, "close");
        ASSERT_TRUE(run.tickUntil([&] { return run.list().size() == 0; }, "the connection to end"));
        run.stop();
    });
    const std::vector<std::string> log = server.finish();

    EXPECT_EQ(videoCounted, videoAtDetach) << "no picture after the camera's detach";
    EXPECT_EQ(audioCounted, audioAtDetach) << "no sound after the microphone's detach";
    size_t videoBytes = 0, audioBytes = 0, pictures = 0, sounds = 0, emptySounds = 0;
    bool lastSoundEmpty = false;
    bool soundBeforePictureEnd = false;
    for (const Message& m : mediaOf(log, id)) {
        if (m.kind == 9) {
            // The first byte of a video body holds the frame type in its high digit and the codec
            // in its low one. "12" is a key frame in Sorenson; a later "22", an inter frame,
            // passes the codec check alone.
            if (!pictures) {
                EXPECT_EQ(m.hex.substr(0, 2), "12") << "a Sorenson key frame first";
            }
            EXPECT_EQ(m.hex[1], '2') << "Sorenson video";
            ++pictures;
            videoBytes += m.hex.size() / 2;
            // Stays true once a picture follows any sound bytes. It looks at bytes and not at
            // messages, so an empty audio message doesn't set it.
            soundBeforePictureEnd = soundBeforePictureEnd || audioBytes > 0;
        } else {
            audioBytes += m.hex.size() / 2;
            ++sounds;
            // The count and the flag work together: the flag is overwritten by each sound, so
            // after the loop it describes the last one. One empty message in all, and that one
            // last, means that the sound ended once.
            emptySounds += m.hex.empty();
            lastSoundEmpty = m.hex.empty();
        }
    }
    // At least one message with sound and the empty one that ends it.
    EXPECT_GE(sounds, 2u);
    EXPECT_EQ(emptySounds, 1u) << "one empty audio message";
    EXPECT_TRUE(lastSoundEmpty) << "the detach ends the sound with it";
    EXPECT_GE(pictures, 6u);
    // The stream's counts are doubles, which hold whole numbers of this size exactly, so plain
    // equality works. It also shows that the meter counts message bodies without their headers.
    EXPECT_EQ(double(videoBytes), videoCounted) << "every picture the stream counted reached the server";
    EXPECT_EQ(double(audioBytes), audioCounted);
    EXPECT_GE(audioBytes, 2000u);
    EXPECT_FALSE(soundBeforePictureEnd) << "the sound came after the camera's detach";
}

} // namespace
} // namespace coreplayer::test
