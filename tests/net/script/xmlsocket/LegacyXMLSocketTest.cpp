// The legacy XMLSocket's natives (class 400) on a test player against a
// plain loopback listener whose side the test writes: a connection heard
// by "onConnect", sends framed with their zero byte, messages parsed for
// "onXML" by the prototype's onData, the peer's close heard by "onClose";
// close ending the connection quietly; the connect's time-out on the
// player's manual clock (failures, a refused policy question and
// disabled sockets heard only at the deadline, the "timeout" member
// clamped); the calls that start nothing.

#include "tests/net/script/sockets/SocketScriptRun.h"
#include "tests/net/script/sockets/PeerBytes.h"

#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "legacy/objects/ValueConversions.h"
#include "net/script/xmlsocket/LegacyXMLSocket.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using Log = std::vector<std::string>;

// The handlers' calls, each as "name arg..." (an object as its text).
class HandlerLog final : public legacy::NativeHandler {
public:
    static constexpr const char* kNames[] = { "onConnect", "onData", "onXML", "onClose" };
    void call(legacy::NativeCall& call) override
    {
        std::string line = kNames[call.id];
        for (const ScriptAtom& value : call.args)
            line += " " + legacy::atomToCString(value, call.heap.rules());
        lines.push_back(line);
    }
    // Listens to every handler of 'object' but those named in 'keep' (the
    // prototype's then answer).
    void listenTo(legacy::ScriptHeap& heap, ScriptObject* object, std::initializer_list<std::string_view> keep = {})
    {
        for (int32_t id = 0; id < 4; ++id)
            if (std::find(keep.begin(), keep.end(), kNames[id]) == keep.end())
                object->setMemberByName(kNames[id], ScriptAtom::object(heap.makeNativeFunction(this, id)));
    }
    Log lines;
};

class LegacyXMLSockets : public ::testing::Test {
protected:
    void SetUp() override { start("app:/lab.qvx", SandboxType::Application); }
    void start(const char* url, SandboxType sandbox)
    {
        run.bound.enter([&] {
            sockets = std::make_unique<LegacyXMLSocketNatives>(*run.player(), path);
            natives.table().bind(LegacyXMLSocketNatives::kClassId, *sockets);
            heap().setContentVersion(version);
            heap().setCaseSensitive(true);
            for (const legacy::LibraryError& e : natives.makeGlobalObjects(heap()))
                ADD_FAILURE() << "library line " << e.line << ": " << e.message;
            context = run.player()->security().securityContexts().makeContext(url, sandbox, version);
            heap().setCurrentSecurityContext(context);
        });
    }
    void TearDown() override
    {
        run.bound.enter([&] {
            heap().setCurrentSecurityContext(nullptr);
            sockets.reset();
        });
        if (peer >= 0)
            ::close(peer);
    }

