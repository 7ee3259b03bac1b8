// ServerSocket as application code uses it: a socat client connects to a
// listening socket on loopback and the script gets "connect" with a
// connected Socket that echoes what the client sends; the synchronous
// errors; close while the accept thread waits frees the port; a connection
// that arrives for a socket closed before delivery is closed, not leaked;
// remote content may not make one.

#include "tests/net/sockets/LoopbackPeers.h"
#include "tests/net/script/sockets/SocketScriptRun.h"
#include "tests/support/ChildProcess.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/async/ASyncManager.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// "socat - TCP:HOST:PORT" with its standard input and output on pipes.
class SocatClient {
public:
    SocatClient(const std::string& host, uint16_t port)
        : m_socat({ .argv = { "socat", "-",
                        "TCP:" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":"
                            + std::to_string(port) },
            .output = qx::test::ChildOutput::Pipe,
            .pipeInput = true })
    {
    }
    bool started() const { return m_socat.started(); }
    // Makes a single write to socat's standard input and counts a partial write as failure, so it
    // suits short messages that fit in a pipe at once.
    bool send(const std::string& text)
    {
        return ::write(m_socat.inputDescriptor(), text.data(), text.size()) == ssize_t(text.size());
    }
    void closeInput() { m_socat.closeInput(); }
    // What socat printed, until 'count' bytes or its end (at most ten seconds).
    std::string receive(size_t count)
    {
        std::string got;
        char buffer[256];
        // A stream may hand the reply over in pieces, so chunks are collected until there are
        // enough bytes. The last read can bring more than 'count', and the surplus is returned
        // too, which makes an overlong reply fail the caller's comparison.
        while (got.size() < count) {
            pollfd wait {m_socat.outputDescriptor(), POLLIN, 0};
            // Each wait gets its own ten seconds, so the limit bounds the silence between two
            // chunks.
            if (::poll(&wait, 1, 10000) <= 0) {
                ADD_FAILURE() << "gave up after 10 s waiting for socat to print " << count << " bytes (it printed "
                              << got.size() << ")";
                break;
            }
            const ssize_t n = ::read(m_socat.outputDescriptor(), buffer, sizeof buffer);
            // A read of 0 means socat ended its output. The caller then gets the shorter text and
            // sees the difference when comparing.
            if (n <= 0)
                break;
            got.append(buffer, size_t(n));
        }
        return got;
    }

private:
    qx::test::ChildProcess m_socat;
};

// Whether a new TCP socket binds to 127.0.0.1:'port'.
bool tcpPortFree(uint16_t port)
{
    // SO_REUSEADDR is not set, so the bind fails while another socket listens on the port. If no
    // probe socket can be made, the bind on -1 fails as well and the port counts as taken.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    ::close(probe);
    return bound;
}

// A server socket listening on 127.0.0.1 and a port of the system's choice.
Atom listening(SocketScriptRun& run, uint16_t& port)
{
    Atom s = qorex::kNullObjectAtom;
    // Port 0 leaves the choice to the system, so tests running side by side do not collide. The
    // actual number can be read from localPort once bind has succeeded, and it reaches the caller
    // through the reference.
    run.bound.enter([&] {
        s = run.socket("makeServer");
        EXPECT_EQ(run.call(s, "bind", {run.number(0), run.text("127.0.0.1")}), "undefined");
        EXPECT_EQ(run.call(s, "listen"), "undefined");
        port = uint16_t(std::stoi(run.get(s, "localPort")));
    });
    return s;
}

