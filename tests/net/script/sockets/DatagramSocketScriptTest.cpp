// DatagramSocket as application code uses it, against loopback peers: a
// new socket's receive binds an ephemeral port and the largest IPv4
// datagram sent by socat arrives whole with both ends' addresses; a
// connected socket reaches its peer, refuses other destinations, sends
// nothing for an empty array and reports a datagram too long as a later
// "ioError"; the synchronous errors; remote content may not make one.

#include "tests/net/script/sockets/SocketScriptRun.h"

#include "tests/net/sockets/LoopbackPeers.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// A UDP socket of the test on 127.0.0.1 and a port of the system's choice.
class UdpPeer {
public:
    // On 'port' (0: one of the system's choice); port() is 0 when it is taken.
    explicit UdpPeer(uint16_t port = 0)
    {
        // Close-on-exec keeps the descriptor out of programs the test starts, so a child such as
        // socat cannot hold the port open after this object has closed it.
        m_descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        at.sin_port = htons(port);
        socklen_t length = sizeof at;
        // Binding port 0 lets the kernel pick a free port, and getsockname overwrites 'at' with
        // the address really bound, so m_port gets the chosen number and not the 0 asked for. When
        // either call fails, for instance because another socket holds the port, m_port keeps its
        // 0.
        if (::bind(m_descriptor, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0
            && ::getsockname(m_descriptor, reinterpret_cast<sockaddr*>(&at), &length) == 0)
            m_port = ntohs(at.sin_port);
    }
    // UDP has no lingering state, so the port is free for the next binder as soon as the object
    // goes. The tests use this to reserve a port and to probe one.
    ~UdpPeer() { ::close(m_descriptor); }
    uint16_t port() const { return m_port; }
    // The next datagram (at most ten seconds), and its sender's port.
    std::string receive(uint16_t* fromPort = nullptr)
    {
        // The wait puts a limit on the blocking recvfrom below: with no datagram in ten seconds
        // the caller gets a marker text that fails its comparison, and the test does not hang.
        pollfd wait {m_descriptor, POLLIN, 0};
        if (::poll(&wait, 1, 10000) != 1)
            return "<nothing>";
        // More room than the 65507 bytes an IPv4 datagram can carry, so recvfrom cannot cut one
        // short.
        std::string bytes(70000, '\0');
        sockaddr_in from {};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(m_descriptor, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (fromPort)
            *fromPort = ntohs(from.sin_port);
        // An empty datagram and a failed read both give an empty string, which stays distinct from
        // the marker of the time-out.
        bytes.resize(n < 0 ? 0 : size_t(n));
        return bytes;
    }
    bool sendTo(uint16_t port, const std::string& bytes)
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A datagram is taken whole or not at all, so the count is either the full size or -1.
        return ::sendto(m_descriptor, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to)
            == ssize_t(bytes.size());
    }

private:
    int m_descriptor = -1;
    // In host byte order; 0 while nothing is bound.
    uint16_t m_port = 0;
};

// A ByteArray holding 'text'.
Atom bytesOf(SocketScriptRun& run, const std::string& text)
{
    Atom bytes = run.bound.call("bytes");
    // An empty text leaves the array as the factory made it, which is the input the empty send
    // needs. Callers are already inside run.bound.enter.
    if (!text.empty()) {
        EXPECT_EQ(run.call(bytes, "writeUTFBytes", {run.text(text)}), "undefined");
    }
    return bytes;
}

// The order matters: receive binds the socket first, because a datagram sent to a port nobody
// holds is lost, and only then is there a localPort to give socat as its target.
TEST(DatagramSocketScript, ReceiveBindsAnEphemeralPortAndTheLargestDatagramArrivesWhole)
{
    if (!qnet::testing::SocatEcho::available())
        GTEST_SKIP() << "socat is not installed";
    SocketScriptRun run;
    ASSERT_TRUE(run.load());
    Atom d = qorex::kNullObjectAtom;
    uint16_t port = 0;
    run.bound.enter([&] {
        d = run.socket("makeDatagram");
        EXPECT_EQ(run.get(d, "bound"), "false");
        EXPECT_EQ(run.get(d, "localAddress"), "null");
        // No bind comes before this call, so the change of 'bound' from false to true and the
        // wildcard address below are the work of receive itself.
        EXPECT_EQ(run.call(d, "receive"), "undefined");
        EXPECT_EQ(run.get(d, "bound"), "true");
        EXPECT_EQ(run.get(d, "localAddress"), "0.0.0.0");
        port = uint16_t(std::stoi(run.get(d, "localPort")));
    });
    // Checked outside the lambda because a fatal assertion returns from the function it stands in:
    // inside, it would leave just the lambda and the test would go on with port 0.
    ASSERT_NE(port, 0);
    // The largest payload of an IPv4 datagram, as one read of a file.
    std::string payload;
    // Byte i is 'a' + i % 26, so byte 27 is 'b'. Bytes that are dropped or swapped change the text
    // and show in the comparison. The size is 65535 less 20 bytes of IPv4 header and 8 of UDP
    // header.
    for (size_t i = 0; payload.size() < 65507; ++i)
        payload += char('a' + i % 26);
    payload.resize(65507);
    const std::filesystem::path file = std::filesystem::path(run.fixture.sandbox.sandbox.path("")) / "datagram";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before socat opens it.
    std::ofstream(file, std::ios::binary) << payload;
    uint16_t sourcePort = 0;
    {
        // The inner scope ends the reservation: the descriptor must be closed before socat binds
        // the same source port, while the number lives on in sourcePort.
        UdpPeer reserve;   // a free source port, handed to socat
        sourcePort = reserve.port();
    }
    const std::string input = "OPEN:" + file.string();
    const std::string output = "UDP-SENDTO:127.0.0.1:" + std::to_string(port) + ",sourceport=" + std::to_string(sourcePort);
    // One direction only, from file to network. The block size equals the payload, so socat reads
    // the file in one piece and sends one datagram; a smaller block would split it into several.
    const qx::test::ToolRun socat = qx::test::runTool({"socat", "-u", "-b", "65507", input, output});
    ASSERT_TRUE(socat.succeeded()) << "socat failed: " << socat.output;
    // The event reaches script through the player's messages, so they are pumped until it is
    // there. A second event that came along would show as "data,data" in the check of types().
    ASSERT_TRUE(run.pumpMessagesUntil([&] { return run.events() >= 1; }));
    run.bound.enter([&] {
        EXPECT_EQ(run.types(), "data");
        Atom event = run.event(0);
        EXPECT_EQ(run.get(event, "srcAddress"), "127.0.0.1");
        EXPECT_EQ(run.get(event, "srcPort"), std::to_string(sourcePort));
        EXPECT_EQ(run.get(event, "dstAddress"), "0.0.0.0");
        EXPECT_EQ(run.get(event, "dstPort"), std::to_string(port));
        // Fetched as an Atom, since run.get gives text and the array's own properties are needed
        // next.
        Atom data = run.bound.call("get", {event, run.text("data")});
        EXPECT_EQ(run.get(data, "length"), "65507");
        EXPECT_EQ(run.get(data, "position"), "0");
        // Compared inside EXPECT_TRUE so that a failure does not print two texts of 65507
        // characters.
        EXPECT_TRUE(run.call(data, "toString") == payload) << "the bytes arrive in order, none lost";
        EXPECT_EQ(run.call(d, "close"), "undefined");
    });
}

// One socket goes through its whole life here, and the event list grows across the steps: nothing,
// then "data", then "data,ioError". A step moved to another place changes what the later checks of
// types() must expect.
TEST(DatagramSocketScript, AConnectedSocketReachesOnlyItsPeer)
{
    SocketScriptRun run;
    ASSERT_TRUE(run.load());
    UdpPeer peer;
    ASSERT_NE(peer.port(), 0);
    const std::string peerPort = std::to_string(peer.port());
    Atom d = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        d = run.socket("makeDatagram");
        EXPECT_EQ(run.call(d, "connect", {run.text("127.0.0.1"), run.number(peer.port())}), "undefined");
        EXPECT_EQ(run.get(d, "connected"), "true");
        EXPECT_EQ(run.get(d, "bound"), "true") << "connect binds implicitly";
        EXPECT_EQ(run.get(d, "remoteAddress"), "127.0.0.1");
        EXPECT_EQ(run.get(d, "remotePort"), peerPort);
        Atom hello = bytesOf(run, "hello");
        // Naming a destination is refused on a connected socket even when it is the peer's own
        // address and port; the next call shows that a port with a null address is refused too.
        EXPECT_EQ(run.call(d, "send", {hello, run.number(0), run.number(0), run.text("127.0.0.1"), run.number(peer.port())}),
                  "#3225");
        EXPECT_EQ(run.call(d, "send", {hello, run.number(0), run.number(0), qorex::kNullObjectAtom, run.number(9)}), "#3225");
        EXPECT_EQ(run.call(d, "send", {bytesOf(run, "")}), "undefined") << "an empty array sends nothing";
        EXPECT_EQ(run.call(d, "send", {hello, run.number(10)}), "undefined") << "offset past the end: nothing";
        // Offset 1 and length 3 of "hello" give "ell", the text the peer expects below.
        EXPECT_EQ(run.call(d, "send", {hello, run.number(1), run.number(3)}), "undefined");
    });
    uint16_t from = 0;
    // Datagrams queue in order on the peer's socket, so had the refused, empty or out-of-range
    // sends put anything on the wire, this first read would return it in place of "ell".
    EXPECT_EQ(peer.receive(&from), "ell") << "the first datagram is the slice, nothing before it";
    run.bound.enter([&] { EXPECT_EQ(std::to_string(from), run.get(d, "localPort")); });

    // The peer answers; receive delivers it.
    run.bound.enter([&] { EXPECT_EQ(run.call(d, "receive"), "undefined"); });
    // The source port of the slice is the socket's local port, so answering it reaches the socket.
    ASSERT_TRUE(peer.sendTo(from, "reply"));
    ASSERT_TRUE(run.pumpMessagesUntil([&] { return run.events() >= 1; }));
    run.bound.enter([&] {
        Atom event = run.event(0);
        EXPECT_EQ(run.get(event, "srcPort"), peerPort);
        // Unlike the wildcard that a bare receive reports, a connected socket has a definite local
        // address.
        EXPECT_EQ(run.get(event, "dstAddress"), "127.0.0.1");
        EXPECT_EQ(run.call(run.bound.call("get", {event, run.text("data")}), "toString"), "reply");

        // Too long for any datagram: send returns, the error comes later.
        Atom big = run.bound.call("bytes");
        // Setting the length grows the array to 70000 bytes, above the 65507 that fit. An empty
        // result from put means that no error was thrown.
        EXPECT_EQ(run.put(big, "length", run.number(70000)), "");
        EXPECT_EQ(run.call(d, "send", {big}), "undefined");
        // Still no "ioError" right after send: the failure must wait for the pump below.
        EXPECT_EQ(run.types(), "data");
    });
    ASSERT_TRUE(run.pumpMessagesUntil([&] { return run.events() >= 2; }));
    run.bound.enter([&] {
        EXPECT_EQ(run.types(), "data,ioError");
        EXPECT_EQ(run.get(run.event(1), "errorID"), "3224");
        EXPECT_EQ(run.call(d, "close"), "undefined");
        EXPECT_EQ(run.types(), "data,ioError") << "an explicit close dispatches nothing";
        EXPECT_EQ(run.get(d, "connected"), "false");
        EXPECT_EQ(run.get(d, "bound"), "false");
        EXPECT_EQ(run.get(d, "remoteAddress"), "null");
        EXPECT_EQ(run.get(d, "localPort"), "0");
        EXPECT_EQ(run.call(d, "bind"), "#2002") << "a closed socket stays closed";
    });
}