    legacy::ScriptHeap& heap() { return run.player()->legacyHeap(); }
    // A new XMLSocket whose handlers log (all but 'keep').
    ScriptObject* socket(std::initializer_list<std::string_view> keep = {})
    {
        ScriptObject* made = legacy::constructGlobalByName(heap(), "XMLSocket", heap().makeObject());
        held.emplace_back(made);
        log.listenTo(heap(), made, keep);
        return made;
    }
    ScriptAtom call(ScriptObject* object, const char* name, std::vector<ScriptAtom> args)
    {
        ScriptAtom result;
        EXPECT_TRUE(legacy::callMethod(object, name, args, result)) << name;
        return result;
    }
    ScriptAtom connectTo(ScriptObject* object, uint16_t port)
    {
        return call(object, "connect", { heap().string("127.0.0.1"), heap().number(port) });
    }
    bool pumpUntil(const std::function<bool()>& done)
    {
        return run.pumpUntil(done, [&] { sockets->sweep(); });
    }
    // Pumps until the peer's side sees the connection end; what it received
    // before, with " (not ended)" when the bound passed first.
    std::string untilPeerEnds(int fd)
    {
        std::string got;
        bool ended = false;
        if (!pumpUntil([&] {
                got += received(fd, &ended);
                return ended;
            }))
            got += " (not ended)";
        return got;
    }
    // Connects 'object' to the listener and accepts the peer's end.
    void connectPeer(ScriptObject* object)
    {
        run.bound.enter([&] { EXPECT_TRUE(connectTo(object, listener.port()).booleanValue()); });
        ASSERT_TRUE(pumpUntil([&] { return !log.lines.empty(); }));
        for (int i = 0; i < 10000 && peer < 0; ++i) {
            if (listener.hasPendingConnection())
                peer = ::accept(listener.descriptor(), nullptr, nullptr);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GE(peer, 0);
    }

    const int32_t version = 13;
    SocketScriptRun run { "app:/lab.qvx", version };
    legacy::DirectCallPath path;
    base::FastRandomState random;
    legacy::LegacyNatives natives { path, random };
    std::unique_ptr<LegacyXMLSocketNatives> sockets;
    SecurityContext* context = nullptr;
    std::vector<legacy::ScriptObjectRoot> held;
    HandlerLog log;
    qnet::testing::Listener listener {"127.0.0.1", false};
    int peer = -1;
};

TEST_F(LegacyXMLSockets, AConnectionSendsReceivesAndHearsThePeersClose)
{
    ScriptObject* s = nullptr;
    run.bound.enter([&] { s = socket({ "onData" }); });
    connectPeer(s);
    run.bound.enter([&] {
        EXPECT_EQ(log.lines, Log { "onConnect true" });
        EXPECT_EQ(s->kind(), LegacyXMLSocketNatives::kSocketKind);
        call(s, "send", { heap().string("<a/>"), heap().number(2) });
        call(s, "send", {});
    });
    std::string got;
    ASSERT_TRUE(pumpUntil([&] {
        got += received(peer);
        return got.size() >= 7;
    }));
    EXPECT_EQ(got, std::string("<a/>2\0\0", 7));
    // Two messages in one read, the prototype's onData parsing each for onXML.
    sendAll(peer, std::string("<m>1</m>\0<n k=\"v\"/>\0", 20));
    ASSERT_TRUE(pumpUntil([&] { return log.lines.size() == 3; }));
    ::close(peer);
    peer = -1;
    ASSERT_TRUE(pumpUntil([&] { return log.lines.size() == 4; }));
    run.bound.enter([&] {
        EXPECT_EQ(log.lines, (Log { "onConnect true", "onXML <m>1</m>", "onXML <n k=\"v\" />", "onClose" }));
        // The stream has ended: the object is plain again and may connect anew.
        EXPECT_EQ(s->kind(), ScriptObject::kPlainKind);
        EXPECT_TRUE(s->isPlainObject());
    });
}

// The peer writes 16 MiB and 64 KiB: in messages of 1 MiB each is heard;
// as one message without its zero byte it passes the 16 MiB bound and the
// connection ends as the peer's close ends it.
TEST_F(LegacyXMLSockets, AMessagePastSixteenMebibytesEndsTheConnectionWithOnClose)
{
    struct Case {
        const char* what;
        bool zeros;
        Log heard;   // each line's name and, for onData, the text's length
    };
    Log ofMessages { "onConnect true" };
    for (int i = 0; i < 16; ++i)
        ofMessages.push_back("onData " + std::to_string((size_t(1) << 20) - 1));
    const Case cases[] = {
        { "messages of 1 MiB", true, ofMessages },
        { "one message past the bound", false, { "onConnect true", "onClose" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        if (peer >= 0)
            ::close(peer);
        peer = -1;
        ScriptObject* s = nullptr;
        run.bound.enter([&] { s = socket(); });
        connectPeer(s);
        std::string chunk(size_t(64) << 10, 'x');
        const size_t total = (size_t(16) << 20) + chunk.size();
        size_t sent = 0;
        const auto heard = [&] {
            Log lines;
            for (const std::string& line : log.lines)
                lines.push_back(line.starts_with("onData ") ? "onData " + std::to_string(line.size() - 7) : line);
            return lines;
        };
        pumpUntil([&] {
            while (sent < total) {
                // A zero byte ends each MiB's message.
                const size_t chunkEnd = sent - sent % chunk.size() + chunk.size();
                chunk.back() = c.zeros && chunkEnd % (size_t(1) << 20) == 0 ? '\0' : 'x';
                const ssize_t n = ::send(peer, chunk.data() + sent % chunk.size(), chunk.size() - sent % chunk.size(),
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            return heard().size() >= c.heard.size();
        });
        EXPECT_EQ(heard(), c.heard);
        // Past the bound the stream is let go; else it is closed here.
        run.bound.enter([&] {
            EXPECT_EQ(s->isPlainObject(), !c.zeros);
            if (c.zeros)
                call(s, "close", {});
        });
    }
}

TEST_F(LegacyXMLSockets, CloseEndsTheConnectionWithoutOnClose)
{
    ScriptObject* s = nullptr;
    run.bound.enter([&] { s = socket(); });
    connectPeer(s);
    run.bound.enter([&] { call(s, "close", {}); });
    EXPECT_EQ(untilPeerEnds(peer), "");
    for (int tick = 0; tick < 3; ++tick)
        run.service();
    run.bound.enter([&] {
        EXPECT_EQ(log.lines, Log { "onConnect true" });
        EXPECT_TRUE(s->isPlainObject());
        // Nothing is attached to send on.
        EXPECT_TRUE(call(s, "send", { heap().string("late") }).isUndefined());
    });
}

TEST_F(LegacyXMLSockets, ANewConnectReplacesTheAttachedStream)
{
    ScriptObject* s = nullptr;
    run.bound.enter([&] { s = socket(); });
    connectPeer(s);
    const int first = peer;
    peer = -1;
    log.lines.clear();
    connectPeer(s);
    EXPECT_EQ(untilPeerEnds(first), "");
    ::close(first);
    run.bound.enter([&] {
        EXPECT_EQ(log.lines, Log { "onConnect true" });
        call(s, "send", { heap().string("second") });
    });
    std::string second;
    ASSERT_TRUE(pumpUntil([&] {
        second += received(peer);
        return second.size() >= 7;
    }));
    EXPECT_EQ(second, std::string("second\0", 7));
}

TEST_F(LegacyXMLSockets, AnObjectThatGoesTakesItsConnectionWithIt)
{
    ScriptObject* s = nullptr;
    run.bound.enter([&] { s = socket(); });
    connectPeer(s);
    // What the heap runs as it frees the object.
    run.bound.enter([&] { s->destroyNativeData(); });
    EXPECT_EQ(untilPeerEnds(peer), "");
    EXPECT_EQ(log.lines, Log { "onConnect true" });
}

TEST(XMLSocketTimeouts, TheTimeoutMemberIsClampedAsAnUnsignedNumber)
{
    struct Case {
        int32_t member;
        int64_t ms;
    };
    for (const Case& c : { Case { 100, 250 }, Case { 249, 250 }, Case { 250, 250 }, Case { 3000, 3000 },
             Case { 600000, 600000 }, Case { 10000000, 600000 }, Case { -5, 600000 }, Case { 0, 250 } }) {
        EXPECT_EQ(clampXMLSocketTimeout(c.member), c.ms) << c.member;
    }
}

// Connects that fail are heard at their deadline on the manual clock, and
// not a millisecond before it.
class LegacyXMLSocketTimeouts : public LegacyXMLSockets {
protected:
    void SetUp() override { }
    // Connects a new socket (its "timeout" member 'timeout' unless
    // undefined) to 'port'; the failure is then heard exactly after 'ms'.
    void expectFailureHeardAfter(ScriptAtom timeout, uint16_t port, int64_t ms)
    {
        run.fixture.setMs(0);
        ScriptObject* s = nullptr;
        run.bound.enter([&] {
            s = socket();
            if (!timeout.isUndefined())
                s->setMemberByName("timeout", timeout);
            EXPECT_TRUE(connectTo(s, port).booleanValue());
        });
        // The attempt ends long before the deadline (the port refuses at once).
        ASSERT_TRUE(pumpUntil([&] { return s->isPlainObject(); }));
        run.fixture.setMs(double(ms));
        run.bound.enter([&] { sockets->sweep(); });
        EXPECT_EQ(log.lines, Log {});
        run.fixture.setMs(double(ms + 1));
        run.bound.enter([&] { sockets->sweep(); });
        EXPECT_EQ(log.lines, Log { "onConnect false" });
        // Reported once.
        run.fixture.setMs(double(ms + 1000));
        run.bound.enter([&] { sockets->sweep(); });
        EXPECT_EQ(log.lines, Log { "onConnect false" });
        EXPECT_EQ(sockets->timeouts().size(), 0u);
    }
};

TEST_F(LegacyXMLSocketTimeouts, ARefusedConnectionIsHeardAtTheDeadline)
{
    start("app:/lab.qvx", SandboxType::Application);
    const uint16_t nobody = qnet::testing::freePort("127.0.0.1");
    struct Case {
        const char* what;
        std::function<ScriptAtom()> timeout;
        int64_t ms;
    };
    const Case cases[] = {
        { "no member", [] { return ScriptAtom(); }, 20000 },
        { "100", [&] { return heap().number(100); }, 250 },
        { "a text", [&] { return heap().string("1000"); }, 1000 },
        { "10,000,000", [&] { return heap().number(10000000); }, 600000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        ScriptAtom timeout;
        run.bound.enter([&] { timeout = c.timeout(); });
        expectFailureHeardAfter(timeout, nobody, c.ms);
    }
}

TEST_F(LegacyXMLSocketTimeouts, ARefusedPolicyIsHeardAtTheDeadline)
{
    // Remote content with no policy file to allow it: the question is
    // refused at once, the refusal heard at the time-out.
    start("http://127.0.0.2/movie.qvx", SandboxType::Remote);
    run.bound.enter([&] { EXPECT_EQ(run.player()->security().policyFileDecider(), nullptr); });
    expectFailureHeardAfter(ScriptAtom(), listener.port(), 20000);
    EXPECT_FALSE(listener.hasPendingConnection());
}

TEST_F(LegacyXMLSocketTimeouts, DisabledSocketsAreHeardAtTheDeadline)
{
    start("app:/lab.qvx", SandboxType::Application);
    GlobalsSettings& settings = run.player()->globals().settings();
    settings.disableSockets = true;
    settings.enableSocketsTo = { "example.org" };
    expectFailureHeardAfter(ScriptAtom(), listener.port(), 20000);
    EXPECT_FALSE(listener.hasPendingConnection());
    // A host the settings name connects.
    settings.enableSocketsTo = { "127.0.0.1" };
    log.lines.clear();
    ScriptObject* s = nullptr;
    run.bound.enter([&] { s = socket(); });
    connectPeer(s);
    EXPECT_EQ(log.lines, Log { "onConnect true" });
    settings.disableSockets = false;
    settings.enableSocketsTo.clear();
}

TEST_F(LegacyXMLSockets, CallsThatStartNothing)
{
    run.bound.enter([&] {
        ScriptObject* s = socket();
        ScriptObject* array = heap().makeArray();
        const ScriptAtom host = heap().string("127.0.0.1");
        const ScriptAtom port = heap().number(listener.port());
        struct Case {
            const char* what;
            ScriptObject* self;
            std::vector<ScriptAtom> args;
        };
        const Case cases[] = {
            { "one argument", s, { host } },
            { "three arguments", s, { host, port, port } },
            { "port 65536", s, { host, heap().number(65536) } },
            { "a negative port", s, { host, heap().number(-1) } },
            { "an object that is no socket", array, { host, port } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ScriptAtom result;
            ASSERT_TRUE(legacy::callFunction(s->getMember("connect").objectValue(), c.self, c.args, result));
            EXPECT_TRUE(result.isBoolean());
            EXPECT_FALSE(result.booleanValue());
            EXPECT_EQ(sockets->timeouts().size(), 0u);
            EXPECT_TRUE(s->isPlainObject());
        }
        // Code of no security context connects nowhere.
        heap().setCurrentSecurityContext(nullptr);
        ScriptObject* orphan = socket();
        EXPECT_FALSE(connectTo(orphan, listener.port()).booleanValue());
        heap().setCurrentSecurityContext(context);
        // Send and close before any connect do nothing.
        EXPECT_TRUE(call(s, "send", { host }).isUndefined());
        EXPECT_TRUE(call(s, "close", {}).isUndefined());
    });
    for (int tick = 0; tick < 3; ++tick)
        run.service();
    EXPECT_FALSE(listener.hasPendingConnection());
    EXPECT_EQ(log.lines, Log {});
}

} // namespace
} // namespace coreplayer::test
