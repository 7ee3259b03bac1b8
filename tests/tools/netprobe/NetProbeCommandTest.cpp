// Runs netprobe (path in $NETPROBE) against texts and a loopback listener.

#include "tests/net/sockets/LoopbackPeers.h"
#include "tests/net/policy/SocketPolicyServer.h"
#include "tests/net/realtime/rtmfp/streamflows/Iproute2Addresses.h"
#include "tests/net/realtime/rtmfp/turn/RelayServer.h"
#include "tests/tools/support/ToolCommandTest.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

using qorex::test::readFile;

namespace {

// Runs the tool as a separate process and judges it by exit status, standard output and standard
// error. The statuses the tests hold it to are 0 for success, 1 for a request that failed or input
// judged bad, and 2 for a command line it cannot use. Tests that need a scripted peer start it
// first, wait for the file in which it writes its port, run the tool against that port, and read
// the peer's log after it has exited.
class NetProbeCommand : public qorex::test::ToolCommandTest {
protected:
    NetProbeCommand() : ToolCommandTest("NETPROBE") {}

    // The exit status; standard output in 'out'.
    int probe(const std::string& args, std::string& out, std::string& err)
    {
        // The arguments are shell text with the redirection appended, so callers quote paths and
        // brackets themselves and may add their own input redirection. The file is written afresh
        // by each run, so out never holds text of an earlier one.
        int status = run(args + " >'" + (m_dir / "out.txt").string() + "'", err);
        out = readFile(m_dir / "out.txt");
        return status;
    }
};

TEST_F(NetProbeCommand, AnswersForTexts)
{
    struct Case {
        const char* args;
        int status;
        const char* out;
    };
    const Case cases[] = {
        { "ip 010.0.0.1", 0, "10.0.0.1 ipv4 private\n" },
        { "ip '[2001:db8::1]'", 0, "[2001:db8:0:0:0:0:0:1] ipv6\n" },
        { "ip ::1", 0, "[::1] ipv6 loopback\n" },
        { "ip 1.2.3.256", 1, "" },
        { "idna bücher.example", 0, "xn--bcher-kva.example\n" },
        { "idna a_b", 1, "" },
        { "resolve '[::1]' 80", 0, "ipv6 ::1 80\n" },
        { "resolve '[::1' 80", 1, "" },
        { "resolve 127.0.0.1 70000", 2, "" },
        { "url http://h.example/a/b/d ../c", 0,
            "url: http://h.example/a/c\nhost: h.example\nauthorityHost: h.example\npath: /a/c\nport: 80\n"
            "explicitPort: -1\nkind: 0 web\nhasRoot: yes\n" },
        { "url '' 'file:///Users/a%20b/c'", 0,
            "url: file:///Users/a%20b/c\nhost: \nauthorityHost: \npath: Users:a b:c\nport: 80\n"
            "explicitPort: 80\nkind: 2 file\nhasRoot: yes\n" },
        { "url x", 2, "" },
        { "frobnicate x", 2, "" },
        { "ip ::1 --headers", 2, "" },
        { "fetch", 2, "" },
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(probe(c.args, out, err), c.status) << c.args << ": " << err;
        EXPECT_EQ(out, c.out) << c.args;
        // Standard error is compared with nothing on success, so the tool may write there; on
        // failure it must not be silent.
        if (c.status != 0) {
            EXPECT_NE(err, "") << c.args << " says why";
        }
    }
}

TEST_F(NetProbeCommand, ConnectsToALoopbackListener)
{
    qnet::testing::Listener listener("127.0.0.1", false);
    ASSERT_GE(listener.descriptor(), 0);
    std::string out, err;
    ASSERT_EQ(probe("connect 127.0.0.1 " + std::to_string(listener.port()), out, err), 0) << err;
    EXPECT_EQ(out.rfind("connected ipv4 127.0.0.1 " + std::to_string(listener.port()) + " from 127.0.0.1 ", 0), 0u)
        << out;
    // Confirms the connection from the listener's side, so the tool's printed line is not the only
    // evidence.
    EXPECT_TRUE(listener.hasPendingConnection());
    // A port nobody listens on.
    EXPECT_EQ(probe("connect 127.0.0.1 " + std::to_string(qnet::testing::freePort("127.0.0.1")), out, err), 1);
}

TEST_F(NetProbeCommand, SocketShowsThePolicyExchangeThenEchoesItsInput)
{
    if (!qnet::testing::SocatEcho::available())
        GTEST_SKIP() << "socat is not installed";
    qnet::testing::SocatEcho echo("127.0.0.1");
    ASSERT_NE(echo.port(), 0);
    coreplayer::test::SocketPolicyServer policy(m_dir / "policy", "nul",
        "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"*\"/></cross-domain-policy>");
    ASSERT_NE(policy.port(), 0);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool reads it as its input.
    std::ofstream(m_dir / "in.txt") << "hello\n";
    const std::string target = "127.0.0.1 " + std::to_string(echo.port());
    std::string out, err;
    ASSERT_EQ(probe("socket " + target + " --policy-port " + std::to_string(policy.port()) + " <'"
                  + (m_dir / "in.txt").string() + "'", out, err), 0) << err;
    // The order matters: the policy is fetched and judged before the socket connects. The echo is
    // the 6 bytes of "hello" and its newline, and the newline is printed escaped as \x0a to keep
    // the data on one line.
    EXPECT_EQ(out, "policy xmlsocket://127.0.0.1:" + std::to_string(policy.port()) + " valid\nallowed\nconnected " + target
            + "\ndata 6 hello\\x0a\n");
    // Comparing the whole list shows that the policy was asked for once, with exactly the expected
    // bytes.
    EXPECT_EQ(policy.requests(), std::vector<std::string> {coreplayer::test::policyRequestHex()});
    // Without a policy server the socket is refused and never connects.
    const std::string none = std::to_string(qnet::testing::freePort("127.0.0.1"));
    // Input from /dev/null ends at once, so the run does not depend on the test's own standard
    // input.
    EXPECT_EQ(probe("socket " + target + " --policy-port " + none + " </dev/null", out, err), 1);
    EXPECT_NE(out.find("policy xmlsocket://127.0.0.1:" + none + " failed\n"), std::string::npos) << out;
    EXPECT_NE(out.find("refused\n"), std::string::npos) << out;
    // The echo server is still running, so a connection attempt could have succeeded; the missing
    // word shows the refusal came before one was made.
    EXPECT_EQ(out.find("connected"), std::string::npos) << out;
    // Port 0 is rejected as a value, and the next line shows that the option is rejected for a
    // command other than socket.
    EXPECT_EQ(probe("socket 127.0.0.1 80 --policy-port 0", out, err), 2);
    EXPECT_EQ(probe("ip ::1 --policy-port 1", out, err), 2);
}

} // namespace

