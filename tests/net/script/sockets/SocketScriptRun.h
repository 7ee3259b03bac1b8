#pragma once
// Movie code for the Socket tests and the test's side of a run: making a
// Socket, logging every event it dispatches (the event objects, in order),
// and late-bound gets, sets and calls; the run pumps the player's socket
// service (and, on the manual clock, its timers) until a condition holds.

#include "player/core/intervals/IntervalMgr.h"
#include "tests/net/sockets/LoopbackPeers.h"
#include "player/core/sockets/TCPSocketStream.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"

#include <chrono>
#include <functional>
#include <sys/socket.h>
#include <string>
#include <thread>
#include <vector>

namespace coreplayer::test {

// The body lines of listen(target): 'heard' listens for each event type of a Socket.
inline std::string socketListenLines()
{
    std::string lines;
    for (const char* type : {"connect", "socketData", "close", "ioError", "securityError", "outputProgress", "data", "error", "lookup"})
        lines += std::string("    getlocal1\n    pushstring \"") + type
            + "\"\n    getlocal0\n    getproperty \"heard\"\n    callpropvoid \"addEventListener\", 2\n";
    return lines;
}

// The body of a method 'name' that answers a new package::cls().
inline std::string makeBody(const char* name, const char* package, const char* cls)
{
    const std::string q = std::string("qname(package(\"") + package + "\"), \"" + cls + "\")";
    return std::string(".body ") + name + " max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
        + "    getlocal0\n    pushscope\n    findpropstrict " + q + "\n    constructprop " + q + ", 0\n    returnvalue\n";
}

inline const std::string kSocketScriptProgram = std::string(R"(
.method make
.method makeSecure
.method makeXml
.method makeValidator
.method makeServer
.method makeDatagram
.method makeResolver
.method makeWith
    .param *
    .param *
.method listen
    .param *
.method heard
    .param *
.method get
    .param *
    .param *
.method put
    .param *
    .param *
    .param *
.method call0
    .param *
    .param *
.method call1
    .param *
    .param *
    .param *
.method call2
    .param *
    .param *
    .param *
    .param *
.method call3
    .param *
    .param *
    .param *
    .param *
    .param *
.method call5
    .param *
    .param *
    .param *
    .param *
    .param *
    .param *
    .param *
.method bytes
.method init
.body make max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "Socket")
    constructprop qname(package("zolvo.net"), "Socket"), 0
    returnvalue
.body makeWith max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "Socket")
    getlocal1
    getlocal2
    constructprop qname(package("zolvo.net"), "Socket"), 2
    returnvalue
.body listen max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
)") + socketListenLines() + R"(    returnvoid
.body heard max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    getlocal1
    callpropvoid "push", 1
    returnvoid
)" + makeBody("makeSecure", "zolvo.net", "SecureSocket") + makeBody("makeXml", "zolvo.net", "XMLSocket")
    + makeBody("makeValidator", "zolvo.security", "XMLSignatureValidator")
    + makeBody("makeServer", "zolvo.net", "ServerSocket") + makeBody("makeDatagram", "zolvo.net", "DatagramSocket")
    + makeBody("makeResolver", "zolvo.net.dns", "DNSResolver") + lateGetBody() + lateSetBody("put") + lateCallBody(0) + lateCallBody(1) + lateCallBody(2) + lateCallBody(3) + lateCallBody(5)
    + R"(.body bytes max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.utils"), "ByteArray")
    constructprop qname(package("zolvo.utils"), "ByteArray"), 0
    returnvalue
)" + std::string(kLogInitBody) + R"(.script init
    .trait method "make" make
    .trait method "makeSecure" makeSecure
    .trait method "makeXml" makeXml
    .trait method "makeValidator" makeValidator
    .trait method "makeServer" makeServer
    .trait method "makeDatagram" makeDatagram
    .trait method "makeResolver" makeResolver
    .trait method "makeWith" makeWith
    .trait method "listen" listen
    .trait method "heard" heard
    .trait method "get" get
    .trait method "put" put
    .trait method "call0" call0
    .trait method "call1" call1
    .trait method "call2" call2
    .trait method "call3" call3
    .trait method "call5" call5
    .trait method "bytes" bytes
    .trait slot "log"
)";

class SocketScriptRun {
public:
    // 'worker': the code runs on a worker's core of the player.
    explicit SocketScriptRun(const char* movieURL = "app:/lab.qvx", int32_t contentVersion = 13, bool worker = false)
        : bound(fixture, options(movieURL, worker))
    {
        bound.player()->rootMovie().version = contentVersion;
    }

