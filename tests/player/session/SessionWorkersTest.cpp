// Workers a played movie starts: the root movie's thread is the primordial
// worker, and a worker made from a movie's bytes plays that movie in a
// player and session of its own, on its own thread, ticked by its run loop.
// Messages and shared properties pass both ways; terminating a worker from
// script, and ending the run, stop the workers' loops.

#include "tests/player/session/SessionRun.h"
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

qvx::QvxWriter movieWriter()
{
    qvx::QvxWriter w(13, qvx::Rect { 0, 4000, 0, 4000 }, 4 << 8);
    w.fileAttributes(0x08);
    return w;
}

void endMovie(qvx::QvxWriter& w, int frames)
{
    for (int f = 0; f < frames; ++f)
        w.showFrame();
    w.end();
}

qvx::CompiledBlockId workerBlock()
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::workertest::descriptor.identifier, block.size(), block.begin());
    return block;
}

// Three frames at 4 a second: the root movie's second frame comes at
// 250 ms, with the worker loop's second tick.
std::vector<uint8_t> guestMovie()
{
    qvx::QvxWriter w = movieWriter();
    w.doTvxReference(workerBlock());
    w.symbolClass({ { 0, "WorkerGuestRoot" } });
    endMovie(w, 3);
    return w.finish();
}

// The guest movie as binary data 5, bound to GuestMovieBytes.
std::vector<uint8_t> hostMovie()
{
    qvx::QvxWriter w = movieWriter();
    const std::vector<uint8_t> guest = guestMovie();
    w.defineBinaryData(5, guest);
    w.doTvxReference(workerBlock());
    w.symbolClass({ { 5, "GuestMovieBytes" }, { 0, "WorkerHostRoot" } });
    endMovie(w, 3);
    return w.finish();
}

const std::vector<std::string> kHostLines { "supported=true", "primordial=true", "state=new", "reply=hello ping",
    "seen=ping on running", "state=running", "listed=3" };
// A constructed class is reported once its constructor returned.
const std::vector<std::string> kGuestLines { "worker 2: vm: guest primordial=false stage=yes", "worker 2: vm: guest got ping",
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

// A root session like SessionRun's, with its workers.
class WorkerRun {
public:
    WorkerRun() : m_world("")
    {
        std::string error;
        m_player = m_world.start(0, error);
        if (!m_player) {
            ADD_FAILURE() << error;
            return;
        }
        SessionOptions options;
        options.trace = [this](std::string_view line) {
            if (line.rfind("vm: ", 0) == 0)
                hostLines.emplace_back(line.substr(4));
        };
        PlayerEntryGuard::enter(*m_player, [&] {
            m_session = std::make_unique<PlayerSession>(*m_player, options);
            m_workers = std::make_unique<SessionWorkers>(*m_session, options.url, [this](std::string_view line) {
                std::lock_guard<std::mutex> hold(m_lock);
                m_workerLines.emplace_back(line);
            });
        });
        // The host's constructor returns once the guest replied.
        m_session->enter([&] { m_session->loadBytes(hostMovie(), 0, {}); });
        m_session->enter([&] { m_session->start(StageSetup {}); });
    }
    ~WorkerRun()
    {
        if (!m_player)
            return;
        finish();
        PlayerEntryGuard::enter(*m_player, [&] {
            m_workers.reset();
            m_session.reset();
        });
        delete m_player;
        m_world.terminate();
    }

    void tick()
    {
        base::ManualClock& clock = m_world.clock();
        if (m_ticks++ > 0)
            clock.setNanos(std::max(clock.nowNanos(), uint64_t(std::llrint(m_player->nextFrameTime() * 1e6))));
        ASSERT_TRUE(m_player->tick());
    }
    void finish() { m_workers->finish(true); }
    std::vector<std::string> workerLines()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_workerLines;
    }

    base::ManualClock& clock() { return m_world.clock(); }
    qorex::Aggregate& aggregate() { return m_workers->aggregate(); }
    std::vector<std::string> hostLines;

private:
    RunWorld m_world;
    CTPlayer* m_player = nullptr;
    std::unique_ptr<PlayerSession> m_session;
    std::unique_ptr<SessionWorkers> m_workers;
    std::mutex m_lock;
    std::vector<std::string> m_workerLines;
    int m_ticks = 0;
};

TEST(SessionWorkers, AWorkerPlaysTheMovieOfItsBytesOnItsOwnLoopUntilTerminated)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::workertest::descriptor);
    WorkerRun run;
    EXPECT_EQ(run.hostLines, kHostLines);
    KKgc::FixedHeapRef<qorex::Isolate> guest = run.aggregate().findIsolate(2);
    ASSERT_TRUE(guest);
    EXPECT_EQ(guest->state(), qorex::IsolateState::Running);

    // The guest's movie moves on as its loop ticks it: its first heard
    // "enterFrame" comes on a later frame than its first. The clock moves
    // on until then (the worker's loop reads the same clock).
    std::optional<qorex::MessageItem> frame;
    while (!(frame = guest->getSharedProperty("frame"))) {
        run.clock().advanceMillis(250);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(frame->kind(), qorex::MessageItemKind::Integer) << "currentFrame is an int";
    EXPECT_GE(frame->intValue(), 2);

    // The host terminates the guest at its first heard "enterFrame": the
    // guest's loop ends, and so does its thread's body.
    ASSERT_NO_FATAL_FAILURE(run.tick());
    ASSERT_NO_FATAL_FAILURE(run.tick());
    ASSERT_EQ(run.hostLines.size(), kHostLines.size() + 1);
    EXPECT_EQ(run.hostLines.back(), "terminate=true");
    while (guest->state() != qorex::IsolateState::Terminated)
        std::this_thread::yield();
    EXPECT_EQ(linesOf(run.workerLines(), "worker 2: "), kGuestLines);

    // The worker over bytes that are no movie plays nothing; ending the
    // run ends its loop too.
    KKgc::FixedHeapRef<qorex::Isolate> junk = run.aggregate().findIsolate(3);
    ASSERT_TRUE(junk);
    run.finish();
    EXPECT_EQ(junk->state(), qorex::IsolateState::Terminated);
    EXPECT_EQ(run.aggregate().activeCount(), 0);
    EXPECT_EQ(run.aggregate().threadCount(), 0u);
    EXPECT_EQ(linesOf(run.workerLines(), "worker 3: "), std::vector<std::string> {});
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
