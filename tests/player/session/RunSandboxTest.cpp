/*
 * Checks how long the directory behind a RunSandbox lives: one made from an empty path goes with
 * its owner or at process exit, while one at a given path survives both. The exit half needs a
 * process that really ends, so inChild() forks one, lets it leak its owner and gets the root path
 * back through a pipe. The parent looks at the file system only after that child has ended.
 */
#include "player/session/RunSandbox.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs 'body' in a child process that exits normally without unwinding,
// and returns the line the child wrote and its exit status.
template <typename Body>
std::pair<std::string, int> inChild(Body body)
{
    int pipeEnds[2];
    // Without a pipe no child is started; status -1 then fails the caller's comparison with 0.
    if (pipe(pipeEnds) != 0)
        return {"", -1};
    auto child = qx::test::ChildProcess::fork("the sandbox's child", [&] {
        close(pipeEnds[0]);
        const std::string line = body();
        const ssize_t written = write(pipeEnds[1], line.data(), line.size());
        close(pipeEnds[1]);
        // std::exit runs the exit handlers but does not unwind this stack, so a leaked owner's
        // directory can only go through cleanup at exit. Status 3 marks a short or failed write.
        std::exit(written == ssize_t(line.size()) ? 0 : 3);
        return 0;
    });
    // While the parent held its own copy of the write end, read() would never report the end of
    // the data and the loop would sit out its poll timeout.
    close(pipeEnds[1]);
    std::string line;
    char buffer[512];
    // The child's end closes when it exits; the wait below bounds the rest.
    pollfd readable { pipeEnds[0], POLLIN, 0 };
    // Ends at end of data, on an error or after 60 seconds without input; a line over 512 bytes
    // arrives in several pieces.
    for (ssize_t n; poll(&readable, 1, 60000) == 1 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, size_t(n));
    close(pipeEnds[0]);
    if (!child->waitForExit(std::chrono::seconds(60))) {
        ADD_FAILURE() << child->failure();
        return {line, -1};
    }
    const int status = child->status();
    // A child ended by a signal has no exit code and is reported as -1.
    return {line, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

} // namespace

TEST(RunSandbox, ATemporarySandboxGoesWithItsOwnerOrAtTheLatestAtExit)
{
    // Declared outside the block so that the path is still known once the owner is destroyed.
    std::string root;
    {
        coreplayer::RunSandbox sandbox("");
        ASSERT_TRUE(sandbox.ready()) << sandbox.reason();
        root = sandbox.root();
        EXPECT_TRUE(fs::is_directory(root + "/Library"));
    }
    EXPECT_FALSE(fs::exists(root));

    // An owner kept to the end of the process (never destroyed).
    const auto [leaked, status] = inChild([] { return (new coreplayer::RunSandbox(""))->root(); });
    EXPECT_EQ(status, 0);
    // An empty path would also pass the check that nothing exists there, so it has to stop the
    // test here.
    ASSERT_FALSE(leaked.empty());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(leaked.rfind((fs::temp_directory_path() / "player-").string(), 0), 0u) << leaked;
    EXPECT_FALSE(fs::exists(leaked)) << leaked;
}

TEST(RunSandbox, AGivenSandboxStaysAfterItsOwnerAndAfterExit)
{
    // The process id keeps test processes running at the same time out of each other's directory;
    // the removal below clears what an earlier run may have left.
    const fs::path given = fs::temp_directory_path() / ("given-sandbox-" + std::to_string(getpid()));
    fs::remove_all(given);
    {
        coreplayer::RunSandbox sandbox(given.string());
        ASSERT_TRUE(sandbox.ready()) << sandbox.reason();
    }
    EXPECT_TRUE(fs::is_directory(given / "Library"));
    // The directory is already there from the first owner, so this also covers opening an existing
    // one.
    const auto [root, status] = inChild([&] { return (new coreplayer::RunSandbox(given.string()))->root(); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(root, given.string());
    EXPECT_TRUE(fs::is_directory(given / "Library"));
    fs::remove_all(given);
}