// Each case runs its 'before' steps on a new socket, where each must give "undefined", and then
// compares the result of the step under test. Results are texts: "undefined" for a call that
// returned, "#" and the id for an error.
TEST(DatagramSocketScript, SynchronousErrors)
{
    using Step = std::function<std::string(SocketScriptRun&, Atom)>;
    // The builders return closures that copy their arguments. Copying the address pointer is
    // enough, because the cases pass string literals, which live as long as the program.
    auto connect = [](const char* address, int port) {
        return [=](SocketScriptRun& r, Atom s) { return r.call(s, "connect", {r.text(address), r.number(port)}); };
    };
    auto bind = [](int port, const char* address) {
        return [=](SocketScriptRun& r, Atom s) { return r.call(s, "bind", {r.number(port), r.text(address)}); };
    };
    // Passes all five arguments each time, so the cases that need a null array or a missing
    // address bring their own lambdas.
    auto send = [](const char* text, double offset, double length, const char* address, int port) {
        return [=](SocketScriptRun& r, Atom s) {
            return r.call(s, "send", {bytesOf(r, text), r.number(offset), r.number(length), r.text(address), r.number(port)});
        };
    };
    auto call = [](const char* name) { return [=](SocketScriptRun& r, Atom s) { return r.call(s, name); }; };
    // A step before the one checked that must fail with 'id'.
    auto failing = [](Step step, const char* id) {
        // Turns the expected error into "undefined", the result the loop demands of a preparing
        // step. With id "#2002", any other result becomes "not #2002" and fails there.
        return [=](SocketScriptRun& r, Atom s) { return step(r, s) == id ? std::string("undefined") : "not " + std::string(id); };
    };
    // Stays bound until the test ends, which keeps the port in use for the three cases that try to
    // bind it.
    UdpPeer taken;
    // An int like the builders' port parameter, which has to carry -1 and 65536 as well.
    const int used = taken.port();
    struct Case {
        const char* name;
        std::vector<Step> before;
        Step step;
        const char* expected;
    };
    // Two pairs show the state rules. A failed bind leaves a socket that refuses another bind but
    // can be closed, while close on a socket never bound gives #2002. In "send past the end" four
    // bytes are asked for five, which is an error, whereas an offset past the end merely sends
    // nothing.
    const std::vector<Case> cases = {
        {"connect to 0.0.0.0", {}, connect("0.0.0.0", 5000), "#2004"},
        {"connect to ::", {}, connect("::", 5000), "#2004"},
        {"connect to 0", {}, connect("0", 5000), "#2004"},
        {"connect to an empty address", {}, connect("", 5000), "#2004"},
        {"connect to a host name", {}, connect("localhost", 5000), "#2004"},
        {"connect to port 0", {}, connect("127.0.0.1", 0), "#2003"},
        {"connect to port 65536", {}, connect("127.0.0.1", 65536), "#2003"},
        {"connect to IPv6 when bound to IPv4", {bind(0, "127.0.0.1")}, connect("::1", 5000), "#2002"},
        {"bind to port 65536", {}, bind(65536, "127.0.0.1"), "#2003"},
        {"bind to port -1", {}, bind(-1, "127.0.0.1"), "#2003"},
        {"bind to a host name", {}, bind(0, "localhost"), "#2004"},
        {"bind twice", {bind(0, "127.0.0.1")}, bind(0, "127.0.0.1"), "#2002"},
        {"bind to a port in use", {}, bind(used, "127.0.0.1"), "#2002"},
        {"bind after a failed bind", {failing(bind(used, "127.0.0.1"), "#2002")}, bind(0, "127.0.0.1"), "#2002"},
        {"close after a failed bind", {failing(bind(used, "127.0.0.1"), "#2002")}, call("close"), "undefined"},
        {"close with nothing bound", {}, call("close"), "#2002"},
        {"bind after close", {bind(0, "127.0.0.1"), call("close")}, bind(0, "127.0.0.1"), "#2002"},
        {"receive after close", {bind(0, "127.0.0.1"), call("close")}, call("receive"), "#2002"},
        {"send null", {}, [](SocketScriptRun& r, Atom s) { return r.call(s, "send", {qorex::kNullObjectAtom}); }, "#2007"},
        {"send past the end", {}, send("abcd", 0, 5, "127.0.0.1", 9), "#2006"},
        {"send without an address", {}, [](SocketScriptRun& r, Atom s) { return r.call(s, "send", {bytesOf(r, "abcd")}); }, "#2004"},
        {"send to port 0", {}, send("abcd", 0, 0, "127.0.0.1", 0), "#2003"},
        {"send to a host name", {}, send("abcd", 0, 0, "localhost", 9), "#2004"},
    };
    SocketScriptRun run;
    ASSERT_TRUE(run.load());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.bound.enter([&] {
            // A new socket for each case, so that a failed bind or a close does not reach the next
            // one; the run itself is shared.
            Atom s = run.socket("makeDatagram");
            for (const Step& step : c.before)
                EXPECT_EQ(step(run, s), "undefined");
            EXPECT_EQ(c.step(run, s), c.expected);
        });
    }
    // The errors came as results of the calls alone; no case left an event behind.
    run.bound.enter([&] { EXPECT_EQ(run.types(), ""); });
}

