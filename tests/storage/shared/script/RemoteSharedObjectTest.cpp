// Remote shared objects as movie code sees them, against a media-server
// peer written here from the shared-object message's table. The movie's
// NetConnection connects over RTMP to the test peers' server, which relays
// the shared-object messages between it and the peer: the peer reads the
// messages the player sends (header, event records, values decoded by its
// own small AMF readers) and answers with messages it builds byte by byte.
// Everything the movie does goes through an assembled block: getRemote,
// connect, setProperty, fps, send, close, listeners.

#include "net/script/connections/BoundNetConnectionSession.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "net/script/connections/PlayerNetConnections.h"
#include "storage/shared/script/SharedObjectNatives.h"
#include "storage/shared/SharedObjectList.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/net/realtime/rtmp/RtmpTransportPeers.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace fs = std::filesystem;

const char* kServer = "rtmp://media.example.com/app";

std::string method(const std::string& name, int params) { return methodDeclaration(name, params); }

// remote(name, uri, persistence, secure) is SharedObject.getRemote;
// connection() a new NetConnection; listen(target, type) logs the target's
// events of that type (record pushes its argument on "log"); client() an
// Object whose "greet" is record; closer(event) closes the event's target;
// get, put and call0 ... call3 by name.
const std::string kProgram = method("remote", 4) + method("connection", 0) + method("listen", 2) + method("record", 1)
    + method("client", 0) + method("closer", 1) + method("get", 2) + method("put", 3) + lateCallMethod(0) + lateCallMethod(1) + lateCallMethod(2)
    + lateCallMethod(3) + method("init", 0) + R"(.body remote max_stack=6 local_count=5 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.net"), "SharedObject")
    getlocal1
    getlocal2
    getlocal3
    getlocal 4
    callproperty "getRemote", 4
    returnvalue
.body connection max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "NetConnection")
    constructprop qname(package("zolvo.net"), "NetConnection"), 0
    returnvalue
)" + listenBody() + pushToLogBody("record") + R"(.body client max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    pushstring "greet"
    getlocal0
    getproperty "record"
    newobject 1
    returnvalue
)" + closeTargetBody("closer") + lateGetBody() + lateSetBody("put") + lateCallBody(0) + lateCallBody(1) + lateCallBody(2) + lateCallBody(3)
    + std::string(kLogInitBody) + R"(.script init
    .trait method "remote" remote
    .trait method "connection" connection
    .trait method "listen" listen
    .trait method "record" record
    .trait method "client" client
    .trait method "closer" closer
    .trait method "get" get
    .trait method "put" put
    .trait method "call0" call0
    .trait method "call1" call1
    .trait method "call2" call2
    .trait method "call3" call3
    .trait slot "log"
)";