TEST_F(NetProbeCommand, PolicyVerdictEntriesMetaPolicyAndCoverage)
{
    // Returns the path already in single quotes, ready to be put into the argument text. The
    // stream is a temporary, so the file is complete before the lambda returns.
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(m_dir / name, std::ios::binary) << text;
        return "'" + (m_dir / name).string() + "'";
    };
    const std::string good = write("good.xml",
        "<?xml version=\"1.0\"?>\n<cross-domain-policy>\n"
        "  <site-control permitted-cross-domain-policies=\"master-only\"/>\n"
        "  <allow-access-from domain=\"*.example.com\"/>\n"
        "  <allow-access-from domain=\"010.0.0.1\" secure=\"true\"/>\n"
        "  <allow-http-request-headers-from domain=\"*\" headers=\"X-A,X-B*\"/>\n"
        "</cross-domain-policy>\n");
    std::string out, err;
    EXPECT_EQ(probe("policy " + good + " https://h.example/a/b.txt", out, err), 0) << err;
    EXPECT_EQ(out, "valid https://h.example/crossdomain.xml\n"
                   "allow-access-from *.example.com secure\n"
                   "allow-access-from 10.0.0.1 secure\n"
                   "allow-http-request-headers-from * secure headers X-A,X-B*\n"
                   "site-control: master-only\n"
                   "covers https://h.example/a/b.txt: yes\n");

    const std::string bad = write("bad.xml", "<cross-domain-policy>text<allow-access-from/></cross-domain-policy>");
    EXPECT_EQ(probe("policy " + bad, out, err), 1);
    EXPECT_EQ(out, "invalid http://localhost/crossdomain.xml\nsite-control: none\n");

    const std::string ports = write("ports.xml",
        "<cross-domain-policy><allow-access-from/><allow-access-from domain=\"a..b\"/></cross-domain-policy>");
    EXPECT_EQ(probe("policy " + ports + " http://h.example/x", out, err), 0) << err;
    // Both entries are dropped with a warning, one for its missing domain and one for the
    // malformed "a..b", yet the file stays valid. "covers" still says yes although no entry is
    // left: it answers for the policy's location, not for who is let in.
    EXPECT_EQ(out, "log 86 warning 'allow-access-from' '' 'http://h.example/crossdomain.xml'\n"
                   "log 86 warning 'allow-access-from' 'a..b' 'http://h.example/crossdomain.xml'\n"
                   "valid http://h.example/crossdomain.xml\nsite-control: none\ncovers http://h.example/x: yes\n");

    // A file that cannot be read is a failure, status 1, while leaving the file out altogether is
    // a usage error, status 2.
    EXPECT_EQ(probe("policy '" + (m_dir / "absent.xml").string() + "'", out, err), 1);
    EXPECT_NE(err, "");
    EXPECT_EQ(probe("policy", out, err), 2);
    EXPECT_EQ(probe("policy " + good + " --headers", out, err), 2);
}

