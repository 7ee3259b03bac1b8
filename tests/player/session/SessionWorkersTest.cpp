// Workers a played movie starts: the root movie's thread is the primordial
// worker, and a worker made from a movie's bytes plays that movie in a
// player and session of its own, on its own thread, ticked by its run loop.
// Messages and shared properties pass both ways; terminating a worker from
// script, and ending the run, stop the workers' loops.

#include "tests/support/ChildProcess.h"
#include "tests/services/debugger/TestDbgclient.h"
#include "tests/player/session/SessionRun.h"
#include "tests/player/session/WorkerMovies.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "player/session/SessionWorkers.h"
#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "services/debugger/player/DebuggerSetup.h"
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
#include <sstream>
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
    explicit WorkerRun(std::vector<uint8_t> movie = hostMovie(),
                       std::optional<services::debugger::DebuggerSetup> debugger = std::nullopt)
        : run(std::move(movie), true, [this](PlayerSession& session) {
            m_workers = std::make_unique<SessionWorkers>(session, SessionOptions().url, [this](std::string_view line) {
                std::lock_guard<std::mutex> hold(m_lock);
                m_workerLines.emplace_back(line);
            });
        }, std::move(debugger))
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

// The host movie asks for the debugger: with the test debugger connected,
// the players of both workers are registered on the root's agent (53 lists
// them), and in concurrent mode the worker that plays a movie answers the
// debugger's 54 from its own thread, its messages prefaced by its id (62).
// (Which worker gets which id depends on the order their threads start; the
// worker over bytes that are no movie never ticks, so never answers.)
TEST(SessionWorkers, TheWorkersPlayersShareTheRootsDebuggerConnection)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::workertest::descriptor);
    services::debugger::testing::Dbgclient dbgclient(QX_DBGCLIENT, { "--send", "28 s:concurrent_debugger s:on",
                                                                    "--send", "53", "--after", "60", "54 2",
                                                                    "--after", "60", "54 3", "--until", "61",
                                                                    "--seconds", "60" });
    qx::test::ChildProcess& client = dbgclient.child();
    const uint16_t port = dbgclient.port();
    ASSERT_NE(port, 0);
    services::debugger::DebuggerSetup setup;
    ASSERT_TRUE(services::debugger::debuggerConnectSetup("127.0.0.1:" + std::to_string(port), setup));

    const std::vector<uint8_t> guest = workerMovie("WorkerGuestRoot", nullptr, 3);
    qvx::QvxWriter w = workerMovieWriter();
    w.enableDebugger2("pw");
    w.defineBinaryData(5, guest);
    w.doTvxReference(workerBlock());
    w.symbolClass({ { 5, "GuestMovieBytes" }, { 0, "WorkerHostRoot" } });
    for (int f = 0; f < 3; ++f)
        w.showFrame();
    w.end();
    WorkerRun workers(w.finish(), setup);
    SessionRun& run = workers.run;
    EXPECT_EQ(run.lines, kHostLines);
    // Both workers' players are registered once their threads have set them up.
    const std::shared_ptr<PlayerDebuggerAgent> agent = run.session().debuggerAgent();
    ASSERT_TRUE(agent);
    ASSERT_TRUE(qx::test::waitFor([&] { return agent->ids().size() == 3; }, std::chrono::seconds(60), "the workers' players"));
    // The root serves its queue (the option, the list) on its idle pass,
    // without frames: its movie would end the playing worker on one.
    ASSERT_TRUE(client.waitUntil([&] {
        PlayerEntryGuard::enter(run.player(), [&] { (void)run.player().processNetworkAndIdle(0); });
        return client.output().find("\"type\": 60") != std::string::npos;
    }, std::chrono::seconds(60), "the player list")) << client.failure();
    // The workers' loops tick as their clock moves on.
    EXPECT_FALSE(client.waitUntil([&] {
        run.advanceClock(50);
        return false;
    }, std::chrono::seconds(60), "the worker's answer"));
    ASSERT_TRUE(client.waitForExit(std::chrono::seconds(10))) << client.failure();
    EXPECT_EQ(client.status(), 0) << client.output();

    std::vector<std::string> messages;
    std::istringstream lines(client.output());
    for (std::string line; std::getline(lines, line);)
        messages.push_back(line);
    auto find = [&](const std::string& text) { return std::find(messages.begin(), messages.end(), text); };
    EXPECT_NE(find(R"({"type": 32, "fields": ["concurrent_debugger", "true"], "short": false})"), messages.end())
        << client.output();
    EXPECT_NE(find(R"({"type": 60, "fields": [[[1], [2], [3]]], "short": false})"), messages.end()) << client.output();
    // The worker's answer, after the 62 that names it.
    ASSERT_GE(messages.size(), 2u) << client.output();
    const std::string& answer = messages.back();
    const std::string& preface = messages[messages.size() - 2];
    bool named = false;
    for (const char* id : { "2", "3" }) {
        if (preface == std::string(R"({"type": 62, "fields": [)") + id + R"(], "short": false})") {
            named = true;
            EXPECT_EQ(answer.rfind(std::string(R"({"type": 61, "fields": [)") + id + ", ", 0), 0u) << client.output();
        }
    }
    EXPECT_TRUE(named) << client.output();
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
