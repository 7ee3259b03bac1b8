/*
 * Starts programs or forked functions as child processes, gathers what they write and ends them
 * within time bounds. Launching resolves the program, prepares its arguments and environment,
 * forks, and learns over a close-on-exec pipe whether the exec worked. Afterwards waitUntil,
 * waitForExit and stop alternate between running(), which reaps without blocking, and drain(),
 * which sleeps in poll and moves captured output into m_output, so output is collected only while
 * one of them waits. The tool functions at the end run one command to completion on top of this,
 * and the stream pair keeps wait statuses in a map guarded by a mutex.
 */
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qx::test {

namespace {

using Clock = std::chrono::steady_clock;

// Caps a single sleep in the wait loops, so a condition that no descriptor announces is still
// looked at again after about 10 ms.
constexpr Milliseconds kPollStep { 10 };

std::string seconds(Milliseconds bound)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", double(bound.count()) / 1000);
    return text;
}

// The program 'name' names: itself when it holds a slash, else the first
// executable of that name in PATH; empty when there is none.
std::string programPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The comparison includes the end of the string, so a trailing empty entry counts: with
    // "/bin:" the second pass starts at 5, equal to the size, and tries "./name". An empty entry
    // means the current folder.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string candidate = (end > start ? folders.substr(start, end - start) : ".") + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// The test's environment with 'overrides' (NAME=value) replacing or adding.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        // Names are compared up to the '=', so an override PATH=x removes the inherited PATH entry
        // but leaves PATHEXT=y alone.
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& o : overrides)
            replaced = replaced || o.substr(0, o.find('=')) == name;
        if (!replaced)
            result.push_back(std::move(text));
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

// The result borrows the strings' own buffers, so 'words' must outlive it and stay unchanged. The
// closing null is how execve finds the end of the array.
std::vector<char*> pointers(std::vector<std::string>& words)
{
    std::vector<char*> result;
    for (std::string& word : words)
        result.push_back(word.data());
    result.push_back(nullptr);
    return result;
}

// In the child, before anything else: a group of its own, death with the
// parent, default signal handling (a test may ignore SIGPIPE, and a child
// would inherit that through exec). Only async-signal-safe calls.
void becomeChild(pid_t parent)
{
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after the prctl call. If it died between
    // fork and prctl, the child already has another parent, and this check ends it.
    if (getppid() != parent)
        _exit(127);
    for (int signal : { SIGPIPE, SIGTERM, SIGINT, SIGQUIT, SIGCHLD, SIGHUP })
        std::signal(signal, SIG_DFL);
    // A blocked signal stays blocked through fork and exec, so the mask is emptied; otherwise the
    // stop signal might never be delivered.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Carries on after a short write and gives up silently on an error, since the child that calls it
// has nowhere else to report to.
void writeAll(int descriptor, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(descriptor, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= size_t(n);
    }
}

} // namespace

ChildProcess::ChildProcess(ChildOptions options)
{
    // The name is set before launch() because the failure messages there use it.
    m_name = options.argv.empty() ? std::string("(no program)") : options.argv[0];
    m_stopSignal = options.stopSignal;
    launch(options);
}

ChildProcess::~ChildProcess()
{
    // stop() comes first because it still polls the process descriptor and drains the output while
    // the child ends.
    stop();
    closeInput();
    for (int descriptor : { m_outputDescriptor, m_processDescriptor })
        if (descriptor >= 0)
            close(descriptor);
}