namespace {

// A loopback port nothing listens on (bound, then let go).
int closedLoopbackPort()
{
    qnet::testing::Listener listener("127.0.0.1", false);
    // The number is read before the listener is destroyed, so the caller gets a port whose socket
    // is closed by the time it is used. Another call may give another port, so a test that needs
    // it twice keeps the value.
    return listener.port();
}

TEST_F(NetProbeCommand, RtmpPrintsEachAttemptThenTheHandshake)
{
    const std::string portFile = (m_dir / "rtmp.port").string();
    qx::test::ChildProcess server(qx::test::ChildOptions { .argv = { "/usr/bin/python3", RTMP_SERVER, "--port-file",
        portFile, "--log", (m_dir / "rtmp.log").string(), "--bound", "20" } });
    // The port is known only once the server has written it, so the file must exist before it is
    // read. On a timeout the assertion prints what the child process reported.
    ASSERT_TRUE(server.waitUntil([&] { return std::filesystem::exists(portFile); }, qx::test::Milliseconds(10000),
        "the RTMP server's port file")) << server.failure();
    // Going through a number drops whatever follows the digits in the file, such as a line end,
    // which would otherwise split the URL.
    const std::string port = std::to_string(std::stoi(readFile(portFile)));
    std::string out, err;
    ASSERT_EQ(probe("rtmp rtmp://127.0.0.1:" + port + "/live", out, err), 0) << err << out;
    // Only the fixed start is compared exactly, since what follows "event s1 " is left open. The
    // lines after it are searched for, each with a leading newline so that it matches only at the
    // start of a line, and the round-trip time is left unchecked.
    const std::string opened = "attempt rtmp 127.0.0.1:" + port + " direct ok\nevent version 3\nevent s1 ";
    EXPECT_EQ(out.substr(0, opened.size()), opened) << out;
    for (const char* line : { "\nevent s2\nestablished rtmp\nhandshake round-trip-ms ", "\nengine peer-bandwidth 250000 " })
        EXPECT_NE(out.find(line), std::string::npos) << line << " in " << out;
    // The log is read after the server has ended, so its last entries are already written.
    EXPECT_TRUE(server.waitForExit(qx::test::Milliseconds(15000)));
    EXPECT_NE(readFile(m_dir / "rtmp.log").find("accept\nhandshake 3\n"), std::string::npos);

    const std::string closed = std::to_string(closedLoopbackPort());
    EXPECT_EQ(probe("rtmp rtmp://127.0.0.1:" + closed + "/live --proxy-type connectonly", out, err), 1);
    // No proxy is set, so the only attempt fails at once.
    EXPECT_EQ(out, "attempt rtmp 127.0.0.1:" + closed + " proxy failed\nfailed\n");
    struct Usage {
        const char* args;
    };
    // These must fail on the command line alone: a scheme that does not fit the command, an option
    // that belongs to another command, a missing argument, port 0, or a count that is not a
    // number. No peer is started for them.
    for (const Usage& u : { Usage { "rtmp http://127.0.0.1/" }, Usage { "rtmp rtmp://127.0.0.1/ --policy-port 5" },
             Usage { "ip ::1 --proxy-type best" }, Usage { "rtmp" }, Usage { "rtmpt http://127.0.0.1/" },
             Usage { "rtmpt rtmpt://127.0.0.1/ --proxy-type best" }, Usage { "zpad 0 1 uri" }, Usage { "zpad 67 x uri" },
             Usage { "zpad 67 1 uri --targets 127.0.0.1" }, Usage { "zpad 67 1 uri --ca-file x" } }) {
        EXPECT_EQ(probe(u.args, out, err), 2) << u.args;
        EXPECT_NE(err, "") << u.args;
    }
}

// The tunnel alone: open, one poll, close, against the test peers' endpoint.
TEST_F(NetProbeCommand, RtmptOpensPollsOnceAndCloses)
{
    const std::string portFile = (m_dir / "rtmpt.port").string();
    qx::test::ChildProcess endpoint(qx::test::ChildOptions { .argv = { "/usr/bin/python3", RTMPT_ENDPOINT, "--port-file",
        portFile, "--log", (m_dir / "rtmpt.log").string(), "--interval", "0x11", "--pipeline", "3", "--bound", "20" } });
    ASSERT_TRUE(endpoint.waitUntil([&] { return std::filesystem::exists(portFile); }, qx::test::Milliseconds(10000),
        "the RTMPT endpoint's port file")) << endpoint.failure();
    const std::string port = std::to_string(std::stoi(readFile(portFile)));
    std::string out, err;
    ASSERT_EQ(probe("rtmpt rtmpt://127.0.0.1:" + port + "/live", out, err), 0) << err << out;
    // The pipelining value is the one given to the endpoint, while its interval byte 0x11 is
    // expected back as 256 ms, translated rather than echoed.
    EXPECT_EQ(out, "session s7q\nhost 127.0.0.1\npipelining 3\ninterval 256 ms\nclosed\n");
    EXPECT_TRUE(endpoint.waitForExit(qx::test::Milliseconds(15000)));
    // The last number in each path counts the requests within the session. Close carrying 1
    // directly after idle with 0 shows that exactly one poll was made between opening and closing.
    EXPECT_NE(readFile(m_dir / "rtmpt.log").find("request /idle/s7q/0 127.0.0.1:" + port + "\nrequest /close/s7q/1 "),
        std::string::npos) << readFile(m_dir / "rtmpt.log");
    EXPECT_EQ(probe("rtmpt rtmpt://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/live", out, err), 1);
    EXPECT_EQ(out, "open failed\n");
}

// Discovery on the loopback targets against the test peers' node.
TEST_F(NetProbeCommand, ZpadPrintsTheNodesAndTheOneChosen)
{
    const std::string portFile = (m_dir / "zpad.port").string();
    const std::string banner = "|Mirel Zolvo Proxy Auto-Discovery|5|";
    // The two answers differ only in address and affinity, and the node with the larger affinity
    // is given first, so picking the first answer would not pass.
    qx::test::ChildProcess node(qx::test::ChildOptions { .argv = { "/usr/bin/python3", ZPAD_RESPONDER, "--port-file",
        portFile, "--log", (m_dir / "zpad.log").string(), "--bound", "10",
        "--answer", "2" + banner + "tag=zpadresp;proxyinfo=127.0.0.1:1936;affinity=5",
        "--answer", "2" + banner + "tag=zpadresp;proxyinfo=[::1]:1935;affinity=2" } });
    ASSERT_TRUE(node.waitUntil([&] { return std::filesystem::exists(portFile); }, qx::test::Milliseconds(10000),
        "the discovery node's port file")) << node.failure();
    const std::string port = std::to_string(std::stoi(readFile(portFile)));
    std::string out, err;
    ASSERT_EQ(probe("zpad " + port + " 4 rtmp://media.example/live --targets 127.0.0.1,::1 --wait 1000", out, err), 0) << err << out;
    EXPECT_NE(out.find("\nnode 127.0.0.1 1936 affinity 5\nnode ::1 1935 affinity 2\nchosen ::1 1935\n"), std::string::npos) << out;
    EXPECT_TRUE(node.waitForExit(qx::test::Milliseconds(15000)));
    // The size printed is the size the node heard, on both targets.
    ASSERT_EQ(out.rfind("request ", 0), 0u) << out;
    // "request " is 8 characters long, so the size runs from index 8 to the next space. For
    // "request 312 " that space is at 11, and 11 - 8 takes the three digits.
    const std::string size = out.substr(8, out.find(' ', 8) - 8);
    const std::string log = readFile(m_dir / "zpad.log");
    for (const char* family : { "ipv4", "ipv6" })
        EXPECT_NE(log.find(std::string("request ") + family + " " + size + " 43,53,55,60,255 tag=zpadreq;timestamp="),
            std::string::npos) << log;
}

} // namespace

