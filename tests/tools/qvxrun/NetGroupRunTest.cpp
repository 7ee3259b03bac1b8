// The net-group example movie as a user runs it: two qvxrun processes
// against the test peers' RTMFP server, the second naming the first's peer
// ID as its bootstrap peer and each posting its own text. Each side
// prints the connection's and the group's codes: it meets the other as a
// neighbour and hears the other's post.

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

std::vector<std::string> tracedLines(const std::string& output)
{
    std::vector<std::string> out;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("vm: NetGroup: ", 0) == 0)
            out.push_back(line.substr(14));
    return out;
}

// A qvxrun of the movie whose console lines arrive as they are written.
std::unique_ptr<qx::test::ChildProcess> startMember(const std::string& url, const std::string& post, const std::string& peer, int frames)
{
    std::vector<std::string> argv = {"/usr/bin/stdbuf", "-oL", std::getenv("QVXRUN"), QX_NET_GROUP, "--param", "server=" + url, "--param",
        "post=" + post, "--frames", std::to_string(frames)};
    if (!peer.empty()) {
        argv.push_back("--param");
        argv.push_back("peer=" + peer);
    }
    return std::make_unique<qx::test::ChildProcess>(qx::test::ChildOptions {.argv = argv, .output = qx::test::ChildOutput::CaptureStandardOutput});
}

TEST(NetGroupRun, TwoProcessesMeetInTheGroupAndHearEachOthersPosts)
{
    ASSERT_NE(std::getenv("QVXRUN"), nullptr) << "run through ctest";
    const std::string portFile = qx::test::temporaryPath("group.port");
    const std::string log = qx::test::temporaryPath("group.log");
    qx::test::ChildProcess server(qx::test::ChildOptions {.argv = {"/usr/bin/python3",
        std::string(QX_SOURCE_DIR) + "/tests/net/realtime/peers/rtmfp_server.py", "--port-file", portFile, "--log", log, "--bound", "60"}});
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.waitUntil([&] { return access(portFile.c_str(), F_OK) == 0; }, qx::test::Milliseconds(10000), "the server's port file"));
    const std::string url = "rtmfp://127.0.0.1:" + std::to_string(std::stoi(qx::test::readFile(portFile))) + "/live";

    // The first runs 20 s of frames, long enough for the second to join.
    auto first = startMember(url, "from-first", "", 480);
    ASSERT_TRUE(first->started());
    std::string firstID;
    ASSERT_TRUE(first->waitUntil([&] {
        for (const std::string& line : tracedLines(first->output()))
            if (line.rfind("nearID ", 0) == 0)
                firstID = line.substr(7);
        return !firstID.empty();
    }, qx::test::Milliseconds(15000), "the first member's peer ID")) << first->output();
    auto second = startMember(url, "from-second", firstID, 240);
    ASSERT_TRUE(second->started());
    ASSERT_TRUE(second->waitForExit(qx::test::Milliseconds(40000))) << second->failure();
    ASSERT_TRUE(first->waitForExit(qx::test::Milliseconds(40000))) << first->failure();
    EXPECT_EQ(first->status(), 0);
    EXPECT_EQ(second->status(), 0);

    const std::vector<std::string> a = tracedLines(first->output());
    const std::vector<std::string> b = tracedLines(second->output());
    ASSERT_GE(b.size(), 5u) << ::testing::PrintToString(b);
    ASSERT_GE(a.size(), 5u) << ::testing::PrintToString(a);
    const std::string secondID = b[1].substr(7);
    EXPECT_EQ(b[0], "NetConnection.Connect.Success");
    EXPECT_EQ(b[1].rfind("nearID ", 0), 0u);
    EXPECT_NE(secondID, firstID);
    EXPECT_EQ(std::vector<std::string>(b.begin() + 2, b.begin() + 5),
        (std::vector<std::string> {"NetGroup.Connect.Success", "NetGroup.Neighbor.Connect " + firstID, "NetGroup.Posting.Notify from-first"}));
    EXPECT_EQ(a[0], "NetConnection.Connect.Success");
    EXPECT_EQ(std::vector<std::string>(a.begin() + 2, a.begin() + 5),
        (std::vector<std::string> {"NetGroup.Connect.Success", "NetGroup.Neighbor.Connect " + secondID, "NetGroup.Posting.Notify from-second"}));
    // The second ended first: the first saw its neighbour go.
    EXPECT_EQ(a.back(), "NetGroup.Neighbor.Disconnect") << ::testing::PrintToString(a);
    EXPECT_TRUE(server.waitForExit(qx::test::Milliseconds(65000))) << server.failure();
    EXPECT_NE(qx::test::readFile(log).find("introduce " + firstID), std::string::npos);
}

} // namespace
} // namespace coreplayer::test
