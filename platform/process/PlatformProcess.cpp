#include "platform/process/PlatformProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr size_t kDrainChunk = 4096;

void closeDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

// ---- CTTask ----

CTTask::~CTTask()
{
    if (m_thread.joinable())
        m_thread.join();
    closeDescriptor(standardInput);
    closeDescriptor(standardOutput);
    closeDescriptor(standardError);
}

bool CTTask::launch()
{
    m_handler = findTaskHandler(launchPath);
    if (!m_handler || m_thread.joinable())
        return false;
    m_running.store(true, std::memory_order_release);
    m_thread = std::thread([this] { main(); });
    return true;
}

void CTTask::interrupt()
{
    m_cancelCount.fetch_add(1);
    m_cancelled.store(true);
}

void CTTask::terminate()
{
    interrupt();
}

void CTTask::main()
{
    // A handler writing to an output whose reader is gone gets EPIPE, not a
    // signal that would end the whole program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    std::vector<const char*> argv;
    argv.push_back(launchPath.c_str());
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    int code = m_handler->run(*m_handler, currentDirectoryPath.c_str(), standardInput, standardOutput, standardError,
        static_cast<int>(argv.size()), argv.data(), m_cancelled);
    closeDescriptor(standardInput);
    closeDescriptor(standardOutput);
    closeDescriptor(standardError);
    m_exitCode.store(code, std::memory_order_release);
    m_running.store(false, std::memory_order_release);
    if (onExit)
        onExit();
}

// ---- InboundPipe ----

InboundPipe::~InboundPipe()
{
    close();
}

int InboundPipe::open()
{
    if (m_fd >= 0)
        return -1;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    m_fd = ends[0];
    m_readFailed = false;
    return ends[1];
}

void InboundPipe::close()
{
    closeDescriptor(m_fd);
    setBuffer(nullptr, nullptr);
}

void InboundPipe::setBuffer(ProcessBuffer* buffer, ProcessBuffer::SpaceListener listener)
{
    if (m_buffer && m_buffer != buffer)
        m_buffer->setSpaceListener(nullptr);
    m_buffer = buffer;
    if (m_buffer)
        m_buffer->setSpaceListener(std::move(listener));
}

long InboundPipe::readChunk()
{
    if (m_readFailed || m_fd < 0 || !m_buffer)
        return 0;
    std::span<uint8_t> region = m_buffer->writableRegion();
    if (region.empty())
        return 0;
    ssize_t n;
    do
        n = ::read(m_fd, region.data(), region.size());
    while (n < 0 && errno == EINTR);
    if (n > 0) {
        m_buffer->commit(static_cast<size_t>(n));
        m_readFailed = false;
        return n;
    }
    if (n == 0) {
        closeDescriptor(m_fd);
        return 0;
    }
    m_readFailed = true;
    return -1;
}

long InboundPipe::readAll()
{
    if (m_readFailed || m_fd < 0 || !m_buffer)
        return 0;
    long total = 0;
    uint8_t chunk[kDrainChunk];
    for (;;) {
        ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0) {
            m_buffer->append({chunk, static_cast<size_t>(n)});
            m_readFailed = false;
            total += n;
            continue;
        }
        if (n == 0)
            closeDescriptor(m_fd);
        else
            m_readFailed = true;
        return total;
    }
}

// ---- OutboundPipe ----

OutboundPipe::~OutboundPipe()
{
    close();
}

int OutboundPipe::open()
{
    std::lock_guard<std::mutex> held(m_lock);
    if (m_fd.load() >= 0)
        return -1;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return -1;
    ::shutdown(ends[0], SHUT_RD);
    ::shutdown(ends[1], SHUT_WR);
    m_fd.store(ends[0]);
    return ends[1];
}

bool OutboundPipe::isClosed() const
{
    return m_fd.load() < 0;
}

void OutboundPipe::close()
{
    int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_WR);   // fails a write blocked below, which holds the lock
    std::lock_guard<std::mutex> held(m_lock);
    int mine = m_fd.exchange(-1);
    closeDescriptor(mine);
}