void ChildProcess::launch(const ChildOptions& options)
{
    if (options.argv.empty()) {
        m_failure = "no program to start";
        return;
    }
    const std::string path = programPath(options.argv[0]);
    if (path.empty()) {
        m_failure = "could not start " + m_name + ": no such program in PATH";
        return;
    }
    // Everything that allocates is done before the fork: another thread may hold the heap's lock
    // at that moment, and in the child nobody would release it. These vectors own the text that
    // argv and envp point into.
    std::vector<std::string> words = options.argv;
    std::vector<std::string> environment = environmentWith(options.environment);
    std::vector<char*> argv = pointers(words);
    std::vector<char*> envp = pointers(environment);

    // 'report' carries the exec's errno back; it closes on a successful exec.
    int report[2], output[2] = { -1, -1 }, input[2] = { -1, -1 };
    if (pipe2(report, O_CLOEXEC) != 0) {
        m_failure = "could not start " + m_name + ": " + std::strerror(errno);
        return;
    }
    const bool piped = options.output == ChildOutput::Capture || options.output == ChildOutput::CaptureStandardOutput
        || options.output == ChildOutput::Pipe;
    if (piped && pipe2(output, O_CLOEXEC) != 0)
        output[0] = output[1] = -1;
    if (options.pipeInput && pipe2(input, O_CLOEXEC) != 0)
        input[0] = input[1] = -1;
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    const char* folder = options.folder.empty() ? nullptr : options.folder.c_str();
    const bool discard = options.output == ChildOutput::Discard;
    const bool outputOnly = options.output == ChildOutput::CaptureStandardOutput;
    const pid_t parent = getpid();

    const pid_t pid = ::fork();
    if (pid == 0) {
        becomeChild(parent);
        // Standard input is the pipe or /dev/null, so the child does not read the test's own
        // input. The copies dup2 makes lack the close-on-exec flag and survive the exec, while the
        // originals close.
        dup2(input[0] >= 0 ? input[0] : null, 0);
        if (output[1] >= 0 || discard) {
            dup2(output[1] >= 0 ? output[1] : null, 1);
            if (!outputOnly)
                dup2(output[1] >= 0 ? output[1] : null, 2);
        }
        int error = 0;
        // A folder that can't be entered is reported through the same pipe as a failed exec, and
        // the program is then not run.
        if (folder && chdir(folder) != 0)
            error = errno;
        if (error == 0) {
            execve(path.c_str(), argv.data(), envp.data());
            error = errno;
        }
        // Reached only on failure, because a successful execve does not return. _exit skips the
        // exit handlers and stdio buffers copied from the parent.
        writeAll(report[1], reinterpret_cast<const char*>(&error), sizeof error);
        _exit(127);
    }
    // The parent has to drop its copies of the child's ends: with report[1] open the read below
    // would never see end of file, and with output[1] open neither would the reader of the output.
    close(report[1]);
    for (int descriptor : { null, output[1], input[0] })
        if (descriptor >= 0)
            close(descriptor);
    if (pid < 0) {
        m_failure = "could not start " + m_name + ": " + std::strerror(errno);
        for (int descriptor : { report[0], output[0], input[1] })
            if (descriptor >= 0)
                close(descriptor);
        return;
    }
    m_pid = pid;
    m_processDescriptor = int(syscall(SYS_pidfd_open, pid, 0));
    m_capture = options.output == ChildOutput::Capture || outputOnly;
    m_outputDescriptor = output[0];
    m_inputDescriptor = input[1];
    int error = 0;
    ssize_t got;
    // Blocks until the child has either exec'd, which closes the pipe and gives 0 bytes, or
    // failed, which gives a whole int.
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == ssize_t(sizeof error)) {
        // The child is already on its way out, so the blocking reap is short and leaves no zombie.
        // Resetting m_pid then keeps later calls from waiting for that pid again.
        reap(true);
        m_pid = -1;
        m_failure = "could not start " + m_name + (folder ? " in " + options.folder : std::string()) + ": "
            + std::strerror(error);
    }
}

std::unique_ptr<ChildProcess> ChildProcess::fork(const std::string& name, const std::function<int()>& body,
    int stopSignal)
{
    std::unique_ptr<ChildProcess> child(new ChildProcess());
    child->m_name = name;
    child->m_stopSignal = stopSignal;
    const pid_t parent = getpid();
    // Text still buffered in stdio would be copied into the child and could then be written twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        becomeChild(parent);
        // The body's return value becomes the exit code, of which the low 8 bits are kept. _exit
        // does not flush stdio, so a body that prints through it has to flush for itself.
        _exit(body());
    }
    if (pid < 0)
        child->m_failure = "could not fork " + name + ": " + std::strerror(errno);
    child->m_pid = pid;
    if (pid > 0)
        child->m_processDescriptor = int(syscall(SYS_pidfd_open, pid, 0));
    return child;
}

void ChildProcess::signalGroup(int signal) const
{
    // The group is the child's own from its first instruction; before
    // setpgid has run, the signal still reaches the child itself.
    if (kill(-m_pid, signal) != 0)
        kill(m_pid, signal);
}

