#pragma once
// Every process a test starts (servers, peers, the tools it checks its
// results against, forked copies of itself) runs through ChildProcess, so
// that none outlives its test and no wait on one is without a bound.
//
// Life cycle:
//   start  fork and exec in a process group of its own, with standard input
//          from /dev/null (or a pipe) and SIGKILL as its parent-death signal,
//          so that a test that crashes or is killed leaves no server behind.
//          A program that cannot be executed fails the start with its reason.
//   wait   waitUntil() polls a condition ("connects to its port") for at most
//          a bound and gives up with a message naming what it waited for,
//          also when the child ends first; waitForExit() waits for the end.
//   stop   the child's stop signal (SIGTERM unless the options name another)
//          to its group, at most kStopBound for it to end, then SIGKILL;
//          the child is always reaped. The destructor stops a running child.
//
// The parent-death signal follows the thread that started the child: start
// children from the test's own thread, not from a thread that ends first.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qx::test {

using Milliseconds = std::chrono::milliseconds;

// How long a stopped child may take to end before it is killed.
inline constexpr Milliseconds kStopBound { 5000 };
// How long a tool run by a test may take (runTool, runShell, shell): less
// than the shortest ctest limit of a label, so that the test's own message
// says what hung.
inline constexpr Milliseconds kToolBound { 90000 };

enum class ChildOutput {
    Inherit,   // the test's standard output and error
    Discard,   // /dev/null
    Capture,   // both into output(), read while the test waits on the child
    CaptureStandardOutput,   // standard output alone into output(), errors as Inherit
    Pipe,      // both into a pipe the test reads itself (outputDescriptor())
};

struct ChildOptions {
    // argv[0] is a path or a name looked up in PATH.
    std::vector<std::string> argv {};
    // The working folder; empty: the test's.
    std::string folder {};
    // NAME=value pairs set in the child on top of the test's environment.
    std::vector<std::string> environment {};
    ChildOutput output = ChildOutput::Inherit;
    // Standard input from a pipe the test writes (inputDescriptor()), else /dev/null.
    bool pipeInput = false;
    int stopSignal = SIGTERM;
};

class ChildProcess {
public:
    explicit ChildProcess(ChildOptions options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs 'body' in a forked copy of the test process; its result is the
    // child's exit status. 'name' stands for it in messages.
    static std::unique_ptr<ChildProcess> fork(const std::string& name, const std::function<int()>& body,
        int stopSignal = SIGTERM);

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    const std::string& name() const { return m_name; }
    // Why the start or the last wait failed, naming the child.
    const std::string& failure() const { return m_failure; }

    // Polls 'condition' every 10 ms for at most 'bound'. False, with
    // failure() naming 'what', when the bound passes or the child ends first.
    [[nodiscard]] bool waitUntil(const std::function<bool()>& condition, Milliseconds bound, const std::string& what);
    // Waits at most 'bound' for the child to end by itself; false, with
    // failure(), when it still runs (it keeps running).
    [[nodiscard]] bool waitForExit(Milliseconds bound);
    // Whether the child still runs (reaps it when it has ended).
    bool running();
    // Ends the child (stop signal, at most 'bound', SIGKILL) and reaps it;
    // returns its wait status.
    int stop(Milliseconds bound = kStopBound);

    // The wait status once the child has ended, else -1.
    int status() const { return m_status; }
    // The most memory it held at once (KiB), once it has ended.
    long peakKiB() const { return m_peakKiB; }
    // ChildOutput::Capture(StandardOutput): what the child wrote so far.
    const std::string& output() const { return m_output; }
    // ChildOutput::Pipe: the reading end; pipeInput: the writing end (-1 otherwise).
    int outputDescriptor() const { return m_outputDescriptor; }
    int inputDescriptor() const { return m_inputDescriptor; }
    // Closes the child's standard input (it sees the end of its input).
    void closeInput();

private:
    ChildProcess() = default;
    void launch(const ChildOptions& options);
    bool reap(bool block);
    // Reads captured output for at most 'bound' (returns early on data or the pipe's end).
    void drain(Milliseconds bound);
    void signalGroup(int signal) const;

    std::string m_name;
    std::string m_failure;
    pid_t m_pid = -1;
    int m_status = -1;
    long m_peakKiB = 0;
    int m_stopSignal = SIGTERM;
    bool m_capture = false;
    int m_outputDescriptor = -1;
    int m_inputDescriptor = -1;
    // A pidfd: readable once the child has ended (-1 where the kernel has none).
    int m_processDescriptor = -1;
    std::string m_output;
};

// Polls 'condition' every 10 ms for at most 'bound'. When the bound passes,
// the test fails with a message naming 'what' and false is returned.
bool waitFor(const std::function<bool()>& condition, Milliseconds bound, const std::string& what);

struct ToolRun {
    // The wait status, as std::system gives it; -1 when the tool could not
    // start or was stopped at the bound.
    int status = -1;
    // Its standard output and error together.
    std::string output;

    bool succeeded() const;
    // The exit code, -1 when it did not exit.
    int exitCode() const;
};

// Runs a tool to its end, for at most 'bound'; a tool still running then is
// stopped and the test fails with a message naming the command.
ToolRun runTool(const std::vector<std::string>& argv, Milliseconds bound = kToolBound);
// The same for a shell command line (sh -c).
ToolRun runShell(const std::string& command, Milliseconds bound = kToolBound);
// std::system with a bound: the command's output goes to the test's, the
// result is the wait status (-1 when it could not start or was stopped at
// the bound, which fails the test with a message naming the command).
int shell(const std::string& command, Milliseconds bound = kToolBound);

// popen(command, "r") with a bound: the command runs to its end (at most
// 'bound', as runShell), and the stream gives what it printed on standard
// output; its standard error goes to the test's. Null when 'mode' is not
// "r" or the output cannot be held.
std::FILE* openToolOutput(const std::string& command, const char* mode, Milliseconds bound = kToolBound);
// pclose for such a stream: closes it and gives the command's wait status.
int closeToolOutput(std::FILE* stream);

} // namespace qx::test