// ---- The peer: messages from the table ----

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void putString(std::vector<uint8_t>& out, const std::string& s)
{
    out.push_back(uint8_t(s.size() >> 8));
    out.push_back(uint8_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

std::string takeString(const std::vector<uint8_t>& b, size_t& at)
{
    if (at + 2 > b.size())
        return "<cut>";
    const size_t n = size_t(b[at]) << 8 | b[at + 1];
    std::string s(b.begin() + long(at + 2), b.begin() + long(std::min(b.size(), at + 2 + n)));
    at += 2 + n;
    return s;
}

// The AMF3 values a test sends: integers and strings (marker 17 first).
std::vector<uint8_t> amf3Int(uint32_t v)
{
    std::vector<uint8_t> out { 17, 0x04 };
    if (v < 0x80) {
        out.push_back(uint8_t(v));
    } else {
        out.push_back(uint8_t(0x80 | (v >> 7)));
        out.push_back(uint8_t(v & 0x7F));
    }
    return out;
}

std::vector<uint8_t> amf3String(const std::string& s)
{
    std::vector<uint8_t> out { 17, 0x06, uint8_t(s.size() << 1 | 1) };
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

std::vector<uint8_t> amf0String(const std::string& s)
{
    std::vector<uint8_t> out { 0x02 };
    putString(out, s);
    return out;
}

// One AMF3 value as text: integers, doubles, strings, true, false, null.
std::string readAmf3(const std::vector<uint8_t>& b, size_t& at)
{
    const uint8_t marker = b[at++];
    auto u29 = [&] {
        uint32_t v = 0;
        for (int i = 0; i < 4 && at < b.size(); ++i) {
            const uint8_t c = b[at++];
            if (i == 3)
                return v << 8 | c;
            v = v << 7 | (c & 0x7F);
            if (!(c & 0x80))
                break;
        }
        return v;
    };
    switch (marker) {
    case 0x01: return "null";
    case 0x02: return "false";
    case 0x03: return "true";
    case 0x04: return std::to_string(u29());
    case 0x05: {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | b[at++];
        double d;
        std::memcpy(&d, &bits, 8);
        return std::to_string(d);
    }
    case 0x06: {
        const uint32_t u = u29();
        std::string s(b.begin() + long(at), b.begin() + long(at + (u >> 1)));
        at += u >> 1;
        return "'" + s + "'";
    }
    default: return "<marker " + std::to_string(marker) + ">";
    }
}

// One AMF0 value as text: numbers, strings, objects {name=value ...},
// ECMA arrays [count: name=value ...] and references &index.
std::string readAmf0(const std::vector<uint8_t>& b, size_t& at)
{
    if (at >= b.size())
        return "<end>";
    const uint8_t marker = b[at++];
    if (marker == 0x02)
        return "'" + takeString(b, at) + "'";
    if (marker == 0x07 && at + 2 <= b.size()) {
        at += 2;
        return "&" + std::to_string(b[at - 2] << 8 | b[at - 1]);
    }
    if (marker == 0x03 || marker == 0x08) {
        std::string out = marker == 0x03 ? "{" : "[";
        if (marker == 0x08) {
            out += std::to_string(get32(&b[at])) + ":";
            at += 4;
        }
        while (at + 3 <= b.size() && !(b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 0x09)) {
            const std::string name = takeString(b, at);
            out += " " + name + "=" + readAmf0(b, at);
        }
        at += 3;
        return out + (marker == 0x03 ? " }" : " ]");
    }
    if (marker == 0x00) {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | b[at++];
        double d;
        std::memcpy(&d, &bits, 8);
        return std::to_string(int64_t(d));
    }
    return "<amf0 " + std::to_string(marker) + ">";
}

struct Event {
    uint8_t type;
    std::vector<uint8_t> payload;
};

// The test peers' RTMP server as a relay of shared-object messages: a
// client that connects gets its connect answered, and each client is
// paired with the test connection that came before it. Up to four pairs.
class RelayServer {
public:
    explicit RelayServer(const std::string& name)
        : m_relayPortFile(qx::test::temporaryPath(name + ".relay"))
        , m_server(name, {"--relay-port-file", m_relayPortFile, "--accepts", "4"})
    {
        if (m_server.ready())
            m_relayPort = std::stoi(qx::test::readFile(m_relayPortFile));
    }
    bool ready() const { return m_server.ready() && m_relayPort > 0; }
    int relayPort() const { return m_relayPort; }
    // The server's URL with 'path' (the application, and what follows it).
    std::string url(const std::string& path = "app") const { return "rtmp://127.0.0.1:" + std::to_string(m_server.port()) + "/" + path; }

private:
    std::string m_relayPortFile;
    rtmptest::RtmpServer m_server;
    int m_relayPort = -1;
};

// The media server's side of one connection: frames of the relay (a kind,
// a big-endian u32 length, the body); kind 0 is the barrier the player's
// "barrier" call becomes.
class Peer {
public:
    explicit Peer(std::shared_ptr<RelayServer> server) : m_server(std::move(server))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(m_server->relayPort()));
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << "the relay";
    }
    ~Peer() { hangUp(); }
    void hangUp()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool hungUp() const { return m_fd < 0; }
    RelayServer& server() const { return *m_server; }
    // What the player runs to send its barrier after what it sent before.
    void setBarrier(std::function<void()> barrier) { m_barrier = std::move(barrier); }
    // Messages written to the player so far.
    uint64_t written() const { return m_written; }

    // Every message the player sent before the barrier it is asked for
    // now, each as one line (at most 10 s for the barrier to come):
    //   "<type> <name> f<flags> | use | change a=1 | remove b | send 'x' 2 | release"
    std::vector<std::string> read()
    {
        if (m_barrier)
            m_barrier();
        std::vector<std::string> lines;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            while (m_input.size() >= 5 && m_input.size() - 5 >= get32(&m_input[1])) {
                const uint8_t type = m_input[0];
                const uint32_t length = get32(&m_input[1]);
                std::vector<uint8_t> body(m_input.begin() + 5, m_input.begin() + 5 + length);
                m_input.erase(m_input.begin(), m_input.begin() + 5 + length);
                if (type == 0)
                    return lines;
                lines.push_back(describe(type, body));
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            pollfd wait {m_fd, POLLIN, 0};
            uint8_t chunk[4096];
            const ssize_t n = left > 0 && ::poll(&wait, 1, int(left)) > 0 ? ::recv(m_fd, chunk, sizeof chunk, 0) : 0;
            if (n <= 0) {
                ADD_FAILURE() << "no barrier from the player";
                return lines;
            }
            m_input.insert(m_input.end(), chunk, chunk + n);
        }
    }
    std::string readAll()
    {
        std::string out;
        for (const std::string& line : read())
            out += (out.empty() ? "" : "\n") + line;
        return out;
    }

    // A message to the player: type 16 (AMF3) or 19 (AMF0).
    void write(const std::string& name, uint32_t flags, const std::vector<Event>& events, uint8_t type = 16)
    {
        std::vector<uint8_t> body;
        if (type == 16)
            body.push_back(0);
        putString(body, name);
        put32(body, 1);
        put32(body, flags);
        put32(body, 0);
        for (const Event& e : events) {
            body.push_back(e.type);
            put32(body, uint32_t(e.payload.size()));
            body.insert(body.end(), e.payload.begin(), e.payload.end());
        }
        writeRaw(type, body);
    }
    void writeRaw(uint8_t type, const std::vector<uint8_t>& body)
    {
        std::vector<uint8_t> frame { type };
        put32(frame, uint32_t(body.size()));
        frame.insert(frame.end(), body.begin(), body.end());
        ASSERT_EQ(::send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
        ++m_written;
    }

private:
    static std::string describe(uint8_t type, const std::vector<uint8_t>& b)
    {
        size_t at = type == 16 ? 1 : 0;
        std::string line = std::to_string(type) + " " + takeString(b, at);
        if (at + 12 > b.size())
            return line + " <short>";
        line += " f" + std::to_string(get32(&b[at + 4]));
        at += 12;
        while (at + 5 <= b.size()) {
            const uint8_t event = b[at];
            const size_t end = at + 5 + get32(&b[at + 1]);
            at += 5;
            switch (event) {
            case 1: line += " | use"; break;
            case 2: line += " | release"; break;
            case 3: {
                line += " | change " + takeString(b, at) + "=";
                if (type == 16 && at < end && b[at] == 17) {
                    ++at;
                    line += readAmf3(b, at);
                } else {
                    line += readAmf0(b, at);
                }
                break;
            }
            case 6:
                line += " | send";
                while (at < end)
                    line += " " + readAmf0(b, at);
                break;
            case 10: line += " | remove " + takeString(b, at); break;
            default: line += " | event " + std::to_string(event); break;
            }
            if (at != end)
                line += " <payload " + std::to_string(end - at) + " left>";
            at = end;
        }
        return line;
    }

    std::shared_ptr<RelayServer> m_server;
    int m_fd = -1;
    std::vector<uint8_t> m_input;
    std::function<void()> m_barrier;
    uint64_t m_written = 0;
};

Event useSuccess() { return { 11, {} }; }
Event change(const std::string& name, const std::vector<uint8_t>& value)
{
    Event e { 4, {} };
    putString(e.payload, name);
    e.payload.insert(e.payload.end(), value.begin(), value.end());
    return e;
}
Event success(std::initializer_list<const char*> names)
{
    Event e { 5, {} };
    for (const char* n : names)
        putString(e.payload, n);
    return e;
}
Event named(uint8_t type, const std::string& name)
{
    Event e { type, {} };
    putString(e.payload, name);
    return e;
}
Event status(const std::string& code, const std::string& level)
{
    Event e { 7, {} };
    putString(e.payload, code);
    putString(e.payload, level);
    return e;
}

// ---- The movie's side ----

class RemoteRun {
public:
    explicit RemoteRun(const char* url = kMovie) : fixture(m_own), bound(fixture, options(url)), m_movieUrl(url) { }
    // A player of its own on a fixture (and sandbox) that others use too.
    explicit RemoteRun(PlayerFixture& shared) : fixture(shared), bound(fixture, options(kMovie)), m_movieUrl(kMovie) { }
    static BoundPlayer::Options options(const char* url)
    {
        BoundPlayer::Options o;
        o.movieURL = url;
        return o;
    }
    static constexpr const char* kMovie = "http://example.com/game/run.qvx";

private:
    PlayerFixture m_own;

public:
    PlayerFixture& fixture;
    BoundPlayer bound;

    OxmCore* core() { return bound.core(); }
    Atom text(const char* s) { return s ? core()->strings().newStringUTF8(s)->toAtom() : kNullObjectAtom; }
    Atom number(double v) { return core()->doubleToAtom(v); }
    std::string show(Atom value)
    {
        StringUtf8Copy copy(core()->atomToString(value));
        return std::string(copy.data(), size_t(copy.length()));
    }
    Atom get(Atom object, const char* name) { return bound.call("get", {object, text(name)}); }
    Atom call(Atom object, const char* name, std::vector<Atom> args = {})
    {
        const std::string function = "call" + std::to_string(args.size());
        args.insert(args.begin(), {object, text(name)});
        return bound.call(function.c_str(), args);
    }
    Atom remote(const char* name, const char* uri, Atom persistence = kFalseAtom, bool secure = false)
    {
        return bound.call("remote", {text(name), text(uri), persistence, booleanAtom(secure)});
    }
    void setProperty(Atom so, const char* name, Atom value) { call(so, "setProperty", {text(name), value}); }
    void fps(Atom so, double f) { bound.call("put", {so, text("fps"), number(f)}); }

    // Inside the player's entry: the NetConnection service (the legacy
    // class behind the connections) and the program, then 'body', then the
    // service goes with its connections.
    void enter(const std::function<void()>& body)
    {
        bound.enter([&] {
            m_connections.emplace(*bound.player(), bound.core()->legacyGlobals(), m_movieUrl);
            EXPECT_TRUE(bound.load(kProgram, true));
            if (!::testing::Test::HasFailure())
                body();
            m_peers.clear();
            m_connections.reset();
        });
    }

    // A relay server of its own for this test ('name' unique in it).
    static std::shared_ptr<RelayServer> relay(const std::string& name = "relay")
    {
        auto server = std::make_shared<RelayServer>(name);
        EXPECT_TRUE(server->ready()) << name;
        return server;
    }
    // A NetConnection (new, or 'connection' again) connected to the server
    // at 'path', in 'encoding'; 'peer' gets the server's side of it.
    Atom connectedConnection(std::unique_ptr<Peer>& peer, const std::shared_ptr<RelayServer>& server, Atom connection = kUndefinedAtom,
        uint32_t encoding = 3)
    {
        if (connection == kUndefinedAtom)
            connection = bound.call("connection");
        peer = std::make_unique<Peer>(server);
        peer->setBarrier([this, connection] { call(connection, "call", {text("barrier"), kNullObjectAtom}); });
        m_peers[connection] = {peer.get(), coreOf(connection).receivedMessages()};
        if (encoding != 3)
            bound.call("put", {connection, text("objectEncoding"), number(encoding)});
        call(connection, "connect", {text(server->url().c_str())});
        EXPECT_TRUE(tickUntil([&] { return coreOf(connection).carriesSharedObjects(); }, "the connect reply"));
        return connection;
    }
    NetConnectionCore& coreOf(Atom connection) { return atomPointer<NetConnectionObject>(connection)->core(); }
    // Frame service ticks until 'done', at most 10 s.
    bool tickUntil(const std::function<bool()>& done, const std::string& what)
    {
        return qx::test::waitFor([&] {
            m_connections->list().serviceConnections();
            return done();
        }, qx::test::Milliseconds(10000), what);
    }
    // One tick of the frame service.
    void tick() { m_connections->list().serviceConnections(); }
    // Ticks until the connection has handled every message its peer wrote,
    // or, once the peer hung up, until it is no longer connected.
    void service(Atom connection)
    {
        ASSERT_EQ(m_peers.count(connection), 1u);
        const auto [peer, before] = m_peers[connection];
        NetConnectionCore& core = coreOf(connection);
        if (peer->hungUp())
            EXPECT_TRUE(tickUntil([&] { return !core.isConnected(); }, "the connection to close"));
        else
            EXPECT_TRUE(tickUntil([&] { return core.receivedMessages() >= before + peer->written(); }, "the peer's messages"));
    }

    // The logged events, drained: a sync event as "sync[a:success,b:reject]",
    // a netStatus event as "status(code level)", anything else as its text.
    std::string events()
    {
        Atom log = bound.globalProperty("log");
        auto* array = atomPointer<ArrayObject>(log);
        std::string out;
        for (uint32_t i = 0; i < array->getLength(); ++i) {
            Atom e = array->getUintProperty(i);
            std::string line;
            const std::string type = isObjectAtom(e) ? show(get(e, "type")) : "";
            if (type == "sync") {
                auto* list = atomPointer<ArrayObject>(get(e, "changeList"));
                for (uint32_t k = 0; k < list->getLength(); ++k) {
                    Atom item = list->getUintProperty(k);
                    const Atom name = get(item, "name");
                    line += std::string(k ? "," : "") + (name == kUndefinedAtom ? "" : show(name) + ":") + show(get(item, "code"));
                }
                line = "sync[" + line + "]";
            } else if (type == "netStatus") {
                Atom info = get(e, "info");
                line = "status(" + show(get(info, "code")) + " " + show(get(info, "level")) + ")";
            } else {
                line = show(e);
            }
            out += (out.empty() ? "" : " ") + line;
        }
        array->setLength(0);
        return out;
    }
    void listen(Atom so)
    {
        bound.call("listen", {so, text("sync")});
        bound.call("listen", {so, text("netStatus")});
    }
    storage::SharedObjectList& list() { return bound.player()->sharedObjects(); }

private:
    std::string m_movieUrl;
    std::optional<PlayerNetConnections> m_connections;
    // Each connection's peer, and the messages it had received before.
    std::map<Atom, std::pair<Peer*, uint64_t>> m_peers;
};

// A connected object "room" whose use the peer has answered.
struct Room {
    std::shared_ptr<RelayServer> server;
    Atom so;
    Atom connection;
    std::unique_ptr<Peer> peer;
};

Room openRoom(RemoteRun& run, Atom persistence = kFalseAtom)
{
    Room room;
    room.server = RemoteRun::relay();
    room.so = run.remote("room", room.server->url().c_str(), persistence);
    run.listen(room.so);
    room.connection = run.connectedConnection(room.peer, room.server);
    run.call(room.so, "connect", {room.connection});
    const uint32_t flags = persistence == kTrueAtom ? 2 : 0;
    EXPECT_EQ(room.peer->readAll(), "16 room f" + std::to_string(flags) + " | use");
    // Until the use is answered every other event is skipped.
    room.peer->write("room", flags, {change("early", amf3Int(1)), useSuccess()});
    run.service(room.connection);
    EXPECT_EQ(run.events(), "sync[]");
    EXPECT_EQ(run.get(run.get(room.so, "data"), "early"), kUndefinedAtom);
    return room;
}

// 'body' on a fresh player's connected "room".
void withRoom(const std::function<void(RemoteRun&, Room&)>& body)
{
    RemoteRun run;
    run.enter([&] {
        Room room = openRoom(run);
        body(run, room);
    });
}

TEST(RemoteSharedObject, ChangesGoInBatchesOneAtATimeAnsweredBySuccess)
{
    RemoteRun run;
    run.enter([&] {
        Room room = openRoom(run, kTrueAtom);
        // A plain assignment to data is not sent; setProperty is, with the next batch.
        run.bound.call("put", {run.get(room.so, "data"), run.text("plain"), run.number(5)});
        run.setProperty(room.so, "a", makeIntegerAtom(1));
        run.setProperty(room.so, "s", run.text("two"));
        run.fps(room.so, 10);
        EXPECT_EQ(room.peer->readAll(), "16 room f2 | change a=1 | change s='two'");

        // Changed again before the answer: nothing goes while the batch waits.
        run.setProperty(room.so, "a", makeIntegerAtom(2));
        run.fps(room.so, 10);
        EXPECT_EQ(room.peer->readAll(), "");
        room.peer->write("room", 2, {success({"a", "s"})});
        run.service(room.connection);
        EXPECT_EQ(run.events(), "sync[s:success]");
        // The second change of "a" follows in the next batch, and its answer reports success.
        run.fps(room.so, 10);
        EXPECT_EQ(room.peer->readAll(), "16 room f2 | change a=2");
        room.peer->write("room", 2, {success({"a"})});
        run.service(room.connection);
        EXPECT_EQ(run.events(), "sync[a:success]");
        EXPECT_EQ(run.show(run.get(run.get(room.so, "data"), "a")), "2");

        // A deleted property goes as a removal.
        run.setProperty(room.so, "s", kNullObjectAtom);
        run.fps(room.so, 10);
        EXPECT_EQ(room.peer->readAll(), "16 room f2 | remove s");
    });
}

TEST(RemoteSharedObject, TheFrameRateLimitsTheBatches)
{
    withRoom([&](RemoteRun& run, Room& room) {
        const double start = double(run.bound.player()->clock().nowMs());
        // 4 per second: a batch at most every 250 ms of the player's clock.
        run.fps(room.so, 4);
        run.setProperty(room.so, "a", makeIntegerAtom(1));
        run.list().framePass(start + 249);
        EXPECT_EQ(room.peer->readAll(), "");
        run.list().framePass(start + 250);
        EXPECT_EQ(room.peer->readAll(), "16 room f0 | change a=1");
        room.peer->write("room", 0, {success({"a"})});
        run.service(room.connection);
        EXPECT_EQ(run.events(), "sync[a:success]");

        // 0 stops the sending altogether.
        run.fps(room.so, 0);
        run.setProperty(room.so, "a", makeIntegerAtom(2));
        run.list().framePass(start + 1e9);
        EXPECT_EQ(room.peer->readAll(), "");
        // A negative rate restores the movie's frame interval (and sends at once).
        run.fps(room.so, -1);
        EXPECT_EQ(room.peer->readAll(), "16 room f0 | change a=2");
        room.peer->write("room", 0, {success({"a"})});
        run.service(room.connection);
        run.events();
        // The last batch by the clock went at start + 250.
        const double interval = run.bound.player()->rootMovie().frameInterval();
        run.setProperty(room.so, "a", makeIntegerAtom(3));
        run.list().framePass(start + 250 + interval / 2);
        EXPECT_EQ(room.peer->readAll(), "");
        run.list().framePass(start + 250 + interval);
        EXPECT_EQ(room.peer->readAll(), "16 room f0 | change a=3");
    });
}

TEST(RemoteSharedObject, ServerEventsChangeDataAndAreReported)
{
    withRoom([&](RemoteRun& run, Room& room) {
        run.fps(room.so, 0);
        run.setProperty(room.so, "b", makeIntegerAtom(5));
        run.setProperty(room.so, "k", makeIntegerAtom(9));
        // A server change over an unsent local change is a reject; others are changes.
        room.peer->write("room", 0, {change("b", amf3String("srv")), change("c", amf3Int(300))});
        run.service(room.connection);
        EXPECT_EQ(run.events(), "sync[b:reject,c:change]");
        Atom data = run.get(room.so, "data");
        EXPECT_EQ(run.show(run.get(data, "b")), "srv");
        EXPECT_EQ(run.show(run.get(data, "c")), "300");

        struct Case {
            const char* what;
            std::vector<Event> events;
            const char* reported;
        };
        const Case cases[] = {
            { "remove", { named(9, "c") }, "sync[c:delete]" },
            { "status", { status("SharedObject.Custom", "warning") }, "status(SharedObject.Custom warning)" },
            { "clear", { Event { 8, {} } }, "sync[clear]" },
            // An unknown type is skipped by its length.
            { "unknown", { named(42, "xyz"), change("d", amf3Int(4)) }, "sync[d:change]" },
            // A value that cannot be read ends the message.
            { "unreadable", { change("e", { 17, 0x0A, 0xFF }), change("f", amf3Int(1)) }, "" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            room.peer->write("room", 0, c.events);
            run.service(room.connection);
            EXPECT_EQ(run.events(), c.reported);
        }
        data = run.get(room.so, "data");
        EXPECT_EQ(run.get(data, "c"), kUndefinedAtom);
        EXPECT_EQ(run.get(data, "b"), kUndefinedAtom);   // cleared
        EXPECT_EQ(run.show(run.get(data, "d")), "4");
        EXPECT_EQ(run.get(data, "f"), kUndefinedAtom);
        // The clear dropped the unsent change of "k": nothing to send.
        run.fps(room.so, 10);
        EXPECT_EQ(room.peer->readAll(), "");
    });
}

TEST(RemoteSharedObject, MessagesForOtherObjectsOrConnectionsAreDropped)
{
    withRoom([&](RemoteRun& run, Room& room) {
        // A second connection to the same server, used by another object.
        std::unique_ptr<Peer> otherPeer;
        Atom other = run.connectedConnection(otherPeer, room.server);
        Atom lobby = run.remote("lobby", room.server->url().c_str());
        run.call(lobby, "connect", {other});
        EXPECT_EQ(otherPeer->readAll(), "16 lobby f0 | use");
        struct Case {
            const char* what;
            Peer* peer;
            Atom connection;
            std::string name;
            uint32_t flags;
        };
        const Case cases[] = {
            { "another name", room.peer.get(), room.connection, "lobby", 0 },
            { "persistent on the server", room.peer.get(), room.connection, "room", 2 },
            { "secure", room.peer.get(), room.connection, "room", 8 },
            { "another connection", otherPeer.get(), other, "room", 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.peer->write(c.name, c.flags, {change("x", amf3Int(1))});
            run.service(c.connection);
            EXPECT_EQ(run.events(), "");
        }
        // AMF3 messages must start with 0; a record past the end ends the message.
        std::vector<uint8_t> noZero { 0, 4, 'r', 'o', 'o', 'm', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 };
        room.peer->writeRaw(16, noZero);
        std::vector<uint8_t> cut { 0, 0, 4, 'r', 'o', 'o', 'm', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 };
        const Event whole = change("y", amf3Int(2));
        cut.push_back(whole.type);
        put32(cut, uint32_t(whole.payload.size()));
        cut.insert(cut.end(), whole.payload.begin(), whole.payload.end());
        cut.insert(cut.end(), { 4, 0, 0, 0, 50, 0, 1, 'z' });
        room.peer->writeRaw(16, cut);
        run.service(room.connection);
        EXPECT_EQ(run.events(), "sync[y:change]");
        EXPECT_EQ(run.get(run.get(room.so, "data"), "x"), kUndefinedAtom);
        EXPECT_EQ(run.get(run.get(room.so, "data"), "z"), kUndefinedAtom);
    });
}

TEST(RemoteSharedObject, AfterADropUnansweredChangesAreSentAgain)
{
    withRoom([&](RemoteRun& run, Room& room) {
        run.setProperty(room.so, "a", makeIntegerAtom(7));
        run.fps(room.so, 10);
        EXPECT_EQ(room.peer->readAll(), "16 room f0 | change a=7");
        EXPECT_EQ(run.show(run.get(room.connection, "connected")), "true");
        // The server goes away before answering.
        room.peer->hangUp();
        run.service(room.connection);
        EXPECT_EQ(run.show(run.get(room.connection, "connected")), "false");
        EXPECT_EQ(run.show(run.get(room.so, "objectEncoding")), "3");

        std::unique_ptr<Peer> peer;
        run.connectedConnection(peer, room.server, room.connection);
        run.call(room.so, "connect", {room.connection});
        EXPECT_EQ(peer->readAll(), "16 room f0 | use");
        // Nothing goes before the use is answered; then the change again.
        run.fps(room.so, 10);
        EXPECT_EQ(peer->readAll(), "");
        peer->write("room", 0, {useSuccess()});
        run.service(room.connection);
        EXPECT_EQ(run.events(), "sync[]");
        run.fps(room.so, 10);
        EXPECT_EQ(peer->readAll(), "16 room f0 | change a=7");
        // Close sends what is left, then the release.
        run.setProperty(room.so, "b", makeIntegerAtom(1));
        peer->write("room", 0, {success({"a"})});
        run.service(room.connection);
        run.events();
        run.call(room.so, "close");
        EXPECT_EQ(peer->readAll(), "16 room f0 | change b=1\n16 room f0 | release");
    });
}

TEST(RemoteSharedObject, CloseInsideItsOwnListenerWaitsForTheFrame)
{
    withRoom([&](RemoteRun& run, Room& room) {
        Atom closer = run.get(run.bound.global()->atom(), "closer");
        run.call(room.so, "addEventListener", {run.text("sync"), closer});
        run.setProperty(room.so, "a", makeIntegerAtom(1));
        run.fps(room.so, 10);
        EXPECT_EQ(room.peer->readAll(), "16 room f0 | change a=1");
        room.peer->write("room", 0, {success({"a"})});
        run.service(room.connection);
        EXPECT_EQ(run.events(), "sync[a:success]");
        EXPECT_EQ(room.peer->readAll(), "");
        run.list().framePass(double(run.bound.player()->clock().nowMs()));
        EXPECT_EQ(room.peer->readAll(), "16 room f0 | release");
        // Closed: nothing more goes to the server.
        run.setProperty(room.so, "b", makeIntegerAtom(2));
        run.fps(room.so, 10);
        run.call(room.so, "send", {run.text("x")});
        EXPECT_EQ(room.peer->readAll(), "");
    });
}

TEST(RemoteSharedObject, ConnectNamesTheParameterAndChecksTheServerPath)
{
    RemoteRun run;
    run.enter([&] {
        const std::shared_ptr<RelayServer> server = RemoteRun::relay();
        Atom so = run.remote("room", server->url("APP?session=1").c_str());
        run.listen(so);
        std::unique_ptr<Peer> peer;
        Atom connection = run.connectedConnection(peer, server);
        run.call(so, "connect", {connection, run.text("token=42")});
        EXPECT_EQ(peer->readAll(), "16 room?token=42 f0 | use");
        // Connecting again closes first (the release); a null parameter is none.
        run.call(so, "connect", {connection, kNullObjectAtom});
        EXPECT_EQ(peer->readAll(), "16 room f0 | release\n16 room f0 | use");

        // Another server path: a status, and connect raises.
        Atom lobby = run.remote("lobby", server->url("other").c_str());
        run.listen(lobby);
        Thrown thrown = run.bound.raisedBy([&] { run.call(lobby, "connect", {connection}); });
        EXPECT_EQ(thrown.id, 2139);
        EXPECT_EQ(run.events(), "status(SharedObject.UriMismatch error)");
        EXPECT_EQ(peer->readAll(), "");
        // A connection that is not connected to a server connects nothing.
        Thrown plain = run.bound.raisedBy([&] { run.call(lobby, "connect", {run.bound.call("connection")}); });
        EXPECT_EQ(plain.id, 2139);
        EXPECT_EQ(run.events(), "");
    });
}

// The frame service hands on at most 16 of the server's shared-object
// messages a tick, in the order they came; the rest wait for the next.
TEST(RemoteSharedObject, ServerMessagesAreHandledSixteenATick)
{
    withRoom([&](RemoteRun& run, Room& room) {
        run.fps(room.so, 0);
        for (int i = 0; i < 20; ++i)
            room.peer->write("room", 0, {change("n", amf3Int(uint32_t(i)))});
        BoundNetConnectionSession* session = atomPointer<NetConnectionObject>(room.connection)->session();
        ASSERT_NE(session, nullptr);
        // Everything is in before the tick (nothing handles it meanwhile).
        ASSERT_TRUE(qx::test::waitFor([&] { return session->incomingCount() >= 20; }, qx::test::Milliseconds(10000), "the 20 messages"));
        const uint64_t before = run.coreOf(room.connection).receivedMessages();
        run.tick();
        EXPECT_EQ(run.coreOf(room.connection).receivedMessages() - before, 16u);
        EXPECT_EQ(run.show(run.get(run.get(room.so, "data"), "n")), "15");
        run.tick();
        EXPECT_EQ(run.coreOf(room.connection).receivedMessages() - before, 20u);
        EXPECT_EQ(run.show(run.get(run.get(room.so, "data"), "n")), "19");
        run.events();
    });
}

TEST(RemoteSharedObject, SendAndTheServersCallsReachTheHandlers)
{
    withRoom([&](RemoteRun& run, Room& room) {
        run.call(room.so, "send", {run.text("greet"), makeIntegerAtom(2), run.text("x")});
        EXPECT_EQ(room.peer->readAll(), "16 room f0 | send 'greet' 2 'x'");
        // The server's send-message calls the handler of the client.
        run.bound.call("put", {room.so, run.text("client"), run.bound.call("client")});
        Event send { 6, amf0String("greet") };
        const std::vector<uint8_t> argument = amf0String("hello");
        send.payload.insert(send.payload.end(), argument.begin(), argument.end());
        room.peer->write("room", 0, {send});
        run.service(room.connection);
        EXPECT_EQ(run.events(), "hello");
        // The encoding of a connected remote object is its connection's and cannot be set.
        EXPECT_EQ(run.show(run.get(room.so, "objectEncoding")), "3");
        Thrown thrown = run.bound.raisedBy([&] { run.bound.call("put", {room.so, run.text("objectEncoding"), makeIntegerAtom(0)}); });
        EXPECT_EQ(thrown.id, 1074);
    });
}

TEST(RemoteSharedObject, AnAmf0ConnectionCarriesObjectsInAmf0Messages)
{
    RemoteRun run;
    run.enter([&] {
        const std::shared_ptr<RelayServer> server = RemoteRun::relay();
        Atom so = run.remote("room", server->url().c_str());
        run.listen(so);
        std::unique_ptr<Peer> peer;
        Atom connection = run.connectedConnection(peer, server, kUndefinedAtom, 0);
        run.call(so, "connect", {connection});
        EXPECT_EQ(run.show(run.get(so, "objectEncoding")), "0");
        EXPECT_EQ(peer->readAll(), "19 room f0 | use");
        peer->write("room", 0, {useSuccess()}, 19);
        run.service(connection);
        EXPECT_EQ(run.events(), "sync[]");
        run.setProperty(so, "n", makeIntegerAtom(12));
        run.setProperty(so, "t", run.text("words"));
        run.fps(so, 10);
        EXPECT_EQ(peer->readAll(), "19 room f0 | change n=12 | change t='words'");
        peer->write("room", 0, {success({"n", "t"})}, 19);
        run.service(connection);
        EXPECT_EQ(run.events(), "sync[n:success,t:success]");
        // Objects and arrays go in AMF0; the batch's values share one
        // reference table, so the object met again is a reference.
        Atom object = run.bound.call("client");
        run.bound.call("put", {object, run.text("k"), run.text("v")});
        Atom list = run.bound.toplevel()->newArray(nullptr, 0)->atom();
        run.bound.call("put", {list, run.text("0"), makeIntegerAtom(4)});
        run.setProperty(so, "o", object);
        run.setProperty(so, "p", object);
        run.setProperty(so, "l", list);
        run.fps(so, 10);
        EXPECT_EQ(peer->readAll(), "19 room f0 | change l=[1: 0=4 ] | change o={ k='v' } | change p=&1");
        peer->write("room", 0, {success({"l", "o", "p"})}, 19);
        run.service(connection);
        EXPECT_EQ(run.events(), "sync[l:success,o:success,p:success]");
        // Without the object the batch goes: nothing was left waiting.
        run.setProperty(so, "o", kNullObjectAtom);
        run.setProperty(so, "n", makeIntegerAtom(13));
        run.fps(so, 10);
        EXPECT_EQ(peer->readAll(), "19 room f0 | change n=13 | remove o");
        // The server's AMF0 changes apply, objects among them (a reference
        // inside a value names an object of that value); an AMF3 message
        // over this connection is dropped.
        const std::vector<uint8_t> nested = { 0x03, 0x00, 0x01, 'a', 0x02, 0x00, 0x02, 's', 'r', 0x00, 0x01, 'b', 0x07, 0x00, 0x00, 0x00, 0x00, 0x09 };
        peer->write("room", 0, {change("w", amf0String("srv")), change("x", nested)}, 19);
        peer->write("room", 0, {change("v", amf3Int(3))}, 16);
        run.service(connection);
        EXPECT_EQ(run.events(), "sync[w:change,x:change]");
        EXPECT_EQ(run.show(run.get(run.get(so, "data"), "w")), "srv");
        const Atom x = run.get(run.get(so, "data"), "x");
        EXPECT_EQ(run.show(run.get(x, "a")), "sr");
        EXPECT_EQ(run.get(x, "b"), x);
        EXPECT_EQ(run.get(run.get(so, "data"), "v"), kUndefinedAtom);
        // Each send argument is a value of its own: the object sent twice
        // is written in full twice.
        run.call(so, "send", {run.text("greet"), object, object});
        EXPECT_EQ(peer->readAll(), "19 room f0 | send 'greet' { k='v' } { k='v' }");
        // The server's send-message with an object argument reaches the handler.
        run.bound.call("put", {so, run.text("client"), run.bound.call("client")});
        Event send { 6, amf0String("greet") };
        send.payload.insert(send.payload.end(), nested.begin(), nested.end());
        peer->write("room", 0, {send}, 19);
        run.service(connection);
        auto* logged = atomPointer<ArrayObject>(run.bound.globalProperty("log"));
        ASSERT_GT(logged->getLength(), 0u);
        const Atom argument = logged->getUintProperty(logged->getLength() - 1);
        ASSERT_TRUE(isObjectAtom(argument));
        EXPECT_EQ(run.show(run.get(argument, "a")), "sr");
        EXPECT_EQ(run.get(argument, "b"), argument);
    });
}

TEST(RemoteSharedObject, AskingAgainWithOtherPersistenceReportsIt)
{
    RemoteRun run;
    run.enter([&] {
        Atom so = run.remote("room", kServer, kTrueAtom);
        run.listen(so);
        EXPECT_EQ(run.remote("ROOM", kServer, kTrueAtom), so);
        EXPECT_EQ(run.events(), "");
        EXPECT_EQ(run.remote("room", kServer, run.text("/")), so);
        EXPECT_EQ(run.events(), "status(SharedObject.BadPersistence error)");
        // Other server persistence, another server path, a local object: other objects.
        EXPECT_NE(run.remote("room", kServer, kFalseAtom), so);
        EXPECT_NE(run.remote("room", "rtmp://media.example.com/other", kTrueAtom), so);
        // No server URI: no remote object.
        Thrown thrown = run.bound.raisedBy([&] { run.bound.call("remote", {run.text("room"), kNullObjectAtom, kFalseAtom, kFalseAtom}); });
        EXPECT_EQ(thrown.id, 2134);
    });
}

std::vector<fs::path> filesEndingIn(const std::string& root, const char* extension)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == extension)
            found.push_back(it->path());
    return found;
}

TEST(RemoteSharedObject, OnlyAPathStringKeepsALocalCopy)
{
    struct Case {
        const char* url;
        const char* path;   // null: persistence true
        bool secure;
        const char* extension;
        const char* flush;   // the flush's answer, or the error it raises
    };
    const Case cases[] = {
        { "http://example.com/game/run.qvx", nullptr, false, nullptr, "2130" },
        { "http://example.com/game/run.qvx", "/game", false, ".sor", "flushed" },
        { "https://example.com/game/run.qvx", "/", true, ".ssr", "flushed" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + std::string(c.extension ? c.extension : " none"));
        RemoteRun run(c.url);
        run.enter([&] {
            Atom so = run.remote("room", kServer, c.path ? run.text(c.path) : kTrueAtom, c.secure);
            run.setProperty(so, "a", makeIntegerAtom(1));
            std::string answer;
            Thrown thrown = run.bound.raisedBy([&] { answer = run.show(run.call(so, "flush")); });
            EXPECT_EQ(thrown.raised ? std::to_string(thrown.id) : answer, c.flush);
            const std::string root = run.fixture.sandbox.sandbox.root();
            const size_t sor = filesEndingIn(root, ".sor").size();
            const size_t ssr = filesEndingIn(root, ".ssr").size();
            const size_t sol = filesEndingIn(root, ".sol").size() + filesEndingIn(root, ".ssl").size();
            EXPECT_EQ(sol, 0u);
            if (!c.extension) {
                EXPECT_EQ(sor + ssr, 0u);
                return;
            }
            const std::vector<fs::path> files = filesEndingIn(root, c.extension);
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(sor + ssr, 1u);
            EXPECT_EQ(files[0].filename().string(), std::string("room") + c.extension);
            EXPECT_NE(files[0].string().find("/app/room"), std::string::npos) << files[0];
            // The unsent change is marked pending in the copy: the entry for
            // "a" (name, the integer 1) ends with a nonzero flag byte.
            std::ifstream in(files[0], std::ios::binary);
            const std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
            const std::vector<uint8_t> entry { 0x03, 'a', 0x04, 0x01 };
            auto at = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
            ASSERT_NE(at, bytes.end());
            ASSERT_LT(size_t(at - bytes.begin()) + 4, bytes.size());
            EXPECT_EQ(*(at + 4), uint8_t(storage::ChangeState::Changed));
        });
    }
}

TEST(RemoteSharedObject, AChangeThePersistenceCopyHeldPendingIsSentAfterTheNextConnect)
{
    PlayerFixture fixture;
    const std::shared_ptr<RelayServer> server = RemoteRun::relay();
    {
        RemoteRun first(fixture);
        first.enter([&] {
            Atom so = first.remote("room", server->url().c_str(), first.text("/"));
            first.setProperty(so, "a", makeIntegerAtom(1));
            EXPECT_EQ(first.show(first.call(so, "flush")), "flushed");
        });
    }
    RemoteRun run(fixture);
    run.enter([&] {
        Atom so = run.remote("room", server->url().c_str(), run.text("/"));
        EXPECT_EQ(run.show(run.get(run.get(so, "data"), "a")), "1");
        std::unique_ptr<Peer> peer;
        Atom connection = run.connectedConnection(peer, server);
        run.call(so, "connect", {connection});
        EXPECT_EQ(peer->readAll(), "16 room f3 | use");
        peer->write("room", 3, {useSuccess()});
        run.service(connection);
        run.fps(so, 10);
        EXPECT_EQ(peer->readAll(), "16 room f3 | change a=1");
    });
}

} // namespace
} // namespace coreplayer::test
