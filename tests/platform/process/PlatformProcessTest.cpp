// The launch machinery over a task handler registered by the test: the
// handler runs inside this program on the three stream descriptors, so the
// pipes, the monitor loop, flow control and the exit code are real while no
// program is executed.

#include "platform/process/PlatformProcess.h"
#include "platform/process/TaskHandlers.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::OSXProcess;
using platform::ProcessBuffer;

// Only a string that acceptEcho compares; nothing has to exist on disk at this path.
constexpr const char* kEchoPath = "/test/echo";

// What the handler does, set by each test before the launch.
struct HandlerScript {
    int exitCode = 0;
    size_t emitBytes = 0;          // written to standard output before echoing
    std::string errorText;         // written to standard error first
    // Atomic because the test reads it while the handler may still be running. It turns true only
    // once all emitBytes have been taken by the output stream.
    std::atomic<bool> emitted{false};
    // The cancellation flag as it stood when the echo loop ended, not when the handler started.
    std::atomic<bool> sawCancel{false};
};

// The i / 251 term keeps the sequence from repeating every 256 bytes: byte 0 is 0, while byte 256
// is (1792 + 1) & 0xff = 1. A block lost or repeated at a 256-byte boundary therefore still shows
// up in a comparison.
uint8_t patternByte(size_t i)
{
    return static_cast<uint8_t>((i * 7 + i / 251) & 0xff);
}