TEST(DatagramSocketScript, UnconnectedSendBindsAndReachesTheAddress)
{
    SocketScriptRun run;
    ASSERT_TRUE(run.load());
    UdpPeer peer;
    Atom d = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        d = run.socket("makeDatagram");
        // Length 0 stands for everything from the offset on, so 0 and 0 send all six bytes of "to
        // you".
        EXPECT_EQ(run.call(d, "send", {bytesOf(run, "to you"), run.number(0), run.number(0), run.text("127.0.0.1"),
                                       run.number(peer.port())}),
                  "undefined");
        EXPECT_EQ(run.get(d, "bound"), "true");
        // Naming a destination binds the socket but does not tie it to that address.
        EXPECT_EQ(run.get(d, "connected"), "false");
    });
    uint16_t from = 0;
    EXPECT_EQ(peer.receive(&from), "to you");
    // The port the peer saw as the sender is the one the implicit bind reports to script.
    run.bound.enter([&] { EXPECT_EQ(run.get(d, "localPort"), std::to_string(from)); });
}

TEST(DatagramSocketScript, RemoteContentMayNotMakeOne)
{
    // The http address makes the content remote; the same factory works for the other tests' local
    // content.
    SocketScriptRun run("http://localhost/lab.qvx");
    ASSERT_TRUE(run.load());
    // The factory call itself gives the error, so script never gets a socket to use.
    run.bound.enter([&] { EXPECT_EQ(run.attempt([&] { return run.bound.call("makeDatagram"); }), "#3205"); });
}

