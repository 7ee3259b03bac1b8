// NetMonitor.listStreams in a player whose connection service runs: the
// streams of every connection the caller may reach, the newest connection
// first and each connection's streams in the order they were made, with a
// stream the older engine's code made standing as null. Script-VM code
// makes the monitor and its own connections; the older engine's code makes
// its NetConnection and NetStream through the player's legacy natives, as
// a legacy movie of a given domain would.

#include "tests/net/script/connections/ConnectRun.h"

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "media/stream/core/NetStreamCore.h"
#include "player/core/player/CorePlayer.h"

#include <memory>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

// monitor(): a new NetMonitor.
const std::string kMonitorProgram = makeMethod("monitor", 0) + makeMethod("init", 0) + makeBody("monitor", "NetMonitor", 0) + R"(.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid

.script init
    .trait method "monitor" monitor
)";

// The older engine's code of the movie whose security context is given:
// its objects are made with that context current on the player's heap.
class OlderContent {
public:
    OlderContent(ConnectRun& run, SecurityContext* context)
        : m_heap(run.bound.core()->legacyGlobals().heap())
        , m_scope(m_heap, run.bound.core()->legacyGlobals().globalFor(run.bound.player()->security().rootSecurityContext(), m_heap.contentVersion()))
        , m_context(context)
    {
    }

    // new NetConnection(), connect(null), new NetStream(connection): the
    // stream, held by the test.
    ScriptObject* streamOnItsOwnConnection()
    {
        const void* saved = m_heap.currentSecurityContext();
        m_heap.setCurrentSecurityContext(m_context);
        ScriptObject* connection = legacy::constructGlobalByName(m_heap, "NetConnection", m_heap.makeObject(), {});
        EXPECT_NE(connection, nullptr);
        hold(connection);
        ScriptAtom result;
        const ScriptAtom none[] = {ScriptAtom::null()};
        EXPECT_TRUE(legacy::callMethod(connection, "connect", none, result));
        const ScriptAtom on[] = {ScriptAtom::object(connection)};
        ScriptObject* stream = legacy::constructGlobalByName(m_heap, "NetStream", m_heap.makeObject(), on);
        hold(stream);
        m_heap.setCurrentSecurityContext(saved);
        EXPECT_NE(media::stream::NetStreamCore::of(stream), nullptr) << "a core over the connection's session";
        return stream;
    }

private:
    void hold(ScriptObject* object) { m_held.push_back(std::make_unique<legacy::ScriptObjectRoot>(object)); }

    legacy::ScriptHeap& m_heap;
    legacy::ScriptHeap::GlobalScope m_scope;
    SecurityContext* m_context;
    std::vector<std::unique_ptr<legacy::ScriptObjectRoot>> m_held;
};

TEST(NetMonitorStreams, OlderContentsStreamsStandAsNullAndUnreachableConnectionsAreLeftOut)
{
    ConnectRun run;
    CorePlayer* player = run.bound.player();
    run.bound.enter([&] {
        Atom block = run.startWithBlock(kMonitorProgram);
        Atom monitor = run.bound.call("call0", {block, run.text("monitor")});
        ASSERT_EQ(run.show(monitor), "[object NetMonitor]");
        SecurityContext* own = static_cast<NetMonitorObject*>(atomPointer<OxmObject>(monitor))->securityContext();
        ASSERT_NE(own, nullptr);
        // Everything below is held by the movie's log, so collections leave it.
        auto keep = [&](const char* name, Atom value) { run.bound.call("put", {run.log(), run.text(name), value}); };
        keep("monitor", monitor);
        auto listed = [&] {
            Atom streams = run.bound.call("call0", {monitor, run.text("listStreams")});
            std::vector<std::string> out;
            const int n = std::stoi(run.get(streams, "length"));
            for (int i = 0; i < n; ++i)
                out.push_back(run.show(run.bound.call("get", {streams, run.number(i)})));
            return out;
        };
        using Names = std::vector<std::string>;
        auto made = [&](Atom connection, const char* name) {
            Atom stream = run.bound.call("stream", {connection});
            keep(name, stream);
            return stream;
        };
        auto nullConnection = [&](const char* name) {
            Atom c = run.bound.call("connection");
            EXPECT_EQ(run.call(c, "connect", {kNullObjectAtom}), "undefined");
            keep(name, c);
            return c;
        };
        EXPECT_EQ(listed(), Names {});

        Atom first = nullConnection("first");
        Atom a1 = made(first, "a1");
        Atom a2 = made(first, "a2");
        ASSERT_EQ(run.show(a1), "[object NetStream]");
        EXPECT_EQ(listed(), (Names {"[object NetStream]", "[object NetStream]"}));

        OlderContent sameDomain(run, own);
        sameDomain.streamOnItsOwnConnection();
        SecurityContext* other = contentContext(*player, "http://other.example.org/o.qvx");
        OlderContent otherDomain(run, other);
        otherDomain.streamOnItsOwnConnection();
        Atom last = nullConnection("last");
        Atom b = made(last, "b");

        // The objects themselves, newest connection first: b, the older
        // content's stream of our domain as null, a1 and a2; the other
        // domain's connection is left out.
        Atom streams = run.bound.call("call0", {monitor, run.text("listStreams")});
        ASSERT_EQ(run.get(streams, "length"), "4") << ::testing::PrintToString(listed());
        EXPECT_EQ(run.bound.call("get", {streams, run.number(0)}), b);
        EXPECT_EQ(run.bound.call("get", {streams, run.number(1)}), kNullObjectAtom);
        EXPECT_EQ(run.bound.call("get", {streams, run.number(2)}), a1);
        EXPECT_EQ(run.bound.call("get", {streams, run.number(3)}), a2);

        // The other domain may reach ours when it grants it: its older
        // content's stream then stands as null too, in its connection's place.
        other->addPermission(UrlResolution("http://example.test"), false);
        EXPECT_EQ(listed(), (Names {"[object NetStream]", "null", "null", "[object NetStream]", "[object NetStream]"}));

        // A script-VM connection whose maker the caller may not reach:
        // its streams are left out with it.
        run.connectionOf(last)->setOwnerContext(contentContext(*player, "http://third.example.org/t.qvx"));
        streams = run.bound.call("call0", {monitor, run.text("listStreams")});
        ASSERT_EQ(run.get(streams, "length"), "4");
        EXPECT_EQ(run.bound.call("get", {streams, run.number(0)}), kNullObjectAtom);
        EXPECT_EQ(run.bound.call("get", {streams, run.number(2)}), a1);
        run.connectionOf(last)->setOwnerContext(own);

        // A script-VM stream nobody holds goes with a collection, and from
        // the list, though its core is still linked until its stand-in goes.
        run.bound.call("stream", {last});
        EXPECT_EQ(listed().size(), 6u);
        player->gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        EXPECT_EQ(listed(), (Names {"[object NetStream]", "null", "null", "[object NetStream]", "[object NetStream]"}));
        run.stop();
    });
}

} // namespace
} // namespace coreplayer::test
