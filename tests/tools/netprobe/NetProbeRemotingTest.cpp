// netprobe remoting against the remoting gateway of the connection tests
// (remoting_gateway.py, http.server on loopback, envelopes read and written
// from the published AMF0 format): the call the gateway received, and the
// response's headers, bodies and failures as printed.

#include "tests/support/LoopbackServer.h"
#include "tests/tools/support/ToolCommandTest.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A last line without a newline still counts, and an empty text gives no lines, so a missing
// output shows up as an empty list.
Lines linesOf(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class NetProbeRemoting : public qorex::test::ToolCommandTest {
protected:
    NetProbeRemoting() : ToolCommandTest("NETPROBE") {}

    void SetUp() override
    {
        ToolCommandTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string control = m_dir.string();
        // The lambda turns a port into the command line of the gateway. It holds its own copy of
        // the directory, so it does not depend on this function's local. The gateway gets that
        // directory as its last argument, and the tests read requests.txt from there.
        server = std::make_unique<qx::test::LoopbackServer>([control](uint16_t port) {
            return qx::test::ChildOptions {.argv = {"python3", REMOTING_GATEWAY, std::to_string(port), control}};
        });
        ASSERT_NE(server->port(), 0);
    }
    void TearDown() override
    {
        server.reset();
        ToolCommandTest::TearDown();
    }
    // The exit status; the lines after the load's own notifications in 'out'.
    int call(const std::string& path, const std::string& arguments, Lines& out)
    {
        std::string err;
        const std::string url = "http://127.0.0.1:" + std::to_string(server->port()) + path;
        const int status = run("remoting '" + url + "' " + arguments + " >'" + (m_dir / "out.txt").string() + "'", err);
        out.clear();
        // The dropped lines carry the URL with its changing port and the sizes of the body. What
        // stays, from "complete" on, is the same in every run and can be compared whole.
        for (const std::string& line : linesOf(qorex::test::readFile(m_dir / "out.txt"))) {
            if (line.rfind("response ", 0) != 0 && line.rfind("open ", 0) != 0 && line.rfind("data ", 0) != 0)
                out.push_back(line);
        }
        return status;
    }

    std::unique_ptr<qx::test::LoopbackServer> server;
};

TEST_F(NetProbeRemoting, OneCallIsPostedAndItsResponseDecoded)
{
    // The exit status tells whether a response could be read at all: a fault sent by the gateway,
    // a bad version and truncated data still give 0, and only "no response" gives 1.
    struct Case {
        const char* path;
        const char* arguments;
        int status;
        Lines out;
    };
    const Case cases[] = {
        {"/gateway", "echo 1 two true null", 0, {"complete", "body /1/onResult [1,\"two\",true,null]"}},
        {"/gateway", "fail", 0, {"complete", "body /1/onStatus {level=\"error\",code=\"Gateway.Failed\"}"}},
        {"/header", "echo -2.5", 0, {"complete", "header serverSays \"hello\"", "body /1/onResult [-2.5]"}},
        {"/version3", "echo", 0, {"complete", "status NetConnection.Call.BadVersion"}},
        {"/truncated", "echo", 0, {"complete", "status Client.Data.UnderFlow"}},
        {"/must", "echo", 0, {"complete", "header nobodyKnows 1", "body /1/onResult []"}},
        {"/short", "echo", 1, {"complete", "no response"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.arguments);
        Lines out;
        EXPECT_EQ(call(c.path, c.arguments, out), c.status);
        EXPECT_EQ(out, c.out);
    }
    // What the gateway received of the first call.
    const Lines served = linesOf(qorex::test::readFile(m_dir / "requests.txt"));
    // The gateway's file covers all the calls above, so only its first four lines belong to the
    // first row. The 23 is the length of the arguments in AMF0: 5 for the array's marker and
    // count, 9 for the number, 6 for "two", 2 for true and 1 for null.
    ASSERT_GE(served.size(), 4u);
    EXPECT_EQ(Lines(served.begin(), served.begin() + 4),
        (Lines {"> POST /gateway application/x-amf", "version 0", "body echo /1 23 [1,\"two\",true,null]", "end"}));
}

// The first command lacks the method, the second has one but adds an option that remoting does not
// take. Both end with 2.
TEST_F(NetProbeRemoting, UsageErrors)
{
    std::string err;
    EXPECT_EQ(run("remoting http://127.0.0.1:1/", err), 2);
    EXPECT_NE(err.find("remoting takes a URL, a method"), std::string::npos) << err;
    EXPECT_EQ(run("remoting http://127.0.0.1:1/ m --headers", err), 2);
    EXPECT_NE(err.find("--headers is no option of remoting"), std::string::npos) << err;
}

} // namespace
