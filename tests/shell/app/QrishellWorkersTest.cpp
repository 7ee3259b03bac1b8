// Workers under the shell: the application controller hosts the workers of
// its root content, as qvxrun does. A bundle whose root movie is the
// workertest block's EventHostRoot (its library holding the EventGuestRoot
// movie) runs in this process; the host's trace lines show the worker's
// and its channel's events arriving from the worker's thread.

#include "tests/player/session/WorkerMovies.h"
#include "tests/support/ChildProcess.h"

#include "player/session/PlayerSession.h"
#include "scriptblocks/workertest/WorkertestBlockIds.h"
#include "shell/app/CTAppController.h"
#include "tests/shell/app/ControllerRuns.h"
#include "tests/shell/app/MovieBundle.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Isolate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace shell {
namespace {

namespace fs = std::filesystem;

// The bundle around the host movie, its library holding the guest.
void writeBundle(const fs::path& bundle)
{
    const std::vector<uint8_t> guest = coreplayer::test::workerMovie("EventGuestRoot", nullptr, 3);
    test::writeMovieBundle(bundle, "workers", coreplayer::test::workerMovie("EventHostRoot", &guest, 3));
}

// Once the host asked its worker to end, the end of that frame waits
// (bounded) for the worker's thread to have ended it, so that the next
// frame brings the host the worker's last state event whatever the
// threads' pace. The worker is kept from before the first frame's events
// (a terminated worker leaves the aggregate's registry at once).
class WorkerEnd final : public ShellRunObserver {
public:
    void frameBegins(int) override
    {
        if (m_guest)
            return;
        qorex::Isolate* primordial = qorex::Isolate::current();
        ASSERT_NE(primordial, nullptr) << "the root content's thread is the primordial worker";
        m_guest = primordial->aggregate().findIsolate(2);
        ASSERT_TRUE(m_guest) << "the host's worker, started by its constructor";
    }
    void frameEnded(int, coreplayer::PlayerSession&) override
    {
        if (!m_guest || m_guest->state() != qorex::IsolateState::Finishing)
            return;
        EXPECT_TRUE(qx::test::waitFor([&] { return m_guest->state() == qorex::IsolateState::Terminated; }, std::chrono::seconds(60),
                                      "the terminated worker's end"));
    }

private:
    KKgc::FixedHeapRef<qorex::Isolate> m_guest;
};

TEST(QrishellWorkers, ARootMoviesWorkerAndChannelEventsReachItsListeners)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::workertest::descriptor);
    // The test's own folder, removed after it.
    const fs::path bundle = fs::path(testing::TempDir()) / "workers.bundle";
    const fs::path sandbox = fs::path(testing::TempDir()) / "sandbox";
    writeBundle(bundle);
    fs::create_directories(sandbox);
    WorkerEnd end;
    ShellOptions options;
    options.bundle = bundle.string();
    options.sandbox = sandbox.string();
    options.frames = 12;
    options.framesGiven = true;
    options.arguments = {"qrishell"};
    options.observer = &end;
    const test::ControllerRun run = test::runController(options);
    EXPECT_EQ(run.status, 0);
    std::istringstream in(run.trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("worker ", 0) != 0 && line.rfind("construct: ", 0) != 0)
            lines.push_back(line);
    }
    const std::vector<std::string> expected { "ready sent", "channelMessage 1", "channelMessage 2", "channelMessage 3",
        "workerState running", "channelState closed", "terminate=true", "workerState terminated" };
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace shell
