// What the VM's objects become as they cross to the legacy engine in a
// played movie: a Sprite the movie-clip reference of its timeline (none
// without one), a NetConnection or NetStream its legacy peer, a
// Microphone, Camera or SharedObject the legacy object it holds (when the
// running code may reach it), a ProductManager nothing; any other object
// is copied. Seen twice: in what the legacy NetConnection of
// movie code sends a server (the test peers' RTMP server, describing the
// AMF0 it receives) and in the legacy values the connection's own
// conversions make.

#include "tests/player/session/SessionRun.h"
#include "tests/net/realtime/peers/TestPeer.h"

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/script/OxmValueConversion.h"
#include "media/capture/script/camera/CameraNatives.h"
#include "media/capture/script/microphone/MicrophoneNatives.h"
#include "net/script/bridge/OxmBridgeObject.h"
#include "net/script/connections/OlderObjectConversion.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/CameraIds.h"
#include "scriptblocks/player/ids/MicrophoneIds.h"
#include "scriptblocks/player/ids/NetConnectionIds.h"
#include "scriptblocks/player/ids/NetStreamIds.h"
#include "scriptblocks/player/ids/ProductManagerIds.h"
#include "scriptblocks/player/ids/SharedObjectIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "scriptblocks/sessiontest/SessiontestBlockIds.h"
#include "tests/support/ChildProcess.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

// The members of a written record "{a=1,b=2}", sorted: a record comes in its
// object's enumeration order, which follows the object's hash table and so
// the addresses of the names.
std::vector<std::string> sortedMembers(const std::string& record)
{
    std::vector<std::string> members;
    if (record.size() < 2 || record.front() != '{' || record.back() != '}')
        return {record};
    size_t start = 1;
    for (size_t comma; (comma = record.find(',', start)) != std::string::npos; start = comma + 1)
        members.push_back(record.substr(start, comma - start));
    members.push_back(record.substr(start, record.size() - 1 - start));
    std::sort(members.begin(), members.end());
    return members;
}

// A movie running VM code whose root is a plain MovieClip of the root timeline.
std::vector<uint8_t> vmMovie()
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::sessiontest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 4000, 0, 4000}, 24 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    w.showFrame();
    w.showFrame();
    w.end();
    return w.finish();
}

// Plain VM calls as movie code makes them.
class MovieCode {
public:
    explicit MovieCode(PlayerToplevel& top) : m_top(top) { }

    Atom make(int32_t classId, std::vector<Atom> args = {})
    {
        ClassClosure* cls = m_top.playerClass(uint32_t(classId));
        args.insert(args.begin(), cls->atom());
        return cls->construct(int32_t(args.size() - 1), args.data());
    }
    Atom call(Atom receiver, const char* name, std::vector<Atom> args = {})
    {
        const Atom function = m_top.getPublicProperty(receiver, name_(name));
        args.insert(args.begin(), receiver);
        return atomPointer<OxmObject>(function)->call(int32_t(args.size() - 1), args.data());
    }
    Atom classAtom(int32_t classId) { return m_top.playerClass(uint32_t(classId))->atom(); }
    void set(Atom receiver, const char* name, Atom value) { m_top.setPublicProperty(receiver, name_(name), value); }
    Atom text(const std::string& value) { return m_top.core()->strings().newStringUTF8(value.c_str())->toAtom(); }
    Atom plainObject() { return ClassClosure::newInstanceObject(m_top.objectClass())->atom(); }

private:
    String* name_(const char* name) { return m_top.core()->strings().internStringLatin1(name); }
    PlayerToplevel& m_top;
};

template<class T> T* native(Atom atom) { return static_cast<T*>(atomPointer<OxmObject>(atom)); }

std::vector<std::string> commandsOf(const std::vector<std::string>& log)
{
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind("command ", 0) == 0)
            out.push_back(line.substr(8));
    return out;
}

