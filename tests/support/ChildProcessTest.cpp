// The child-process helper every fixture starts its servers and tools with:
// a child that ignores its stop signal is killed once the bound has passed,
// a server that never answers fails its start with a message, a tool that
// hangs is stopped at its bound, and a planted hang fails its own test with
// a message while the run goes on.

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace qx::test {
namespace {

using namespace std::chrono_literals;

// Whether no process of 'group' is left (a killed child's group is empty
// once it has been reaped).
bool groupGone(pid_t group) { return kill(-group, 0) != 0 && errno == ESRCH; }

TEST(ChildProcess, AChildThatIgnoresItsStopSignalIsKilledOnceTheBoundHasPassed)
{
    // The shell ignores SIGTERM and hands that on to sleep through exec.
    ChildProcess child({ .argv = { "sh", "-c", "trap '' TERM; echo ready; exec sleep 600" },
        .output = ChildOutput::Capture });
    ASSERT_TRUE(child.started()) << child.failure();
    ASSERT_TRUE(child.waitUntil([&] { return child.output().find("ready") != std::string::npos; }, 10s,
        "the shell to set its trap"))
        << child.failure();
    const pid_t group = child.pid();
    const int status = child.stop(300ms);
    ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGKILL) << "SIGTERM was ignored, so SIGKILL ended it";
    EXPECT_FALSE(child.running());
    EXPECT_TRUE(groupGone(group)) << "the child is reaped";
}

TEST(ChildProcess, AChildThatHandlesItsStopSignalEndsWithIt)
{
    ChildProcess child({ .argv = { "sleep", "600" } });
    ASSERT_TRUE(child.started()) << child.failure();
    const int status = child.stop();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(ChildProcess, StoppingAShellEndsWhatItStartedInItsGroup)
{
    // sleep is the shell's child, not the test's: the group's kill reaches it.
    ChildProcess child({ .argv = { "sh", "-c", "sleep 600 & echo $!; wait" }, .output = ChildOutput::Capture });
    ASSERT_TRUE(child.waitUntil([&] { return child.output().find('\n') != std::string::npos; }, 10s,
        "the shell to name its sleep"))
        << child.failure();
    const pid_t sleeper = std::atoi(child.output().c_str());
    ASSERT_GT(sleeper, 0);
    child.stop();
    // The sleep, a grandchild, is reaped by whoever adopted it: a bounded wait.
    EXPECT_TRUE(waitFor([&] { return kill(sleeper, 0) != 0; }, 10s, "the shell's sleep to be gone"));
}

struct StartCase {
    const char* what;
    std::vector<std::string> argv;
    const char* message;
};

TEST(ChildProcess, AServerThatDoesNotAnswerFailsItsStartWithAMessage)
{
    const StartCase cases[] = {
        { "a program that is not there", { "qx-no-such-server" }, "could not start qx-no-such-server: no such program" },
        { "a folder that is no program", { "/" }, "could not start /: Permission denied" },
        { "a server that ends at once", { "true" }, "true ended (wait status 0) before true to answer on 127.0.0.1:" },
        { "a server that never listens", { "sleep", "600" },
            "gave up after 0.5 s waiting for sleep to answer on 127.0.0.1:" },
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<LoopbackServer> server;
        EXPECT_NONFATAL_FAILURE(
            server = std::make_unique<LoopbackServer>([&](uint16_t) { return ChildOptions { .argv = c.argv }; },
                LoopbackServerOptions { .bound = 500ms }),
            c.message);
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->port(), 0) << c.what;
        EXPECT_EQ(server->process(), nullptr) << c.what << ": nothing is left running";
    }
}

TEST(ChildProcess, AServerThatAnswersStartsOnAFreePort)
{
    LoopbackServer server([](uint16_t port) {
        return ChildOptions { .argv = { "python3", "-c",
            "import socket, sys, time\n"
            "s = socket.socket(); s.bind(('127.0.0.1', int(sys.argv[1]))); s.listen(4)\n"
            "time.sleep(600)\n",
            std::to_string(port) } };
    });
    ASSERT_NE(server.port(), 0) << server.failure();
    EXPECT_TRUE(connects("127.0.0.1", server.port()));
    const pid_t pid = server.process()->pid();
    server.stop();
    EXPECT_TRUE(groupGone(pid));
}

TEST(ChildProcess, AToolThatHangsIsStoppedAtItsBoundAndFailsTheTest)
{
    ToolRun run;
    EXPECT_NONFATAL_FAILURE(run = runShell("echo started; exec sleep 600", 300ms),
        "gave up after 0.3 s waiting for echo started; exec sleep 600 to end");
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.output, "started\n") << "what it printed before it was stopped is kept";
}