TEST_F(NetProbeCommand, TurnPrintsTheRelayedAddressAndItsRelease)
{
    turntest::RelayServer server;
    // The relay server's own output is attached to the failure, since the tool's output cannot
    // explain a server that did not start.
    ASSERT_TRUE(server.ready) << server.process->output();
    std::string out, err;
    ASSERT_EQ(probe("turn 127.0.0.1 " + std::to_string(server.port), out, err), 0) << err << server.process->output();
    const std::string prefix = "relayed 127.0.0.1:";
    ASSERT_EQ(out.rfind(prefix, 0), 0u) << out;
    const size_t line = out.find('\n');
    ASSERT_NE(line, std::string::npos);
    const int relayedPort = std::stoi(out.substr(prefix.size(), line - prefix.size()));
    EXPECT_GE(relayedPort, 40000);
    EXPECT_LE(relayedPort, 60000);
    // Everything after the first line must be this one word, so the relayed address is given back
    // before the tool ends and nothing else is printed.
    EXPECT_EQ(out.substr(line + 1), "released\n");
    EXPECT_EQ(probe("turn 127.0.0.1", out, err), 2);
    EXPECT_EQ(probe("turn 127.0.0.1 port", out, err), 2);
}

TEST_F(NetProbeCommand, RtmfpConnectsServerlessAndCloses)
{
    std::string out, err;
    ASSERT_EQ(probe("rtmfp rtmfp:", out, err), 0) << err;
    std::istringstream lines(out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    ASSERT_EQ(line.rfind("nearID ", 0), 0u) << out;
    // "nearID " is 7 characters and the ID 64 hex digits, that is 32 bytes. The next check starts
    // at index 7 and accepts lower-case digits only.
    EXPECT_EQ(line.size(), 7u + 64u);
    EXPECT_EQ(line.find_first_not_of("0123456789abcdef", 7), std::string::npos) << line;
    std::vector<std::string> rest;
    while (std::getline(lines, line))
        rest.push_back(line);
    // The four lines that must be there are the event, the status, the ports and "closed".
    // Announced addresses stand between the last two, and there may be none. The indexing below
    // relies on this minimum.
    ASSERT_GE(rest.size(), 4u) << out;
    EXPECT_EQ(rest[0], "event 11");
    EXPECT_EQ(rest[1], "status NetConnection.Connect.Success status");
    unsigned v4 = 0, v6 = 0;
    ASSERT_EQ(std::sscanf(rest[2].c_str(), "ports %u %u", &v4, &v6), 2) << rest[2];
    EXPECT_EQ(rest.back(), "closed");
    // Then the announced addresses: iproute2's, with the sockets' ports.
    std::vector<std::string> announced;
    // Starts after the ports line and stops short of the final "closed": with six lines it visits
    // 3 and 4. "announce " is 9 characters, so the address begins at index 9.
    for (size_t i = 3; i + 1 < rest.size(); ++i) {
        ASSERT_EQ(rest[i].rfind("announce ", 0), 0u) << rest[i];
        announced.push_back(rest[i].substr(9));
    }
    // The vectors are compared position by position, so the order in which the tool announced the
    // addresses must not count. The expected list is taken from the machine at run time, as its
    // addresses differ between hosts.
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, iproute2PeerInfo(uint16_t(v4), uint16_t(v6)));
    // A URL naming no host is refused and says why.
    EXPECT_EQ(probe("rtmfp rtmfp:///app", out, err), 1);
    // The bare "rtmfp:" above asks for a connection without a server and succeeds; with slashes
    // and a path but no host, the URL is taken as one that should name a server.
    EXPECT_NE(err.find("not an rtmfp URL naming a server"), std::string::npos) << err;
    EXPECT_EQ(probe("rtmfp", out, err), 2);
}

