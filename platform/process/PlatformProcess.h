#pragma once
// A launched "process" with its three standard streams. Nothing is
// executed: the process is a CTTask, a thread that hands the launch path to
// the task handler that claims it (TaskHandlers.h), which runs on the far
// ends of the three streams. OSXProcess::monitor moves the output into the
// two ring buffers, pauses a stream whose buffer is full until reading
// frees space, notices the end of the task and reports its exit code.
//
// Standard output and error are pipes. Standard input is a stream socket
// pair, so that a write after the task has stopped reading fails with an
// error instead of raising SIGPIPE in the whole program.
//
// Threads: launch, stop, requestExit and destruction on the owner's
// thread; monitor on a monitor thread; standard input written from a
// worker; the handler on the task's thread.

#include "platform/process/ProcessBuffer.h"
#include "platform/process/TaskHandlers.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// What the monitor loop reports, from the monitor thread.
class ProcessMonitorListener {
public:
    virtual ~ProcessMonitorListener() = default;
    virtual void standardOutputData(size_t available) = 0;
    virtual void standardOutputClosed() = 0;
    virtual void standardOutputReadError() = 0;
    virtual void standardErrorData(size_t available) = 0;
    virtual void standardErrorReadError() = 0;
    virtual void standardErrorClosed() = 0;
    virtual void exited(double exitCode) = 0;
};

// The thread that runs a task handler. The descriptors handed to it are
// the task's: it closes them when the handler returns, so that the reader
// of its output sees the end of the streams.
class CTTask {
public:
    CTTask() = default;
    // Waits for the handler to return.
    ~CTTask();
    CTTask(const CTTask&) = delete;
    CTTask& operator=(const CTTask&) = delete;

    std::string launchPath;
    std::vector<std::string> arguments;
    std::string currentDirectoryPath;
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
    // Called on the task's thread once the handler has returned and the
    // descriptors are closed, just before the thread ends.
    std::function<void()> onExit;

    // Starts the thread with the first handler that accepts the launch
    // path; false ("No task handler") when none does.
    [[nodiscard]] bool launch();
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }
    int terminationStatus() const { return m_exitCode.load(std::memory_order_acquire); }
    // Both only raise the cancel flag the handler polls.
    void interrupt();
    void terminate();
    // Times interrupt or terminate were called.
    int cancelCount() const { return m_cancelCount.load(); }

private:
    void main();

    const TaskHandler* m_handler = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_exitCode{0};
    std::atomic<int> m_cancelCount{0};
};

// The owner's end of an output stream.
class InboundPipe {
public:
    ~InboundPipe();
    // Makes the pipe when closed; the result is the far (writing) end,
    // which the caller hands on, or -1 when the system refuses.
    int open();
    bool isClosed() const { return m_fd < 0; }
    void close();
    void setBuffer(ProcessBuffer* buffer, ProcessBuffer::SpaceListener listener);
    ProcessBuffer* buffer() const { return m_buffer; }
    int descriptor() const { return m_fd; }
    bool readFailed() const { return m_readFailed; }

    // One read into the buffer's free region: the count, 0 at the end of
    // the stream (which closes the pipe), -1 on failure; 0 without reading
    // when the buffer is full.
    long readChunk();
    // Reads to the end of the stream, growing the buffer; the total.
    long readAll();

private:
    int m_fd = -1;
    ProcessBuffer* m_buffer = nullptr;
    bool m_readFailed = false;
};

// The owner's end of standard input.
class OutboundPipe {
public:
    ~OutboundPipe();
    // Makes the socket pair when closed; the result is the far end, or -1.
    int open();
    bool isClosed() const;
    // Safe while another thread writes: the blocked write fails.
    void close();
    // Writes every byte; false when the input is closed or the write fails.
    bool write(const uint8_t* bytes, size_t length);

private:
    mutable std::mutex m_lock;
    std::atomic<int> m_fd{-1};
};

class OSXProcess {
public:
    OSXProcess() = default;
    // Stops monitoring, closes everything and waits for the task's thread.
    ~OSXProcess();
    OSXProcess(const OSXProcess&) = delete;
    OSXProcess& operator=(const OSXProcess&) = delete;

    // False while running or after an exit request, and when no handler
    // takes the executable (the error text then says so).
    [[nodiscard]] bool launch(const std::string& executable, const std::vector<std::string>& arguments,
        const std::string& workingDirectory);
    bool isRunning() const { return m_running.load(); }
    bool isStopped() const { return m_stopped.load(); }
    bool isExitRequested() const { return m_exitRequested.load(); }
    const std::string& errorText() const { return m_errorText; }

    // The monitor loop; returns when the process has ended (after
    // listener.exited), an exit was requested, or stop was called.
    void monitor(ProcessMonitorListener& listener);
    // Ends monitoring without an exit report; the monitor thread then drops
    // the buffers. Destroy the buffers only after monitor has returned.
    void stop();
    // Once, while running: asks the task to end (force: terminate).
    void requestExit(bool force);
    // Interrupts the monitor's wait when 'amount' is not zero.
    void wake(size_t amount);

    InboundPipe& standardOutput() { return m_standardOutput; }
    InboundPipe& standardError() { return m_standardError; }
    OutboundPipe& standardInput() { return m_standardInput; }
    // Installs the buffer of an output stream (null removes it).
    void setOutputBuffer(InboundPipe& pipe, ProcessBuffer* buffer);
    // The task, for inspection while it exists.
    const CTTask* task() const { return m_task.get(); }

private:
    enum class ReadMode { Chunk, Full };
    void readStep(InboundPipe& pipe, ProcessMonitorListener& listener, ReadMode mode);
    void dropBuffers();
    void closeEverything();

    std::mutex m_wakeLock;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::unique_ptr<CTTask> m_task;
    InboundPipe m_standardOutput;
    InboundPipe m_standardError;
    OutboundPipe m_standardInput;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_exitRequested{false};
    std::atomic<bool> m_stopped{false};
    std::string m_errorText;
};

} // namespace platform