// Returns true when there is nothing left to wait for. An m_status of -1 means not yet reaped;
// once it is set, wait4 is not called again, as the pid may by then belong to another process.
bool ChildProcess::reap(bool block)
{
    if (m_pid <= 0 || m_status != -1)
        return true;
    int status = 0;
    rusage usage {};
    pid_t got;
    // With WNOHANG a child that is still running gives 0, which falls through to false. wait4 also
    // fills in the resource usage, whose ru_maxrss Linux counts in KiB.
    do
        got = wait4(m_pid, &status, block ? 0 : WNOHANG, &usage);
    while (got < 0 && errno == EINTR);
    if (got == m_pid) {
        m_status = status;
        m_peakKiB = usage.ru_maxrss;
        return true;
    }
    if (got < 0) {
        m_status = 0;   // reaped elsewhere: nothing left to wait for
        return true;
    }
    return false;
}

void ChildProcess::drain(Milliseconds bound)
{
    // Wakes on output, on the child's end (its process descriptor) or at the bound.
    pollfd waited[2];
    nfds_t count = 0;
    // Only the capturing modes are read here; a descriptor opened for ChildOutput::Pipe is left
    // untouched.
    const bool reading = m_capture && m_outputDescriptor >= 0;
    if (reading)
        waited[count++] = { m_outputDescriptor, POLLIN, 0 };
    // The process descriptor stays readable once the child has ended, so it is left out after the
    // reap; otherwise poll would return at once and the caller's loop would spin.
    if (m_processDescriptor >= 0 && m_status == -1)
        waited[count++] = { m_processDescriptor, POLLIN, 0 };
    if (count == 0) {
        std::this_thread::sleep_for(bound);
        return;
    }
    // The output was added first, so when 'reading' holds it is waited[0]. Any event counts,
    // including a hangup, so that the read below can find the end of file.
    if (poll(waited, count, int(bound.count())) <= 0 || !reading || !waited[0].revents)
        return;
    char buffer[65536];
    const ssize_t n = read(m_outputDescriptor, buffer, sizeof buffer);
    if (n > 0) {
        m_output.append(buffer, size_t(n));
    } else if (n == 0 || errno != EINTR) {
        // At end of file or on a real error the descriptor is given up; the -1 also ends the tail
        // loop in waitForExit.
        close(m_outputDescriptor);
        m_outputDescriptor = -1;
    }
}

bool ChildProcess::running()
{
    return started() && !reap(false);
}

bool ChildProcess::waitUntil(const std::function<bool()>& condition, Milliseconds bound, const std::string& what)
{
    const auto deadline = Clock::now() + bound;
    for (;;) {
        // Tested before the child's state and the deadline, so a condition that already holds
        // succeeds even if the child has ended or the bound is zero.
        if (condition())
            return true;
        if (!running()) {
            // This is the raw wait status, not the exit code: a child that exits with 1 shows as
            // 256.
            m_failure = m_name + " ended (wait status " + std::to_string(m_status) + ") before " + what;
            return false;
        }
        if (Clock::now() >= deadline) {
            m_failure = "gave up after " + seconds(bound) + " waiting for " + what + " (" + m_name + ")";
            return false;
        }
        drain(kPollStep);
    }
}

// On a timeout the child is left running, and stopping it is up to the caller.
bool ChildProcess::waitForExit(Milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (running()) {
        if (Clock::now() >= deadline) {
            m_failure = "gave up after " + seconds(bound) + " waiting for " + m_name + " to end";
            return false;
        }
        drain(kPollStep);
    }
    // The rest of what it wrote (a child of it may still hold the pipe: bounded).
    const auto tail = Clock::now() + kStopBound;
    while (m_capture && m_outputDescriptor >= 0 && Clock::now() < tail)
        drain(kPollStep);
    return true;
}

// Asks with the stop signal, then forces with SIGKILL once the bound has passed. A child already
// reaped is not signalled, and its stored status is returned, so repeated calls do no harm.
int ChildProcess::stop(Milliseconds bound)
{
    if (!started())
        return m_status;
    if (running()) {
        signalGroup(m_stopSignal);
        const auto deadline = Clock::now() + bound;
        // Draining while waiting keeps a child that is blocked on a full output pipe from missing
        // its chance to end by itself.
        while (running() && Clock::now() < deadline)
            drain(kPollStep);
        if (running()) {
            signalGroup(SIGKILL);
            reap(true);
        }
        // Whatever it left in its group (a shell's pipeline, a server's
        // workers) goes with it.
        kill(-m_pid, SIGKILL);
    }
    return m_status;
}