// One write to a pipe may take fewer bytes than offered, so the rest is offered again until
// nothing is left. A result of 0 or less gives false; a length of 0 gives true without a call.
bool writeAll(int fd, const uint8_t* bytes, size_t length)
{
    while (length) {
        ssize_t n = ::write(fd, bytes, length);
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Runs in a fixed order: the error text, the pattern bytes, then an echo of the input until it
// ends. The write calls block while the pipe is full, which is what the flow control test relies
// on. The descriptors are used here but not closed.
int runEcho(const platform::TaskHandler& handler, const char*, int in, int out, int err, int, const char* const*,
    const std::atomic<bool>& cancelled)
{
    auto& script = *static_cast<HandlerScript*>(handler.context);
    if (!script.errorText.empty())
        writeAll(err, reinterpret_cast<const uint8_t*>(script.errorText.data()), script.errorText.size());
    std::vector<uint8_t> emit(script.emitBytes);
    for (size_t i = 0; i < emit.size(); ++i)
        emit[i] = patternByte(i);
    // 99 marks a failure while emitting the pattern and 98 one while echoing, so an unexpected
    // exit code tells which stage broke.
    if (!writeAll(out, emit.data(), emit.size()))
        return 99;
    script.emitted = true;
    uint8_t chunk[512];
    for (;;) {
        ssize_t n = ::read(in, chunk, sizeof chunk);
        // 0 means that the input was closed and everything in it was read; an error ends the echo
        // in the same way, and the scripted exit code is still returned.
        if (n <= 0)
            break;
        if (!writeAll(out, chunk, static_cast<size_t>(n)))
            return 98;
    }
    script.sawCancel = cancelled.load();
    return script.exitCode;
}

// The match is exact, so an empty path or another program's path is not claimed.
bool acceptEcho(const platform::TaskHandler&, const char* path)
{
    return std::strcmp(path, kEchoPath) == 0;
}

// Records the monitor's reports; tests wait on it for a condition.
class Recorder : public platform::ProcessMonitorListener {
public:
    // The only report that hands its count to note() as output, so m_lastOutput follows standard
    // output alone.
    void standardOutputData(size_t available) override { note("out " + std::to_string(available), available); }
    void standardOutputClosed() override { note("out closed"); }
    void standardOutputReadError() override { note("out error"); }
    void standardErrorData(size_t available) override { note("err " + std::to_string(available)); }
    void standardErrorReadError() override { note("err error"); }
    void standardErrorClosed() override { note("err closed"); }
    // The code and the flag change under one hold of the lock, so a waiter that sees m_exited also
    // sees the matching m_exitCode.
    void exited(double code) override
    {
        std::lock_guard<std::mutex> held(m_lock);
        m_exitCode = code;
        m_exited = true;
        m_events.push_back("exited");
        m_changed.notify_all();
    }

    // The predicate runs with m_lock held, and that mutex is not recursive: it may read the
    // recorder's fields but must not call back into waitFor, monitorDone or the report methods.
    template <typename Pred> void waitFor(Pred pred)
    {
        std::unique_lock<std::mutex> held(m_lock);
        qx::test::waitUntil(m_changed, held, [&] { return pred(*this); }, "the process monitor's event");
    }
    // Guarded by the lock while waiting; read freely once the monitor ended.
    std::vector<std::string> m_events;
    // The latest non-zero count reported as available, not a running total of the output.
    size_t m_lastOutput = 0;
    bool m_exited = false;
    // Starts at -1 so that a missing exit report cannot pass for an exit code of 0.
    double m_exitCode = -1;
    // Differs from m_exited: it is set whenever monitor() returns, also after a stop or a
    // requested exit, where no exit is reported.
    bool m_monitorDone = false;

    void monitorDone()
    {
        std::lock_guard<std::mutex> held(m_lock);
        m_monitorDone = true;
        m_changed.notify_all();
    }

private:
    // An output of 0 leaves m_lastOutput as it was, so closings and standard error reports do not
    // wipe the last count.
    void note(std::string event, size_t output = 0)
    {
        std::lock_guard<std::mutex> held(m_lock);
        m_events.push_back(std::move(event));
        if (output)
            m_lastOutput = output;
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// Ties one scripted handler to one process and a thread that monitors it. The handler is not
// registered by the constructor, because one test needs the state without it; the others call
// registerHandler() first, then start().
class ProcessFixture : public ::testing::Test {
protected:
    ProcessFixture() { m_handler.context = &m_script; }

    void registerHandler() { platform::addTaskHandler(m_handler); }
    // The monitor thread uses m_process and m_recorder, so it has to end before the members are
    // destroyed; destroying a joinable std::thread would also terminate the program. The handler
    // is removed even if the test never registered it or has already removed it.
    ~ProcessFixture() override
    {
        if (m_monitor.joinable())
            m_monitor.join();
        platform::removeTaskHandler(m_handler);
    }

    // Launches the echo handler with both buffers installed, then monitors.
    void start()
    {
        m_process.setOutputBuffer(m_process.standardOutput(), &m_output);
        m_process.setOutputBuffer(m_process.standardError(), &m_error);
        // A failed launch returns from here before the thread is created, which leaves the
        // destructor nothing to join.
        ASSERT_TRUE(m_process.launch(kEchoPath, {"-x"}, "/"));
        m_monitor = std::thread([this] {
            m_process.monitor(m_recorder);
            m_recorder.monitorDone();
        });
    }
    // Waits for the flag first because that wait has a bound and a join has none. After the join
    // the recorder's fields can be read without its lock.
    void waitForMonitor()
    {
        m_recorder.waitFor([](Recorder& r) { return r.m_monitorDone; });
        m_monitor.join();
    }
    bool write(const std::string& text)
    {
        return m_process.standardInput().write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    // Asks for exactly n bytes. If the buffer refuses, the test is marked as failed and the caller
    // gets n zero characters.
    std::string read(ProcessBuffer& buffer, size_t n)
    {
        std::string out(n, '\0');
        EXPECT_TRUE(buffer.read(reinterpret_cast<uint8_t*>(out.data()), n));
        return out;
    }

    HandlerScript m_script;
    platform::TaskHandler m_handler{acceptEcho, runEcho};
    ProcessBuffer m_output;
    ProcessBuffer m_error;
    Recorder m_recorder;
    // Declared after the script, handler, buffers and recorder it works with, so it is destroyed
    // before them.
    OSXProcess m_process;
    std::thread m_monitor;
};

// kEchoPath is in the list too: without a registered handler it is refused like the other paths.
TEST_F(ProcessFixture, WithoutAHandlerNothingIsExecutableOrLaunched)
{
    for (const char* path : {"/bin/sh", "/usr/bin/env", kEchoPath, ""}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(platform::isValidExecutable(path));
        OSXProcess process;
        EXPECT_FALSE(process.launch(path, {}, ""));
        EXPECT_EQ(process.errorText(), "No task handler");
        EXPECT_FALSE(process.isRunning());
    }
}

TEST_F(ProcessFixture, TheHandlerClaimsOnlyItsOwnPath)
{
    registerHandler();
    EXPECT_TRUE(platform::isValidExecutable(kEchoPath));
    EXPECT_FALSE(platform::isValidExecutable("/bin/sh"));
    platform::removeTaskHandler(m_handler);
    EXPECT_FALSE(platform::isValidExecutable(kEchoPath));
}

TEST_F(ProcessFixture, EchoesInputAndReportsTheExitCode)
{
    registerHandler();
    m_script.exitCode = 7;
    m_script.errorText = "warn";
    start();
    EXPECT_FALSE(m_process.launch(kEchoPath, {}, ""));   // already running
    ASSERT_TRUE(write("abc"));
    // Ends the handler's read loop; until then it would go on waiting for input and the monitor
    // would have no exit to report.
    m_process.standardInput().close();
    EXPECT_FALSE(write("d"));                             // after closing the input
    waitForMonitor();
    EXPECT_TRUE(m_recorder.m_exited);
    EXPECT_EQ(m_recorder.m_exitCode, 7.0);
    EXPECT_EQ(read(m_output, m_output.available()), "abc");
    EXPECT_EQ(read(m_error, m_error.available()), "warn");
    ASSERT_FALSE(m_recorder.m_events.empty());
    EXPECT_EQ(m_recorder.m_events.back(), "exited");
    // Each stream is reported closed exactly once, before the exit.
    for (const char* closed : {"out closed", "err closed"})
        EXPECT_EQ(std::count(m_recorder.m_events.begin(), m_recorder.m_events.end(), closed), 1) << closed;
    EXPECT_FALSE(m_process.isRunning());
    EXPECT_EQ(m_process.task(), nullptr);
}

TEST_F(ProcessFixture, AFullBufferPausesTheTaskUntilReadingFreesSpace)
{
    registerHandler();
    // More than the buffer and the system pipe can hold together.
    m_script.emitBytes = 512 * 1024;
    start();
    // Nothing reads m_output yet, so its count climbs until the buffer is full. Only then does it
    // mean something that the handler is still writing.
    m_recorder.waitFor([](Recorder& r) { return r.m_lastOutput == ProcessBuffer::kDefaultCapacity; });
    EXPECT_EQ(m_output.available(), ProcessBuffer::kDefaultCapacity);
    EXPECT_FALSE(m_script.emitted.load());   // still blocked writing
    // Can be done this early because the handler reads its input only after emitting everything;
    // it then finds the end of input at once.
    m_process.standardInput().close();
    size_t total = 0;
    bool intact = true;
    std::vector<uint8_t> piece;
    while (total < m_script.emitBytes) {
        // The end of monitoring also satisfies the wait. Otherwise the loop would hang here if
        // fewer bytes arrived than expected; with nothing left it breaks and the total below
        // fails.
        m_recorder.waitFor([&](Recorder& r) { return m_output.available() > 0 || r.m_monitorDone; });
        size_t n = m_output.available();
        if (n == 0)
            break;
        piece.resize(n);
        ASSERT_TRUE(m_output.read(piece.data(), n));
        // Each byte is checked against its position in the whole stream, so a lost, repeated or
        // swapped piece clears intact.
        for (size_t i = 0; i < n; ++i)
            intact = intact && piece[i] == patternByte(total + i);
        total += n;
    }
    waitForMonitor();
    EXPECT_EQ(total, m_script.emitBytes);
    EXPECT_TRUE(intact);
    EXPECT_EQ(m_recorder.m_exitCode, 0.0);
}

TEST_F(ProcessFixture, OutputLeftAtTheEndIsReadWholeBeforeTheExit)
{
    registerHandler();
    m_script.emitBytes = 40000;   // above the buffer's capacity, below the system pipe's
    start();
    m_process.standardInput().close();
    waitForMonitor();
    ASSERT_TRUE(m_recorder.m_exited);
    // Nothing was read in the meantime, so the buffer holds the whole output at once and must have
    // grown past its default capacity.
    EXPECT_EQ(m_output.available(), 40000u);
    std::vector<uint8_t> all(40000);
    ASSERT_TRUE(m_output.read(all.data(), all.size()));
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], patternByte(i)) << i;
}

TEST_F(ProcessFixture, ARequestedExitEndsMonitoringWithoutACode)
{
    registerHandler();
    start();   // the handler waits on its input, which stays open
    // The input is never closed in this test, so it is the request that has to get the handler out
    // of its read.
    m_process.requestExit(true);
    m_process.requestExit(false);
    waitForMonitor();
    EXPECT_FALSE(m_recorder.m_exited);
    // True only if the cancellation flag was already up when the handler's read loop ended.
    EXPECT_TRUE(m_script.sawCancel.load());
    EXPECT_FALSE(m_process.isRunning());
    // The request does not outlast the monitoring that it ended.
    EXPECT_FALSE(m_process.isExitRequested());
}

TEST_F(ProcessFixture, StopEndsMonitoringWithoutAnExitReport)
{
    registerHandler();
    start();
    // As with a requested exit, the input stays open and no code is reported, but here the process
    // remains marked as stopped.
    m_process.stop();
    waitForMonitor();
    EXPECT_FALSE(m_recorder.m_exited);
    EXPECT_TRUE(m_process.isStopped());
    EXPECT_EQ(m_process.task(), nullptr);
}

} // namespace
