// The legacy XMLSocket in call scripts on the headless player, against a
// Python peer on a loopback port (xml_socket_peer.py): the connect heard
// by "onConnect", a message sent with its zero byte and answered, answers
// parsed as XML for "onXML" (or the text for "onData" when a script sets
// its own), the peer's close heard by "onClose"; a refused connect heard
// only at the time-out; a message past 16 MiB without its end closing the
// connection.

#include "tests/support/LoopbackServer.h"
#include "tools/legacyprobe/PlayerProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace legacyprobe {
namespace {

class PlayerSocketProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        peer = std::make_unique<qx::test::LoopbackServer>([](uint16_t port) {
            return qx::test::ChildOptions { .argv = { "python3", XML_SOCKET_PEER, std::to_string(port) } };
        });
        ASSERT_NE(peer->port(), 0) << peer->failure();
    }
    ProbeResult run(const std::string& script, int32_t version = 8)
    {
        ProbeOptions options;
        options.contentVersion = version;
        return runPlayerProbeScript(script, options);
    }
    std::string connectLine() const { return "ok = call s.connect \"127.0.0.1\" " + std::to_string(peer->port()) + "\n"; }

    std::unique_ptr<qx::test::LoopbackServer> peer;
};

TEST_F(PlayerSocketProbe, AConnectionSendsReceivesAndCloses)
{
    const ProbeResult r = run("s = new XMLSocket\n"
                              "on s.onConnect\n"
                              "on s.onXML\n"
                              "on s.onClose\n"
                              + connectLine() +
                              "print ok\n"
                              "wait s.onConnect\n"
                              "x = call s.send \"<a n='1'/>\" 2\n"
                              "wait s.onXML\n"
                              // A script's own onData takes the text as it came.
                              "on s.onData\n"
                              "x = call s.send \"plain\"\n"
                              "wait s.onData\n"
                              "x = call s.send \"bye\"\n"
                              "wait s.onClose\n");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "18 true\n"
                        "heard s.onConnect 18 true\n"
                        "heard s.onXML 6 object <got><a n=\"1\" />2</got>\n"
                        "heard s.onData 4 \"<got>plain</got>\"\n"
                        "heard s.onClose\n");
}

TEST_F(PlayerSocketProbe, ARefusedConnectIsHeardAtTheTimeOut)
{
    // The peer's port once it has gone: nothing listens there.
    const std::string port = std::to_string(peer->port());
    peer->stop();
    const ProbeResult r = run("s = new XMLSocket\n"
                              "on s.onConnect\n"
                              "set s.timeout 100\n"
                              "ok = call s.connect \"127.0.0.1\" " + port + "\n"
                              "print ok\n"
                              "wait s.onConnect 5000\n"
                              // Out of range and missing arguments start nothing.
                              "far = call s.connect \"127.0.0.1\" 65536\n"
                              "print far\n"
                              "short = call s.connect \"127.0.0.1\"\n"
                              "print short\n");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "18 true\n"
                        "heard s.onConnect 18 false\n"
                        "18 false\n"
                        "18 false\n");
}

TEST_F(PlayerSocketProbe, AMessageWithoutEndClosesTheConnectionAt16MiB)
{
    const ProbeResult r = run("s = new XMLSocket\n"
                              "on s.onConnect\n"
                              "on s.onData\n"
                              "on s.onClose\n"
                              + connectLine() +
                              "wait s.onConnect\n"
                              "x = call s.send \"flood\"\n"
                              "wait s.onClose 20000\n");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "heard s.onConnect 18 true\nheard s.onClose\n");
}

} // namespace
} // namespace legacyprobe