// A datagram socket bound to 127.0.0.1 and a port of the system's choice, receiving.
Atom receiving(SocketScriptRun& run, uint16_t& port)
{
    Atom d = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        d = run.socket("makeDatagram");
        // Bound explicitly, because receive by itself would take the wildcard address.
        EXPECT_EQ(run.call(d, "bind", {run.number(0), run.text("127.0.0.1")}), "undefined");
        EXPECT_EQ(run.call(d, "receive"), "undefined");
        // Read last, once the port is known and receiving has begun, so a caller may send to it as
        // soon as this function returns.
        port = uint16_t(std::stoi(run.get(d, "localPort")));
    });
    return d;
}

// A reset of the player ends a receiving socket that its script object
// still holds: the receive thread leaves its wait and the port closes
// without an event, so it binds again.
TEST(DatagramSocketScript, ThePlayersEndFreesThePortOfASocketStillHeld)
{
    SocketScriptRun run;
    ASSERT_TRUE(run.load());
    uint16_t port = 0;
    Atom d = receiving(run, port);
    ASSERT_NE(port, 0);
    run.bound.enter([&] { run.player()->resetPlayer(false); });
    run.bound.enter([&] {
        // The script object outlives its socket: its properties fall back to the unbound values,
        // and close answers as on a socket never bound.
        EXPECT_EQ(run.get(d, "bound"), "false");
        EXPECT_EQ(run.get(d, "localPort"), "0");
        EXPECT_EQ(run.call(d, "close"), "#2002");
    });
    // The thread closes the descriptor as it leaves.
    EXPECT_TRUE(run.pumpMessagesUntil([&] { return UdpPeer(port).port() == port; })) << "port " << port << " stays taken";
    run.bound.enter([&] {
        // The reset ended the socket silently, with neither a data nor an error event.
        EXPECT_EQ(run.types(), "");
        // The probing peers above have given the port back by now, so a script socket can take the
        // same number.
        Atom again = run.socket("makeDatagram");
        EXPECT_EQ(run.call(again, "bind", {run.number(port), run.text("127.0.0.1")}), "undefined");
        EXPECT_EQ(run.call(again, "close"), "undefined");
    });
}

// A worker's factory makes the same datagram socket as the main player's.
TEST(DatagramSocketScript, AWorkersSocketReceives)
{
    SocketScriptRun run("app:/lab.qvx", 13, true);
    ASSERT_TRUE(run.load());
    uint16_t port = 0;
    Atom d = receiving(run, port);
    UdpPeer peer;
    // The text has 13 bytes, the length the event's data must report below.
    ASSERT_TRUE(peer.sendTo(port, "from the peer"));
    ASSERT_TRUE(run.pumpMessagesUntil([&] { return run.events() == 1; })) << run.types();
    run.bound.enter([&] {
        Atom e = run.event(0);
        EXPECT_EQ(run.get(e, "type"), "data");
        EXPECT_EQ(run.get(e, "srcPort"), std::to_string(peer.port()));
        EXPECT_EQ(run.get(run.bound.call("get", {e, run.text("data")}), "length"), "13");
        EXPECT_EQ(run.call(d, "close"), "undefined");
    });
}

} // namespace
} // namespace coreplayer::test
