// Workers a played movie starts: the root movie's thread is the primordial
// worker, and a worker made from a movie's bytes plays that movie in a
// player and session of its own, on its own thread, ticked by its run loop.
// Messages and shared properties pass both ways; terminating a worker from
// script, and ending the run, stop the workers' loops.

#include "tests/support/ChildProcess.h"
#include "tests/player/session/SessionRun.h"
#include "tests/player/session/WorkerMovies.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "player/session/SessionWorkers.h"
#include "scriptblocks/workertest/WorkertestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/exec/workers/MessageItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

// Three frames at 4 a second: the root movie's second frame comes at
// 250 ms, with the worker loop's second tick. The guest movie is the
// host's binary data 5, bound to GuestMovieBytes.
std::vector<uint8_t> hostMovie(const char* hostRoot = "WorkerHostRoot", const char* guestRoot = "WorkerGuestRoot")
{
    const std::vector<uint8_t> guest = workerMovie(guestRoot, nullptr, 3);
    return workerMovie(hostRoot, &guest, 3);
}

const std::vector<std::string> kHostLines { "supported=true", "primordial=true", "state=new", "reply=hello ping",
    "seen=ping on running", "state=running", "listed=3" };
// A constructed class is reported once its constructor returned.
// The guest's player holds the worker's platform objects, and its display
// list a window options record with every field cleared.
const std::vector<std::string> kGuestLines { "worker 2: vm: guest primordial=false stage=yes",
    "worker 2: vm: guest companion=worker window=0,0,0,0000", "worker 2: vm: guest got ping",
    "worker 2: construct: WorkerGuestRoot" };

// The lines of one worker, in the order that worker wrote them.
std::vector<std::string> linesOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// A root session with its workers, made before the host movie loads; they
// are finished (every worker ended) before the session goes.
class WorkerRun {
public:
    explicit WorkerRun(std::vector<uint8_t> movie = hostMovie())
        : run(std::move(movie), true, [this](PlayerSession& session) {
            m_workers = std::make_unique<SessionWorkers>(session, SessionOptions().url, [this](std::string_view line) {
                std::lock_guard<std::mutex> hold(m_lock);
                m_workerLines.emplace_back(line);
            });
        })
    {
    }
    ~WorkerRun() { finish(); }

    void finish()
    {
        if (m_workers)
            m_workers->finish(true);
    }
    std::vector<std::string> workerLines()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_workerLines;
    }
    qorex::Aggregate& aggregate() { return m_workers->aggregate(); }

private:
    std::mutex m_lock;
    std::vector<std::string> m_workerLines;
    std::unique_ptr<SessionWorkers> m_workers;

public:
    // The host's constructor has returned once the guest replied.
    SessionRun run;
};

TEST(SessionWorkers, AWorkerPlaysTheMovieOfItsBytesOnItsOwnLoopUntilTerminated)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::workertest::descriptor);
    WorkerRun workers;
    SessionRun& run = workers.run;
    EXPECT_EQ(run.lines, kHostLines);
    KKgc::FixedHeapRef<qorex::Isolate> guest = workers.aggregate().findIsolate(2);
    ASSERT_TRUE(guest);
    EXPECT_EQ(guest->state(), qorex::IsolateState::Running);

    // The guest's movie moves on as its loop ticks it: its first heard
    // "enterFrame" comes on a later frame than its first. The clock moves
    // on until then (the worker's loop reads the same clock).
    std::optional<qorex::MessageItem> frame;
    ASSERT_TRUE(qx::test::waitFor(
        [&] {
            run.advanceClock(250);
            return bool(frame = guest->getSharedProperty("frame"));
        },
        std::chrono::seconds(60), "the guest's first heard enterFrame"));
    ASSERT_EQ(frame->kind(), qorex::MessageItemKind::Integer) << "currentFrame is an int";
    EXPECT_GE(frame->intValue(), 2);

    // The host terminates the guest at its first heard "enterFrame": the
    // guest's loop ends, and so does its thread's body.
    ASSERT_NO_FATAL_FAILURE(run.tick());
    ASSERT_NO_FATAL_FAILURE(run.tick());
    ASSERT_EQ(run.lines.size(), kHostLines.size() + 1);
    EXPECT_EQ(run.lines.back(), "terminate=true");
    while (guest->state() != qorex::IsolateState::Terminated)
        std::this_thread::yield();
    EXPECT_EQ(linesOf(workers.workerLines(), "worker 2: "), kGuestLines);

    // The worker over bytes that are no movie plays nothing; ending the
    // run ends its loop too.
    KKgc::FixedHeapRef<qorex::Isolate> junk = workers.aggregate().findIsolate(3);
    ASSERT_TRUE(junk);
    workers.finish();
    EXPECT_EQ(junk->state(), qorex::IsolateState::Terminated);
    EXPECT_EQ(workers.aggregate().activeCount(), 0);
    EXPECT_EQ(workers.aggregate().threadCount(), 0u);
    EXPECT_EQ(linesOf(workers.workerLines(), "worker 3: "), std::vector<std::string> {});
}

// A Worker and a MessageChannel are event dispatchers whose events come
// from the worker's thread: the host hears its worker run, the three
// messages waiting on its channel at once when it starts listening, the
// channel close once the guest closed it and the host took the last
// message, and then the worker it terminated end.
TEST(SessionWorkers, WorkerAndChannelEventsReachTheListeningMovie)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::workertest::descriptor);
    WorkerRun workers(hostMovie("EventHostRoot", "EventGuestRoot"));
    SessionRun& run = workers.run;
    const std::vector<std::string> constructed { "ready sent", "channelMessage 1", "channelMessage 2", "channelMessage 3" };
    EXPECT_EQ(run.lines, constructed);
    ASSERT_TRUE(qx::test::waitFor(
        [&] {
            run.tick();
            return run.lines.size() >= constructed.size() + 4;
        },
        std::chrono::seconds(60), "the terminated worker's state event"));
    std::vector<std::string> expected = constructed;
    for (const char* line : { "workerState running", "channelState closed", "terminate=true", "workerState terminated" })
        expected.emplace_back(line);
    EXPECT_EQ(run.lines, expected);
}

// A movie played without workers (no primordial worker on its thread) is
// told that workers are not supported.
TEST(SessionWorkers, WithoutWorkersTheMovieIsToldSo)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::workertest::descriptor);
    SessionRun run(hostMovie());
    EXPECT_EQ(run.lines, std::vector<std::string> { "supported=false" });
}

// The headless runner's movie mode hosts the workers: the guest's lines
// come with its id, and the run ends with a worker still running.
TEST(SessionWorkers, TheHeadlessRunnerPlaysWorkerMovies)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::workertest::descriptor);
    const std::string path = (std::filesystem::path(testing::TempDir()) / ("worker-run-" + std::to_string(getpid()) + ".qvx")).string();
    const std::vector<uint8_t> movie = hostMovie();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    MovieRunOptions options;
    options.path = path;
    options.frames = 3;
    const MovieRunOutput output = runMovieCapturing(options);
    std::remove(path.c_str());
    ASSERT_EQ(output.status, 0) << output.text;
    std::vector<std::string> expected;
    for (const std::string& line : kHostLines)
        expected.push_back("vm: " + line);
    expected.push_back("vm: terminate=true");
    EXPECT_EQ(linesOf(output.lines(), "vm: "), expected) << output.text;
    EXPECT_EQ(linesOf(output.lines(), "worker 2: "), kGuestLines) << output.text;
    EXPECT_EQ(linesOf(output.lines(), "worker 3: "), std::vector<std::string> {}) << output.text;
}

} // namespace
} // namespace coreplayer::test
