// The net-status example movie as a user runs it: qvxrun with the server's
// URL as the root movie's parameter, against the test peers' RTMP server,
// which answers the connect, the movie's call (transaction 2) and then
// calls "close" on the client. The movie traces each netStatus info and
// the call's result.

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"
#include "tests/tools/qvxrun/RunQvxrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

const char* kCommands = R"([["_result", 1, {"t": "object", "m": {"fmsVer": "test", "capabilities": 31}},
    {"t": "object", "m": {"level": "status", "code": "NetConnection.Connect.Success", "objectEncoding": 3}}],
    ["_result", 2, null, "hello back"], ["close", 0, null]])";

// The movie's "vm:" lines of one run against a fresh server ('name' names
// its files in the test's folder), and what the server received.
struct NetStatusRun {
    std::vector<std::string> traced;
    std::string serverLog;
};

NetStatusRun runNetStatus(const std::string& name)
{
    NetStatusRun out;
    const std::string portFile = qx::test::temporaryPath(name + ".port");
    const std::string log = qx::test::temporaryPath(name + ".log");
    qx::test::ChildProcess server(qx::test::ChildOptions {.argv = {"/usr/bin/python3",
        std::string(QX_SOURCE_DIR) + "/tests/net/realtime/peers/rtmp_server.py", "--port-file", portFile, "--log", log, "--describe",
        "--commands", kCommands}});
    const bool ready = server.started()
        && server.waitUntil([&] { return access(portFile.c_str(), F_OK) == 0; }, qx::test::Milliseconds(10000), "the server's port file");
    EXPECT_TRUE(ready);
    if (!ready)
        return out;
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(std::stoi(qx::test::readFile(portFile))) + "/app";
    std::string output;
    EXPECT_EQ(runQvxrun(std::string(QX_NET_STATUS) + " --param server=" + url + " --frames 120", output, false), 0) << output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("vm: ", 0) == 0)
            out.traced.push_back(line.substr(4));
    EXPECT_TRUE(server.waitForExit(qx::test::Milliseconds(25000))) << server.failure();
    out.serverLog = qx::test::readFile(log);
    return out;
}

TEST(NetStatusRun, PrintsTheCodesOfAConnectionTheServerCloses)
{
    const NetStatusRun first = runNetStatus("first");
    const NetStatusRun second = runNetStatus("second");
    ASSERT_EQ(first.traced.size(), 4u) << ::testing::PrintToString(first.traced);
    EXPECT_EQ(first.traced[0].rfind("NetStatus: connect rtmp://127.0.0.1:", 0), 0u) << first.traced[0];
    EXPECT_EQ(std::vector<std::string>(first.traced.begin() + 1, first.traced.end()),
        (std::vector<std::string> {"NetStatus: NetConnection.Connect.Success status", "NetStatus: onResult hello back",
            "NetStatus: NetConnection.Connect.Closed status"}));
    // The same lines but for the server's port.
    ASSERT_EQ(second.traced.size(), first.traced.size());
    EXPECT_EQ(std::vector<std::string>(second.traced.begin() + 1, second.traced.end()),
        std::vector<std::string>(first.traced.begin() + 1, first.traced.end()));
    // The connect named the application and the movie's encoding.
    EXPECT_NE(first.serverLog.find("command \"connect\" 1 {app=\"app\""), std::string::npos) << first.serverLog;
    EXPECT_NE(first.serverLog.find("objectEncoding=3}"), std::string::npos) << first.serverLog;
}