// Against the test peers' RTMFP server: the IDs, the server session's
// nonces and the connect reply's status; a server that refuses the
// connect exits 1 with its code.
TEST_F(NetProbeCommand, RtmfpConnectsToAServerAndPrintsItsIdsNoncesAndStatus)
{
    for (const bool reject : { false, true }) {
        SCOPED_TRACE(reject ? "refused" : "accepted");
        // Both passes share one folder, so each needs its own file names. With the same name, the
        // second wait would find the first server's port file and go on with a port that is no
        // longer served.
        const std::string name = reject ? "rtmfp-reject" : "rtmfp";
        const std::string portFile = (m_dir / (name + ".port")).string();
        std::vector<std::string> argv = { "/usr/bin/python3", RTMFP_SERVER, "--port-file", portFile, "--log",
                                           (m_dir / (name + ".log")).string(), "--bound", "20" };
        if (reject)
            argv.push_back("--reject");
        qx::test::ChildProcess server(qx::test::ChildOptions { .argv = argv });
        ASSERT_TRUE(server.waitUntil([&] { return std::filesystem::exists(portFile); }, qx::test::Milliseconds(10000),
            "the RTMFP server's port file")) << server.failure();
        const std::string url = "rtmfp://127.0.0.1:" + std::to_string(std::stoi(readFile(portFile))) + "/live";
        std::string out, err;
        // The refusal changes the exit status and the status line only: the IDs and nonces are
        // still printed, because the session with the server is up before the connect is answered.
        ASSERT_EQ(probe("rtmfp " + url, out, err), reject ? 1 : 0) << err << out;
        std::istringstream lines(out);
        std::vector<std::string> got;
        for (std::string line; std::getline(lines, line);)
            got.push_back(line);
        // Four identifiers, the status and "closed", with nothing else allowed; the fixed indexes
        // below depend on this count.
        ASSERT_EQ(got.size(), 6u) << out;
        const char* prefixes[] = { "nearID ", "farID ", "nearNonce ", "farNonce " };
        for (size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(got[i].rfind(prefixes[i], 0), 0u) << got[i];
            const std::string hex = got[i].substr(std::string(prefixes[i]).size());
            EXPECT_EQ(hex.size(), 64u) << got[i];
            EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << got[i];
        }
        // The two sides' nonces must differ; equal ones would mean that one side's value was
        // printed twice.
        EXPECT_NE(got[2], got[3]);
        EXPECT_EQ(got[4], reject ? "status NetConnection.Connect.Rejected error" : "status NetConnection.Connect.Success status");
        EXPECT_EQ(got[5], "closed");
        EXPECT_TRUE(server.waitForExit(qx::test::Milliseconds(15000)));
        // The server logged the URL it was sent, which shows that the tool passes it on whole,
        // with port and path.
        EXPECT_NE(readFile(m_dir / (name + ".log")).find("hello " + url + "\n"), std::string::npos);
    }
}