TEST(ServerSocketScript, AnAcceptedConnectionIsAConnectedSocketThatEchoes)
{
    if (!qnet::testing::SocatEcho::available())
        GTEST_SKIP() << "socat is not installed";
    for (const char* host : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(host);
        // Each host gets a fresh run, so the recorded events start from none and event(0) is this
        // host's "connect".
        SocketScriptRun run;
        ASSERT_TRUE(run.load());
        Atom server = qorex::kNullObjectAtom;
        uint16_t port = 0;
        run.bound.enter([&] {
            server = run.socket("makeServer");
            EXPECT_EQ(run.call(server, "bind", {run.number(0), run.text(host)}), "undefined");
            EXPECT_EQ(run.call(server, "listen"), "undefined");
            EXPECT_EQ(run.get(server, "bound"), "true");
            EXPECT_EQ(run.get(server, "listening"), "true");
            EXPECT_EQ(run.get(server, "localAddress"), host);
            port = uint16_t(std::stoi(run.get(server, "localPort")));
        });
        // The fatal assertion stands outside the enter block because inside a lambda it would
        // leave only the lambda, and the test would go on with port 0.
        ASSERT_NE(port, 0);
        SocatClient client(host, port);
        ASSERT_TRUE(client.started());
        ASSERT_TRUE(run.pumpMessagesUntil([&] { return run.events() == 1; })) << run.types();
        Atom socket = qorex::kNullObjectAtom;
        run.bound.enter([&] {
            Atom event = run.event(0);
            EXPECT_EQ(run.get(event, "type"), "connect");
            EXPECT_EQ(run.get(event, "bubbles"), "false");
            EXPECT_EQ(run.call(event, "toString"), "[ServerSocketConnectEvent type=\"connect\" bubbles=false cancelable=false socket=[object Socket]]");
            socket = run.bound.call("get", {event, run.text("socket")});
            EXPECT_EQ(run.get(socket, "connected"), "true");
            EXPECT_EQ(run.get(socket, "remoteAddress"), host);
            // An accepted connection keeps the listener's local port; only the peer's port differs
            // from one connection to the next.
            EXPECT_EQ(run.get(socket, "localPort"), std::to_string(port));
            // The listeners go onto the accepted socket before the client sends anything, so its
            // first socketData cannot be missed.
            run.bound.call("listen", {socket});
        });
        ASSERT_TRUE(client.send("ping\n"));
        // "ping\n" is four letters and a newline, hence 5. Waiting for the byte count ensures that
        // the whole message is there before readUTFBytes asks for it.
        ASSERT_TRUE(run.pumpMessagesUntil([&] { return run.get(socket, "bytesAvailable") == "5"; })) << run.types();
        run.bound.enter([&] {
            EXPECT_EQ(run.types(), "connect,socketData");
            const std::string text = run.call(socket, "readUTFBytes", {run.number(5)});
            EXPECT_EQ(text, "ping\n");
            EXPECT_EQ(run.call(socket, "writeUTFBytes", {run.text("echo:" + text)}), "undefined");
            EXPECT_EQ(run.call(socket, "flush"), "undefined");
        });
        // Ten bytes are "echo:" (5) plus "ping\n" (5).
        EXPECT_EQ(client.receive(10), "echo:ping\n");
        run.bound.enter([&] { EXPECT_EQ(run.call(server, "close"), "undefined"); });
        EXPECT_EQ(run.get(socket, "connected"), "true") << "closing the server leaves its connections";
    }
}