// Closing the write end lets the child read end of file on its standard input. The -1 makes a
// second call do nothing.
void ChildProcess::closeInput()
{
    if (m_inputDescriptor >= 0)
        close(m_inputDescriptor);
    m_inputDescriptor = -1;
}

// Checks the condition at least once, even with a zero bound. On a timeout it fails the running
// test itself, where ChildProcess::waitUntil only records the reason in m_failure.
bool waitFor(const std::function<bool()>& condition, Milliseconds bound, const std::string& what)
{
    const auto deadline = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() >= deadline) {
            ADD_FAILURE() << "gave up after " << seconds(bound) << " waiting for " << what;
            return false;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

bool ToolRun::succeeded() const { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// A status of 256 gives 1, while 9, a child killed by signal 9, gives -1 because it did not exit
// by itself.
int ToolRun::exitCode() const { return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

namespace {

// Has three outcomes: not started puts the failure text in 'output' without failing the test; a
// timeout fails the test and keeps the partial output; a normal end fills both status and output.
// The first two leave 'status' at its initial value.
ToolRun runToEnd(ChildOptions options, const std::string& what, Milliseconds bound)
{
    ToolRun run;
    ChildProcess child(std::move(options));
    if (!child.started()) {
        run.output = child.failure();
        return run;
    }
    if (!child.waitForExit(bound)) {
        child.stop();
        ADD_FAILURE() << "gave up after " << seconds(bound) << " waiting for " << what << " to end";
        run.output = child.output();
        return run;
    }
    run.status = child.status();
    run.output = child.output();
    return run;
}

} // namespace

ToolRun runTool(const std::vector<std::string>& argv, Milliseconds bound)
{
    std::string what;
    // The joined words serve only the timeout message; the program gets argv word by word, with no
    // shell splitting it.
    for (const std::string& word : argv)
        what += (what.empty() ? "" : " ") + word;
    return runToEnd({ .argv = argv, .output = ChildOutput::Capture }, what, bound);
}

ToolRun runShell(const std::string& command, Milliseconds bound)
{
    return runToEnd({ .argv = { "/bin/sh", "-c", command }, .output = ChildOutput::Capture }, command, bound);
}

int shell(const std::string& command, Milliseconds bound)
{
    // Puts out what the test has buffered before the command can write anything of its own.
    std::fflush(nullptr);
    return runToEnd({ .argv = { "/bin/sh", "-c", command } }, command, bound).status;
}

namespace {

std::mutex& toolOutputsLock()
{
    static std::mutex lock;
    return lock;
}

// The wait status of each stream openToolOutput gave and closeToolOutput has not closed.
std::map<std::FILE*, int>& toolOutputs()
{
    static std::map<std::FILE*, int> outputs;
    return outputs;
}

} // namespace

// The command has run to its end, or been given up, before the stream is returned, so the caller
// reads a finished copy. A mode other than "r" gives null without running anything.
std::FILE* openToolOutput(const std::string& command, const char* mode, Milliseconds bound)
{
    if (std::string(mode) != "r")
        return nullptr;
    std::fflush(nullptr);
    const ToolRun run = runToEnd({ .argv = { "/bin/sh", "-c", command }, .output = ChildOutput::CaptureStandardOutput },
        command, bound);
    std::FILE* stream = std::tmpfile();   // unlinked at once: nothing is left behind
    if (!stream)
        return nullptr;
    std::fwrite(run.output.data(), 1, run.output.size(), stream);
    // Writing left the position at the end; without this the caller's first read would find
    // nothing.
    std::rewind(stream);
    std::lock_guard<std::mutex> guard(toolOutputsLock());
    toolOutputs()[stream] = run.status;
    return stream;
}

int closeToolOutput(std::FILE* stream)
{
    int status = -1;
    {
        std::lock_guard<std::mutex> guard(toolOutputsLock());
        auto found = toolOutputs().find(stream);
        if (found != toolOutputs().end()) {
            status = found->second;
            // The entry goes before the stream is closed: once closed, the same FILE address may
            // be handed to another thread's openToolOutput, whose new entry a later erase would
            // remove. A null or unknown stream has no entry and yields -1.
            toolOutputs().erase(found);
        }
    }
    if (stream)
        std::fclose(stream);
    return status;
}

} // namespace qx::test
