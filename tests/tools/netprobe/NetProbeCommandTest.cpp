// Runs netprobe (path in $NETPROBE) against texts and a loopback listener.

#include "tests/net/sockets/LoopbackPeers.h"
#include "tests/tools/support/ToolCommandTest.h"

using qorex::test::readFile;

namespace {

class NetProbeCommand : public qorex::test::ToolCommandTest {
protected:
    NetProbeCommand() : ToolCommandTest("NETPROBE") {}

    // The exit status; standard output in 'out'.
    int probe(const std::string& args, std::string& out, std::string& err)
    {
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
    EXPECT_TRUE(listener.hasPendingConnection());
    // A port nobody listens on.
    EXPECT_EQ(probe("connect 127.0.0.1 " + std::to_string(qnet::testing::freePort("127.0.0.1")), out, err), 1);
}

} // namespace