TEST(ChildProcess, AToolsOutputAndExitCodeComeBack)
{
    const ToolRun run = runTool({ "sh", "-c", "echo out; echo err >&2; exit 3" });
    EXPECT_EQ(run.exitCode(), 3);
    EXPECT_FALSE(run.succeeded());
    EXPECT_EQ(run.output, "out\nerr\n");
    EXPECT_EQ(WEXITSTATUS(shell("exit 4")), 4);
    EXPECT_TRUE(runTool({ "true" }).succeeded());
}

TEST(ChildProcess, AForkedCopyOfTheTestRunsItsBody)
{
    auto child = ChildProcess::fork("a forked copy", [] { return 7; });
    ASSERT_TRUE(child->started()) << child->failure();
    ASSERT_TRUE(child->waitForExit(10s)) << child->failure();
    EXPECT_TRUE(WIFEXITED(child->status()));
    EXPECT_EQ(WEXITSTATUS(child->status()), 7);
}

TEST(ChildProcess, AWaitThatTimesOutNamesWhatItWaitedFor)
{
    EXPECT_NONFATAL_FAILURE(waitFor([] { return false; }, 100ms, "the planted condition"),
        "gave up after 0.1 s waiting for the planted condition");
}

// The planted hang: a server that takes connections and never answers one.
// Run only from PlantedHang below, in a test program of its own.
TEST(PlantedHang, DISABLED_AServerThatNeverAnswers)
{
    LoopbackServer server([](uint16_t port) {
        return ChildOptions { .argv = { "python3", "-c",
            "import socket, sys, time\n"
            "s = socket.socket(); s.bind(('127.0.0.1', int(sys.argv[1]))); s.listen(4)\n"
            "c = [s.accept() for _ in range(4)]\n"
            "time.sleep(3600)\n",
            std::to_string(port) } };
    });
    ASSERT_NE(server.port(), 0) << server.failure();
    // The test's own wait for a reply, as a fixture's client would wait.
    const ToolRun run = runTool({ "python3", "-c",
                                    "import socket, sys\n"
                                    "c = socket.create_connection(('127.0.0.1', int(sys.argv[1])))\n"
                                    "c.sendall(b'GET / HTTP/1.0\\r\\n\\r\\n')\n"
                                    "print(c.recv(100))\n",
                                    std::to_string(server.port()) },
        2s);
    EXPECT_TRUE(run.succeeded()) << "the planted server answered nothing";
}

TEST(PlantedHang, FailsItsTestWithAMessageAndTheRunGoesOn)
{
    // This very program, running only the planted test: it must end by
    // itself, failed, with the message of the wait that gave up. Its run
    // folder is inside this test's own folder, which goes with this test.
    const std::filesystem::path run = std::filesystem::path(testing::TempDir()) / "run";
    ChildProcess planted({ .argv = { "/proc/self/exe", "--gtest_also_run_disabled_tests",
                               "--gtest_filter=PlantedHang.DISABLED_AServerThatNeverAnswers" },
        .environment = { "QX_TEST_RUN=" + run.string() },
        .output = ChildOutput::Capture });
    ASSERT_TRUE(planted.started()) << planted.failure();
    ASSERT_TRUE(planted.waitForExit(60s)) << planted.failure() << "\n" << planted.output();
    const std::string& output = planted.output();
    EXPECT_TRUE(WIFEXITED(planted.status()) && WEXITSTATUS(planted.status()) == 1) << output;
    EXPECT_NE(output.find("gave up after 2.0 s waiting for python3 -c"), std::string::npos) << output;
    EXPECT_NE(output.find("[  FAILED  ] PlantedHang.DISABLED_AServerThatNeverAnswers"), std::string::npos) << output;
    const std::filesystem::path kept = run / "PlantedHang.DISABLED_AServerThatNeverAnswers";
    EXPECT_NE(output.find("(the test's temporary folder " + kept.string() + " is kept)"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::is_directory(kept));
}

} // namespace
} // namespace qx::test