TEST(ServerSocketScript, SynchronousErrorsAndStates)
{
    using Step = std::function<std::string(SocketScriptRun&, Atom)>;
    // The step captures by value because it runs long after this helper has returned. The address
    // pointer stays valid since the table passes string literals.
    auto bind = [](int port, const char* address) {
        return [=](SocketScriptRun& r, Atom s) { return r.call(s, "bind", {r.number(port), r.text(address)}); };
    };
    // The arguments are kept as plain doubles and turned into atoms only when the step runs,
    // because the table is built before there is a run to make atoms with.
    auto call = [](const char* name, std::vector<double> args = {}) {
        return [=](SocketScriptRun& r, Atom s) {
            std::vector<Atom> atoms;
            for (double a : args)
                atoms.push_back(r.number(a));
            return r.call(s, name, atoms);
        };
    };
    // Every step in 'before' must return "undefined"; only then does the result of 'step' say
    // something about the state those steps set up.
    struct Case {
        const char* name;
        std::vector<Step> before;
        Step step;
        const char* expected;
    };
    // The two port cases sit just outside 0 to 65535. Narrowed to 16 bits without a range check,
    // 65536 would become 0, a valid request for any port, and -1 would become 65535. The #2002
    // cases are calls made in the wrong state: a closed socket cannot be bound again, whereas a
    // second listen is accepted.
    const std::vector<Case> cases = {
        {"a host name is not resolved", {}, bind(8080, "localhost"), "#2004"},
        {"an address with letters", {}, bind(0, "127.0.0.x"), "#2004"},
        {"port 65536", {}, bind(65536, "127.0.0.1"), "#2003"},
        {"port -1", {}, bind(-1, "127.0.0.1"), "#2003"},
        {"bind twice", {bind(0, "127.0.0.1")}, bind(0, "127.0.0.1"), "#2002"},
        {"bind after close", {bind(0, "127.0.0.1"), call("close")}, bind(0, "127.0.0.1"), "#2002"},
        {"listen before bind", {}, call("listen"), "#2002"},
        {"a negative backlog", {bind(0, "127.0.0.1")}, call("listen", {-1}), "#2006"},
        {"close with nothing bound", {}, call("close"), "#2002"},
        {"close twice", {bind(0, "127.0.0.1"), call("listen"), call("close")}, call("close"), "#2002"},
        {"listen twice", {bind(0, "127.0.0.1"), call("listen", {5})}, call("listen"), "undefined"},
    };
    SocketScriptRun run;
    ASSERT_TRUE(run.load());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.bound.enter([&] {
            // A new socket per case keeps the state left by one case, such as closed, out of the
            // next.
            Atom s = run.socket("makeServer");
            for (const Step& step : c.before)
                EXPECT_EQ(step(run, s), "undefined");
            EXPECT_EQ(c.step(run, s), c.expected);
        });
    }
    run.bound.enter([&] {
        // All cases share one run, so this empty list covers every bind, listen and close made
        // above.
        EXPECT_EQ(run.types(), "") << "no close event, not even for an explicit close";
        Atom s = run.socket("makeServer");
        EXPECT_EQ(run.get(s, "localAddress"), "null");
        EXPECT_EQ(run.call(s, "bind"), "undefined");
        EXPECT_EQ(run.get(s, "localAddress"), "0.0.0.0") << "bind() takes every IPv4 address";
        EXPECT_NE(run.get(s, "localPort"), "0");
        EXPECT_EQ(run.call(s, "close"), "undefined");
        EXPECT_EQ(run.get(s, "bound"), "false");
        EXPECT_EQ(run.get(s, "listening"), "false");
        EXPECT_EQ(run.get(s, "localAddress"), "null");
        EXPECT_EQ(run.get(s, "localPort"), "0");
    });
}

TEST(ServerSocketScript, RemoteContentMayNotMakeOne)
{
    // The http URL is what makes this content remote; the other tests use the default run, where
    // makeServer succeeds.
    SocketScriptRun run("http://localhost/lab.qvx");
    ASSERT_TRUE(run.load());
    run.bound.enter([&] { EXPECT_EQ(run.attempt([&] { return run.bound.call("makeServer"); }), "#3205"); });
}

TEST(ServerSocketScript, CloseWhileTheAcceptThreadWaitsFreesThePort)
{
    SocketScriptRun run;
    ASSERT_TRUE(run.load());
    uint16_t port = 0;
    Atom s = listening(run, port);
    // A delivered "connect" proves that the accept thread is running and has handled a connection
    // before close is tried.
    ASSERT_TRUE(qnet::testing::connects("127.0.0.1", port));
    ASSERT_TRUE(run.pumpMessagesUntil([&] { return run.events() == 1; })) << run.types();
    // The thread is back in its wait; close must end it there.
    run.bound.enter([&] { EXPECT_EQ(run.call(s, "close"), "undefined"); });
    EXPECT_TRUE(run.pumpMessagesUntil([&] { return !qnet::testing::connects("127.0.0.1", port); }))
        << "the listening descriptor is closed once the thread has left";
    // The port is bound again only after the async manager holds nothing more for this player, so
    // the old socket's background work cannot still be in the way.
    ASSERT_TRUE(run.pumpMessagesUntil([&] { return !run.player()->globals().asyncManager().hasObjectsOf(run.player()); }));
    run.bound.enter([&] {
        Atom again = run.socket("makeServer");
        EXPECT_EQ(run.call(again, "bind", {run.number(port), run.text("127.0.0.1")}), "undefined")
            << "the port is free again";
    });
}