bool OutboundPipe::write(const uint8_t* bytes, size_t length)
{
    std::lock_guard<std::mutex> held(m_lock);
    int fd = m_fd.load();
    if (fd < 0)
        return false;
    while (length > 0) {
        ssize_t n = ::send(fd, bytes, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// ---- OSXProcess ----

OSXProcess::~OSXProcess()
{
    m_running.store(false);
    m_exitRequested.store(true);
    m_stopped.store(true);
    dropBuffers();
    wake(1);
    closeEverything();
}

bool OSXProcess::launch(const std::string& executable, const std::vector<std::string>& arguments,
    const std::string& workingDirectory)
{
    if (m_running.load() || m_exitRequested.load())
        return false;
    auto task = std::make_unique<CTTask>();
    task->launchPath = executable;
    task->arguments = arguments;
    task->currentDirectoryPath = workingDirectory;
    task->standardOutput = m_standardOutput.open();
    task->standardError = m_standardError.open();
    task->standardInput = m_standardInput.open();
    {
        std::lock_guard<std::mutex> held(m_wakeLock);
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            m_wakeRead = ends[0];
            m_wakeWrite = ends[1];
        }
    }
    if (task->standardOutput < 0 || task->standardError < 0 || task->standardInput < 0 || m_wakeRead < 0) {
        m_errorText = "The system refused a pipe";
        m_task = std::move(task);
        closeEverything();
        return false;
    }
    task->onExit = [this] { wake(1); };
    if (!task->launch()) {
        m_errorText = "No task handler";
        m_task = std::move(task);
        closeEverything();
        return false;
    }
    m_task = std::move(task);
    m_running.store(true);
    return true;
}

void OSXProcess::setOutputBuffer(InboundPipe& pipe, ProcessBuffer* buffer)
{
    pipe.setBuffer(buffer, nullptr);
}

void OSXProcess::dropBuffers()
{
    m_standardOutput.setBuffer(nullptr, nullptr);
    m_standardError.setBuffer(nullptr, nullptr);
}

void OSXProcess::wake(size_t amount)
{
    if (amount == 0)
        return;
    std::lock_guard<std::mutex> held(m_wakeLock);
    if (m_wakeWrite >= 0) {
        const char byte = 0x78;
        [[maybe_unused]] ssize_t n = ::write(m_wakeWrite, &byte, 1);   // a full wake pipe already wakes
    }
}

void OSXProcess::stop()
{
    // The monitor thread drops the buffers when it sees the flag.
    m_stopped.store(true);
    wake(1);
}

void OSXProcess::requestExit(bool force)
{
    {
        std::lock_guard<std::mutex> held(m_wakeLock);
        if (!m_running.load() || !m_task || m_exitRequested.exchange(true))
            return;
        if (force)
            m_task->terminate();
        else
            m_task->interrupt();
    }
    wake(1);
}

void OSXProcess::readStep(InboundPipe& pipe, ProcessMonitorListener& listener, ReadMode mode)
{
    if (m_stopped.load())
        return;
    const bool isOutput = &pipe == &m_standardOutput;
    if (!pipe.readFailed() && !pipe.isClosed() && pipe.buffer()) {
        size_t before = pipe.buffer()->available();
        long n = mode == ReadMode::Full ? pipe.readAll() : pipe.readChunk();
        if (n > 0) {
            size_t count = before + static_cast<size_t>(n);
            if (isOutput)
                listener.standardOutputData(count);
            else
                listener.standardErrorData(count);
        }
    }
    if (m_stopped.load())
        return;
    if (pipe.readFailed()) {
        if (isOutput)
            listener.standardOutputReadError();
        else
            listener.standardErrorReadError();
    } else if (pipe.isClosed()) {
        if (isOutput)
            listener.standardOutputClosed();
        else
            listener.standardErrorClosed();
    }
}

void OSXProcess::monitor(ProcessMonitorListener& listener)
{
    auto spaceFreed = [this](size_t freeBytes, size_t) { wake(freeBytes); };
    if (!m_exitRequested.load()) {
        if (ProcessBuffer* buffer = m_standardOutput.buffer())
            m_standardOutput.setBuffer(buffer, spaceFreed);
        if (ProcessBuffer* buffer = m_standardError.buffer())
            m_standardError.setBuffer(buffer, spaceFreed);
    }
    // A stream reported closed or failed is reported once.
    bool outputDone = false;
    bool errorDone = false;
    auto wantsRead = [](InboundPipe& pipe) {
        return !pipe.isClosed() && !pipe.readFailed() && pipe.buffer() && pipe.buffer()->freeSpace() > 0;
    };
    bool running = true;
    while (running && !m_exitRequested.load() && !m_stopped.load()) {
        int wakeRead;
        {
            std::lock_guard<std::mutex> held(m_wakeLock);
            wakeRead = m_wakeRead;
        }
        fd_set readSet;
        FD_ZERO(&readSet);
        int highest = -1;
        auto add = [&](int fd) {
            if (fd < 0)
                return;
            FD_SET(fd, &readSet);
            highest = std::max(highest, fd);
        };
        const bool readOutput = wantsRead(m_standardOutput);
        const bool readError = wantsRead(m_standardError);
        if (readOutput)
            add(m_standardOutput.descriptor());
        if (readError)
            add(m_standardError.descriptor());
        add(wakeRead);
        int ready = highest < 0 ? -1 : ::select(highest + 1, &readSet, nullptr, nullptr, nullptr);
        if (ready < 0 && errno != EINTR) {
            m_standardOutput.close();
            m_standardError.close();
        } else if (ready > 0) {
            if (readOutput && FD_ISSET(m_standardOutput.descriptor(), &readSet) && !outputDone) {
                readStep(m_standardOutput, listener, ReadMode::Chunk);
                outputDone = m_standardOutput.isClosed() || m_standardOutput.readFailed();
            }
            if (readError && FD_ISSET(m_standardError.descriptor(), &readSet) && !errorDone) {
                readStep(m_standardError, listener, ReadMode::Chunk);
                errorDone = m_standardError.isClosed() || m_standardError.readFailed();
            }
            if (wakeRead >= 0 && FD_ISSET(wakeRead, &readSet)) {
                char bytes[2];
                [[maybe_unused]] ssize_t n = ::read(wakeRead, bytes, sizeof bytes);
            }
        }
        if (m_stopped.load()) {
            closeEverything();
            return;
        }
        running = m_task && m_task->isRunning();
        m_running.store(running);
        if (!running && !m_exitRequested.load()) {
            for (InboundPipe* pipe : {&m_standardOutput, &m_standardError}) {
                bool& done = pipe == &m_standardOutput ? outputDone : errorDone;
                if (done)
                    continue;
                readStep(*pipe, listener, ReadMode::Full);
            }
            listener.exited(static_cast<double>(m_task->terminationStatus()));
            closeEverything();
        }
    }
    dropBuffers();
    closeEverything();
}

void OSXProcess::closeEverything()
{
    std::unique_ptr<CTTask> task;
    {
        std::lock_guard<std::mutex> held(m_wakeLock);
        m_running.store(false);
        m_exitRequested.store(false);
        m_standardOutput.close();
        m_standardError.close();
        m_standardInput.close();
        closeDescriptor(m_wakeRead);
        closeDescriptor(m_wakeWrite);
        task = std::move(m_task);
    }
    // Outside the lock: the task's last act is a wake, which takes it.
    task.reset();
}

} // namespace platform
