#pragma once
// The bound player of the connection and stream tests that run against a
// server: movie code that makes connections and streams, listens to them
// and logs what it hears, over a player service of its own whose frame
// service the test runs.

#include "tests/net/script/connections/ConnectionsRun.h"

#include "net/script/connections/PlayerNetConnections.h"
#include "tests/net/realtime/rtmp/RtmpTransportPeers.h"

#include <optional>

namespace coreplayer::test {
namespace {

// connection(); stream(connection); listen(target, type) logs the events
// (heard); responder() logs its results and, after "status ", its
// statuses; reconnect(event) connects the event's target to null and logs
// the errorID it raises; get, put and call0 to call3 by name.
const std::string kConnectProgram = makeMethod("connection", 0) + makeMethod("stream", 1) + makeMethod("listen", 2) + makeMethod("heard", 1)
    + makeMethod("responder", 0) + makeMethod("statusHeard", 1) + makeMethod("reconnect", 1) + makeMethod("get", 2) + makeMethod("put", 3) + lateCallMethod(0)
    + lateCallMethod(1) + lateCallMethod(2) + lateCallMethod(3) + makeMethod("init", 0) + makeBody("connection", "NetConnection", 0)
    + makeBody("stream", "NetStream", 1) + kListenHeardBody + pushToLogBody("heard") + responderBody("    getlocal0\n    getproperty \"statusHeard\"\n") + R"(.body statusHeard max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    pushstring "status "
    getlocal1
    add
    callpropvoid "heard", 1
    returnvoid
.body reconnect max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=2
    getlocal0
    pushscope
t0:
    getlocal1
    getproperty "target"
    pushnull
    callpropvoid "connect", 1
e0:
    returnvoid
h0:
    setlocal2
    getlocal0
    pushscope
    getlocal0
    getlocal2
    getproperty "errorID"
    callpropvoid "heard", 1
    returnvoid
    .exception t0 e0 h0
)" + lateGetBody() + lateSetBody("put") + lateCallBody(0) + lateCallBody(1) + lateCallBody(2) + lateCallBody(3) + std::string(kLogInitBody)
    + R"(.script init
    .trait method "connection" connection
    .trait method "stream" stream
    .trait method "listen" listen
    .trait method "heard" heard
    .trait method "responder" responder
    .trait method "statusHeard" statusHeard
    .trait method "reconnect" reconnect
    .trait method "get" get
    .trait method "put" put
    .trait method "call0" call0
    .trait method "call1" call1
    .trait method "call2" call2
    .trait method "call3" call3
    .trait slot "log"
)";

// A bound player whose legacy NetConnection class is served by a player
// service of its own, whose frame service the test runs.
class ConnectRun : public ConnectionsRun {
public:
    ConnectRun() : ConnectionsRun("http://example.test/movies/m.qvx") { }

    // Inside the entry: the service first, then the program.
    ::testing::AssertionResult start()
    {
        nets.emplace(*bound.player(), bound.core()->legacyGlobals(), "http://example.test/movies/m.qvx");
        return bound.load(kConnectProgram, true);
    }
    // Inside the entry: the service, then the block 'program' (whose
    // global is returned: the helpers are the last block's), then the
    // connect program.
    Atom startWithBlock(const std::string& program)
    {
        nets.emplace(*bound.player(), bound.core()->legacyGlobals(), "http://example.test/movies/m.qvx");
        EXPECT_TRUE(bound.load(program, true));
        Atom block = bound.global()->atom();
        EXPECT_TRUE(bound.load(kConnectProgram, true));
        return block;
    }
    void stop() { nets.reset(); }
    NetConnectionList& list() { return nets->list(); }
    // Frame service ticks until 'done', at most 10 s.
    bool tickUntil(const std::function<bool()>& done, const std::string& what)
    {
        return qx::test::waitFor([&] {
            list().serviceConnections();
            return done();
        }, qx::test::Milliseconds(10000), what);
    }
    // A new connection whose netStatus events are logged.
    Atom listened()
    {
        Atom c = bound.call("connection");
        bound.call("listen", {c, text("netStatus")});
        return c;
    }
    // Each logged item: a netStatus event as "code level [description]", anything else as text.
    std::vector<std::string> logged()
    {
        std::vector<std::string> out;
        for (int i = 0; i < events(); ++i) {
            Atom item = event(i);
            if (show(item).rfind("[NetStatusEvent", 0) == 0) {
                Atom info = bound.call("get", {item, text("info")});
                std::string line = get(info, "code") + " " + get(info, "level");
                const std::string description = get(info, "description");
                if (description != "undefined")
                    line += " " + description;
                out.push_back(line);
            } else {
                out.push_back(show(item));
            }
        }
        return out;
    }
    using Lines = std::vector<std::string>;
    // The class and errorID of what calling 'name' on 'object' raised ("" for nothing).
    std::string raisedClass(Atom object, const char* name, std::vector<Atom> args)
    {
        const std::string function = "call" + std::to_string(args.size());
        args.insert(args.begin(), {object, text(name)});
        Thrown thrown = bound.raisedBy([&] { bound.call(function.c_str(), args); });
        if (!thrown.raised || !isObjectAtom(thrown.exception->atom()))
            return "";
        return show(atomPointer<OxmObject>(thrown.exception->atom())->traits()->name()->toAtom()) + " #" + std::to_string(thrown.id);
    }

    std::optional<PlayerNetConnections> nets;
};

// The body 'maker' of a block that defines 'subclass', a subclass of
// NetStream: it makes the class and constructs one with its 'count'
// arguments.
inline std::string netStreamSubclassMaker(const std::string& maker, const std::string& subclass, int count)
{
    std::string body = ".body " + maker + " max_stack=" + std::to_string(count + 1) + " local_count=" + std::to_string(count + 2)
        + " init_scope_depth=0 max_scope_depth=4\n"
          "    getlocal0\n    pushscope\n    getlex \"Object\"\n    pushscope\n"
          "    getlex qname(package(\"zolvo.events\"), \"EventDispatcher\")\n    pushscope\n"
          "    getlex qname(package(\"zolvo.net\"), \"NetStream\")\n    pushscope\n"
          "    getlex qname(package(\"zolvo.net\"), \"NetStream\")\n    newclass " + subclass + "\n"
          "    popscope\n    popscope\n    popscope\n    setlocal" + std::to_string(count + 1) + "\n    getlocal" + std::to_string(count + 1) + "\n";
    for (int i = 1; i <= count; ++i)
        body += "    getlocal" + std::to_string(i) + "\n";
    return body + "    construct " + std::to_string(count) + "\n    returnvalue\n";
}

inline std::string rtmpUrl(int32_t port, const std::string& app) { return "rtmp://127.0.0.1:" + std::to_string(port) + "/" + app; }

inline std::vector<std::string> clientCommands(const std::vector<std::string>& log)
{
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind("command ", 0) == 0)
            out.push_back(line.substr(8));
    return out;
}

// A server's connect reply: Success with encoding 0.
const std::string kSuccessZero
    = R"(["_result", 1, {"t": "object", "m": {"fmsVer": "test", "capabilities": 31}},
         {"t": "object", "m": {"level": "status", "code": "NetConnection.Connect.Success", "objectEncoding": 0}}])";

} // namespace
} // namespace coreplayer::test