// net-unload.qvx: the root movie and a child movie it loads each connect
// to the server, which serves both at once; the root unloads the child once
// the child's connection is connected. The child's connection closes then
// while the root's stays open: the server sees "child" close and calls
// "peerClosed" on the root's connection, whose client traces it and closes
// it. Without the close at unload both would last until qvxrun ends (240
// frames, each a frame interval of real time while a connection is open),
// and the root would never hear of the child.
TEST(NetStatusRun, UnloadingAChildMovieClosesOnlyTheConnectionsItMade)
{
    const std::string portFile = qx::test::temporaryPath("unload.port");
    const std::string log = qx::test::temporaryPath("unload.log");
    const char* connectReply = R"([["_result", 1, {"t": "object", "m": {"fmsVer": "test", "capabilities": 31}},
        {"t": "object", "m": {"level": "status", "code": "NetConnection.Connect.Success", "objectEncoding": 3}}]])";
    qx::test::ChildProcess server(qx::test::ChildOptions {.argv = {"/usr/bin/python3",
        std::string(QX_SOURCE_DIR) + "/tests/net/realtime/peers/rtmp_server.py", "--port-file", portFile, "--log", log, "--together",
        "--accepts", "2", "--commands", connectReply}});
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.waitUntil([&] { return access(portFile.c_str(), F_OK) == 0; }, qx::test::Milliseconds(10000), "the server's port file"));
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(std::stoi(qx::test::readFile(portFile)));
    std::string output;
    EXPECT_EQ(runQvxrun(std::string(QX_NET_UNLOAD) + " --param server=" + url + " --frames 240", output, false), 0) << output;
    std::vector<std::string> traced;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("vm: NetUnload: ", 0) == 0)
            traced.push_back(line.substr(15));
    const auto at = [&](const std::string& line) {
        auto found = std::find(traced.begin(), traced.end(), line);
        return found == traced.end() ? -1 : int(found - traced.begin());
    };
    const int rootUp = at("root NetConnection.Connect.Success status");
    const int childUp = at("child NetConnection.Connect.Success status");
    const int unloaded = at("unloaded");
    const int childDown = at("child NetConnection.Connect.Closed status");
    const int told = at("peerClosed child");
    const int rootDown = at("root NetConnection.Connect.Closed status");
    const std::string all = ::testing::PrintToString(traced);
    ASSERT_GE(rootUp, 0) << all;
    ASSERT_GE(childUp, 0) << all;
    EXPECT_GT(unloaded, childUp) << all;
    // The listeners the child's code added went with the child.
    EXPECT_EQ(childDown, -1) << all;
    EXPECT_GT(told, unloaded) << all;
    EXPECT_GT(told, rootUp) << all;
    EXPECT_GT(rootDown, told) << all;
    EXPECT_EQ(std::count(traced.begin(), traced.end(), "root NetConnection.Connect.Closed status"), 1) << all;
    EXPECT_TRUE(server.waitForExit(qx::test::Milliseconds(35000))) << server.failure();
    const std::string served = qx::test::readFile(log);
    const size_t childClosed = served.find("closed child");
    ASSERT_NE(childClosed, std::string::npos) << served;
    EXPECT_NE(served.find("closed root", childClosed), std::string::npos) << served;
}

// The same movie with an rtmfp URL: the connection runs over the
// peer-to-peer adapter to the test peers' RTMFP server, which answers the
// connect in the connection's encoding and joins a call's arguments; with
// --reject it refuses the connect. The server ends once the player, ending,
// has closed its session.
TEST(NetStatusRun, ConnectsOverRtmfpOrIsRejected)
{
    for (const bool reject : {false, true}) {
        SCOPED_TRACE(reject ? "refusing server" : "accepting server");
        const std::string name = reject ? "rtmfp-reject" : "rtmfp";
        const std::string portFile = qx::test::temporaryPath(name + ".port");
        const std::string log = qx::test::temporaryPath(name + ".log");
        std::vector<std::string> argv = {"/usr/bin/python3", std::string(QX_SOURCE_DIR) + "/tests/net/realtime/peers/rtmfp_server.py",
            "--port-file", portFile, "--log", log, "--bound", "30"};
        if (reject)
            argv.push_back("--reject");
        qx::test::ChildProcess server(qx::test::ChildOptions {.argv = argv});
        ASSERT_TRUE(server.started());
        ASSERT_TRUE(server.waitUntil([&] { return access(portFile.c_str(), F_OK) == 0; }, qx::test::Milliseconds(10000), "the server's port file"));
        const std::string url = "rtmfp://127.0.0.1:" + std::to_string(std::stoi(qx::test::readFile(portFile))) + "/app";
        std::string output;
        EXPECT_EQ(runQvxrun(std::string(QX_NET_STATUS) + " --param server=" + url + " --frames 60", output, false), 0) << output;
        std::vector<std::string> traced;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("vm: NetStatus: ", 0) == 0)
                traced.push_back(line.substr(15));
        const std::vector<std::string> expected = reject
            ? std::vector<std::string> {"connect " + url, "NetConnection.Connect.Rejected error"}
            : std::vector<std::string> {"connect " + url, "NetConnection.Connect.Success status", "onResult \"hello\""};
        EXPECT_EQ(traced, expected) << output;
        EXPECT_TRUE(server.waitForExit(qx::test::Milliseconds(35000))) << server.failure();
        const std::string served = qx::test::readFile(log);
        EXPECT_NE(served.find("command connect 1"), std::string::npos) << served;
        // The accepted connection announced its addresses; the player's
        // exit closed its session.
        EXPECT_EQ(served.find("setPeerInfo") != std::string::npos, !reject) << served;
        EXPECT_NE(served.find("\nclose "), std::string::npos) << served;
    }
}

// A parameter without a name, or without "=", is refused before anything runs.
TEST(NetStatusRun, AParameterNeedsANameAndAValue)
{
    for (const char* bad : {"server", "=rtmp://127.0.0.1/app"}) {
        std::string output;
        EXPECT_NE(runQvxrun(std::string(QX_NET_STATUS) + " --param " + bad, output, true), 0) << bad;
        EXPECT_NE(output.find("--param"), std::string::npos) << output;
    }
}

} // namespace
} // namespace coreplayer::test