    PlayerFixture fixture;
    BoundPlayer bound;
    double nowMs = 0;

    TestPlayer* player() const { return bound.player(); }
    ::testing::AssertionResult load() { return bound.load(kSocketScriptProgram, true); }

    qorex::Atom text(const char* s) { return s ? bound.core()->strings().newStringUTF8(s)->toAtom() : qorex::kNullObjectAtom; }
    qorex::Atom text(const std::string& s) { return text(s.c_str()); }
    qorex::Atom number(double v) { return bound.core()->doubleToAtom(v); }
    std::string show(qorex::Atom value)
    {
        qorex::StringUtf8Copy copy(bound.core()->atomToString(value));
        return std::string(copy.data(), size_t(copy.length()));
    }
    // The value's text, or "#<errorID>" of what the call raised.
    std::string attempt(const std::function<qorex::Atom()>& call)
    {
        qorex::Atom result = qorex::kUndefinedAtom;
        Thrown thrown = bound.raisedBy([&] { result = call(); });
        return thrown.raised ? "#" + std::to_string(thrown.id) : show(result);
    }
    std::string call(qorex::Atom object, const char* name, std::vector<qorex::Atom> args = {})
    {
        const std::string function = "call" + std::to_string(args.size());
        args.insert(args.begin(), {object, text(name)});
        return attempt([&] { return bound.call(function.c_str(), args); });
    }
    std::string get(qorex::Atom object, const char* name)
    {
        return attempt([&] { return bound.call("get", {object, text(name)}); });
    }
    std::string put(qorex::Atom object, const char* name, qorex::Atom value)
    {
        Thrown thrown = bound.raisedBy([&] { bound.call("put", {object, text(name), value}); });
        return thrown.raised ? "#" + std::to_string(thrown.id) : "";
    }
    // A new Socket (or the object of another maker of the program: "makeSecure",
    // "makeXml", "makeValidator", "makeServer", "makeDatagram", "makeResolver") whose events all go to the log.
    qorex::Atom socket(const char* maker = "make")
    {
        qorex::Atom s = bound.call(maker);
        bound.call("listen", {s});
        return s;
    }

    qorex::Atom log() { return bound.globalProperty("log"); }
    size_t events()
    {
        return size_t(std::stoul(get(log(), "length")));
    }
    qorex::Atom event(size_t i) { return bound.call("get", {log(), number(double(i))}); }
    // "type" of each event, joined by ",".
    std::string types()
    {
        std::string out;
        for (size_t i = 0, n = events(); i < n; ++i)
            out += (i ? "," : "") + get(event(i), "type");
        return out;
    }

    // One tick of the player's socket service, inside an entry.
    void service() { bound.enter([&] { servicePlayerSockets(*player()); }); }
    // Ticks (and waits a little between them) until 'done' holds; at most
    // about ten seconds of the machine's time. Inside no entry.
    bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& tick = {}, bool runMessages = false)
    {
        for (int round = 0; round < 10000; ++round) {
            if (runMessages)
                (void)player()->serviceAsyncMessages(1000);
            bool held = false;
            bound.enter([&] {
                if (tick)
                    tick();
                servicePlayerSockets(*player());
                held = done();
            });
            if (held)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // pumpUntil with the player's queued messages run before each tick
    // (outside any entry, as the player's loop runs them).
    bool pumpMessagesUntil(const std::function<bool()>& done) { return pumpUntil(done, {}, true); }
    // Moves the manual clock on to 'ms', running the interval timers every 10 ms.
    void clockTo(double ms)
    {
        while (nowMs < ms) {
            nowMs = std::min(ms, nowMs + 10);
            fixture.setMs(nowMs);
            bound.enter([&] { player()->intervals()->framePass(); });
        }
    }

private:
    static BoundPlayer::Options options(const char* movieURL, bool worker)
    {
        BoundPlayer::Options o;
        o.movieURL = movieURL;
        o.worker = worker;
        return o;
    }
};

// A listener's first connection, accepted once the socket 's' is connected.
inline int acceptOne(SocketScriptRun& run, qnet::testing::Listener& listener, qorex::Atom s)
{
    EXPECT_TRUE(run.pumpUntil([&] { return run.get(s, "connected") == "true"; })) << run.types();
    int peer = -1;
    for (int i = 0; i < 10000 && peer < 0; ++i) {
        if (listener.hasPendingConnection())
            peer = ::accept(listener.descriptor(), nullptr, nullptr);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return peer;
}

} // namespace coreplayer::test