// A reset of the player ends its server sockets while their script objects
// live on: the accept thread leaves its wait and the listening port closes,
// a socket bound but not listening lets go of its port at once, and
// neither dispatches anything. Both ports bind again.
TEST(ServerSocketScript, ThePlayersEndFreesThePortsOfSocketsStillHeld)
{
    SocketScriptRun run;
    ASSERT_TRUE(run.load());
    // Two sockets cover both ways of holding a port: one listens and has an accept thread, the
    // other is only bound.
    uint16_t port = 0, boundPort = 0;
    Atom s = listening(run, port);
    Atom b = qorex::kNullObjectAtom;
    run.bound.enter([&] {
        b = run.socket("makeServer");
        EXPECT_EQ(run.call(b, "bind", {run.number(0), run.text("127.0.0.1")}), "undefined");
        boundPort = uint16_t(std::stoi(run.get(b, "localPort")));
    });
    ASSERT_TRUE(qnet::testing::connects("127.0.0.1", port));
    ASSERT_TRUE(run.pumpMessagesUntil([&] { return run.events() == 1; })) << run.types();
    run.bound.enter([&] { run.player()->resetPlayer(false); });
    // Binding, unlike connecting, does not wake a thread waiting to accept.
    EXPECT_TRUE(run.pumpMessagesUntil([&] { return tcpPortFree(port); }))
        << "the accept thread is still waiting on the listening descriptor";
    run.bound.enter([&] {
        EXPECT_EQ(run.types(), "connect") << "nothing is dispatched at the player's end";
        // The script objects outlive the reset and must answer like sockets that were never bound,
        // including #2002 from close.
        for (Atom held : {s, b}) {
            EXPECT_EQ(run.get(held, "listening"), "false");
            EXPECT_EQ(run.get(held, "bound"), "false");
            EXPECT_EQ(run.get(held, "localPort"), "0");
            EXPECT_EQ(run.call(held, "close"), "#2002");
        }
        for (uint16_t taken : {port, boundPort}) {
            Atom again = run.socket("makeServer");
            EXPECT_EQ(run.call(again, "bind", {run.number(taken), run.text("127.0.0.1")}), "undefined")
                << "port " << taken << " is free again";
            EXPECT_EQ(run.call(again, "close"), "undefined");
        }
    });
}

TEST(ServerSocketScript, AConnectionForASocketClosedBeforeDeliveryIsClosed)
{
    SocketScriptRun run;
    ASSERT_TRUE(run.load());
    uint16_t port = 0;
    Atom s = listening(run, port);
    // A raw socket instead of socat lets the test watch its own end of the connection for the
    // close.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    // Accepted and posted, not yet delivered.
    for (int i = 0; i < 10000 && run.player()->queuedAsyncMessages() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The connect above can succeed while the connection still waits in the backlog, so it does
    // not prove an accept; the queued message does. The wait before this only sleeps, since
    // pumping would deliver the message and lose the moment under test.
    ASSERT_EQ(run.player()->queuedAsyncMessages(), 1u);
    // The close must fall between queueing and servicing: earlier there would be no accepted
    // connection, later the script would already own its socket.
    run.bound.enter([&] { EXPECT_EQ(run.call(s, "close"), "undefined"); });
    (void)run.player()->serviceAsyncMessages(1000);
    run.bound.enter([&] { EXPECT_EQ(run.types(), ""); });
    pollfd wait {client, POLLIN, 0};
    // End of stream also counts as readable, so poll returns 1 once the other side closes. A
    // leaked descriptor would leave the client silent, and poll would return 0 after ten seconds.
    ASSERT_EQ(::poll(&wait, 1, 10000), 1);
    char byte;
    // Zero is an orderly end of stream; a reset connection would give -1 and fail here.
    EXPECT_EQ(::read(client, &byte, 1), 0) << "the peer sees the accepted descriptor closed";
    ::close(client);
}

} // namespace
} // namespace coreplayer::test