TEST(SessionLegacyCarriers, SpritesAndCarriersReachTheLegacyEngineAsWhatTheyStandFor)
{
    const std::string success = R"([["_result", 1, {"t": "object", "m": {"fmsVer": "test", "capabilities": 31}},
        {"t": "object", "m": {"level": "status", "code": "NetConnection.Connect.Success", "objectEncoding": 0}}]])";
    peertest::TestPeer server("rtmp_server.py", "carriers", {"--describe", "--commands", success, "--until-commands", "1"});
    ASSERT_TRUE(server.ready());
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/app";

    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::sessiontest::descriptor);
    test::SessionRun run(vmMovie());
    ASSERT_NO_FATAL_FAILURE(run.ticks(2));
    bool ran = false;
    run.session().enter([&] {
        ran = run.session().runAsMovieCode([&](PlayerOxmCore& core, PlayerToplevel& top) {
            MovieCode movie(top);
            SObject* rootNode = run.session().movie().displayNode();
            DisplayObject* rootObject = DisplayObject::ofNode(rootNode);
            ASSERT_NE(rootObject, nullptr);
            const Atom root = rootObject->atom();
            const Atom connection = movie.make(classes::NetConnection::id);
            const Atom other = movie.make(classes::NetConnection::id);
            const Atom sprite = movie.make(classes::Sprite::id);
            const Atom camera = movie.make(classes::Camera::id);
            const Atom products = movie.make(classes::ProductManager::id);
            const Atom mix = movie.plainObject();
            movie.set(mix, "clip", root);
            movie.set(mix, "connection", other);
            movie.set(mix, "n", core.intToAtom(1));
            // A camera of a device holds its instance's legacy object; this
            // one holds a plain object that shows in what is sent.
            legacy::ScriptHeap& heap = core.legacyGlobals().heap();
            legacy::ScriptObject* device = heap.makeObject();
            device->setMemberByName("name", heap.string("front"));
            native<CameraObject>(camera)->setLegacyCamera(device);

            movie.set(connection, "objectEncoding", core.intToAtom(0));
            movie.call(connection, "connect", {movie.text(url), root, sprite, other, camera, products, mix});

            const legacy::OxmBridge bridge = native<OxmBridgeObject>(connection)->valueBridge();
            auto toLegacy = [&](Atom value) { return legacy::convertOxmAtomToScriptAtom(bridge, value); };
            // The root's clip names the root's node, and goes back as undefined.
            const legacy::ScriptAtom clip = toLegacy(root);
            ASSERT_TRUE(clip.isMovieClip());
            EXPECT_EQ(LegacyClips::nodeOf(clip.clipHandle()->resolve()), rootNode);
            ASSERT_NE(run.session().movie().securityContext(), nullptr);
            EXPECT_EQ(clip.clipHandle()->resolve()->securityContext(), run.session().movie().securityContext());
            EXPECT_EQ(legacy::convertScriptAtomToOxmAtom(bridge, clip), kUndefinedAtom);
            EXPECT_TRUE(toLegacy(sprite).isUndefined());
            ASSERT_NE(native<OxmBridgeObject>(other)->peer(), nullptr);
            EXPECT_EQ(toLegacy(other).objectValue(), native<OxmBridgeObject>(other)->peer());
            EXPECT_EQ(toLegacy(camera).objectValue(), device);
            EXPECT_TRUE(toLegacy(products).isUndefined());
            const Atom microphone = movie.make(classes::Microphone::id);
            EXPECT_TRUE(toLegacy(microphone).isUndefined());
            legacy::ScriptObject* input = heap.makeObject();
            native<MicrophoneObject>(microphone)->setLegacyObject(input);
            EXPECT_EQ(toLegacy(microphone).objectValue(), input);
            // Carried objects of another host's context are out of reach.
            SecurityContextTable& contexts = run.player().security().securityContexts();
            SecurityContext* running = contexts.contextForMovieURL("http://a.example/one.qvx", 13);
            const struct {
                const char* maker;
                bool reached;
            } reaches[] = {{"http://a.example/two.qvx", true}, {"http://b.example/three.qvx", false}};
            const void* saved = heap.currentSecurityContext();
            for (const auto& c : reaches) {
                heap.setCurrentSecurityContext(contexts.contextForMovieURL(c.maker, 13));
                legacy::ScriptObject* made = heap.makeObject();
                native<CameraObject>(camera)->setLegacyCamera(made);
                heap.setCurrentSecurityContext(running);
                const legacy::ScriptAtom reached = toLegacy(camera);
                EXPECT_EQ(reached.objectValue(), c.reached ? made : nullptr) << c.maker;
                EXPECT_EQ(reached.isUndefined(), !c.reached) << c.maker;
            }
            heap.setCurrentSecurityContext(saved);
            native<CameraObject>(camera)->setLegacyCamera(device);
            // A stream's peer is its legacy stand-in.
            const Atom local = movie.make(classes::NetConnection::id);
            movie.call(local, "connect", {kNullObjectAtom});
            const Atom stream = movie.make(classes::NetStream::id, {local});
            ASSERT_NE(native<OxmBridgeObject>(stream)->peer(), nullptr);
            EXPECT_EQ(toLegacy(stream).objectValue(), native<OxmBridgeObject>(stream)->peer());
            // A shared object without a peer carries nothing; given one, that.
            const Atom shared = movie.call(movie.classAtom(classes::SharedObject::id), "getLocal", {movie.text("carriers")});
            ASSERT_TRUE(isObjectAtom(shared) && !isNullAtom(shared));
            EXPECT_TRUE(toLegacy(shared).isUndefined());
            legacy::ScriptObject* sharedPeer = heap.makeObject();
            native<OxmBridgeObject>(shared)->attachPeer(sharedPeer, 0);
            EXPECT_EQ(toLegacy(shared).objectValue(), sharedPeer);
            native<OxmBridgeObject>(shared)->releasePeer();
            // At depth, the same, also as a legacy call reads an options
            // record; the rest copied.
            for (const legacy::ScriptAtom& converted : {toLegacy(mix), convertToOlderObject(bridge, mix)}) {
                legacy::ScriptObject* copy = converted.objectValue();
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(copy->getMember("clip").clipHandle(), clip.clipHandle());
                EXPECT_EQ(copy->getMember("connection").objectValue(), native<OxmBridgeObject>(other)->peer());
                EXPECT_EQ(copy->getMember("n").numberValue(), 1);
            }
        });
    });
    ASSERT_TRUE(ran) << run.session().scriptError();

    // The connect command: the clip, the timeline-less Sprite, the other
    // connection (a legacy NetConnection, which AMF0 cannot write) and the
    // ProductManager go as undefined, the camera as its legacy object.
    std::vector<std::string> sent;
    EXPECT_TRUE(qx::test::waitFor([&] {
        run.tick();
        sent = commandsOf(server.logSoFar());
        return !sent.empty();
    }, qx::test::Milliseconds(10000), "the connect command"));
    server.finish();
    ASSERT_EQ(sent.size(), 1u);
    const std::string args = sent[0].substr(sent[0].find("objectEncoding=0}") + 17);
    const size_t record = args.rfind('{');
    ASSERT_NE(record, std::string::npos) << args;
    EXPECT_EQ(args.substr(0, record), " undefined undefined undefined {name=\"front\"} undefined ");
    EXPECT_EQ(sortedMembers(args.substr(record)),
              (std::vector<std::string> {"clip=undefined", "connection=undefined", "n=1"}));
}

} // namespace
} // namespace coreplayer
