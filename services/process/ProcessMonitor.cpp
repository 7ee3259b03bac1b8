#include "services/process/ProcessMonitor.h"

#include "gc/roots/GCRoot.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/player/PlayerFacts.h"
#include "services/process/NativeProcessObject.h"

namespace qorex {

namespace {

class ProcessMessage final : public coreplayer::NetworkASyncMessageImpl {
public:
    enum class Kind { Data, Close, ReadError, Exit };
    ProcessMessage(Kind kind, ProcessStream stream) : NetworkASyncMessageImpl(0), m_kind(kind), m_stream(stream) { }

    void run(coreplayer::ASyncObject* target) override
    {
        auto* monitor = static_cast<ProcessMonitor*>(target);
        switch (m_kind) {
        case Kind::Data: monitor->deliverData(m_stream); break;
        case Kind::Close: monitor->deliverClose(m_stream); break;
        case Kind::ReadError: monitor->deliverReadError(m_stream); break;
        case Kind::Exit: monitor->deliverExit(); break;
        }
    }

private:
    Kind m_kind;
    ProcessStream m_stream;
};

using Kind = ProcessMessage::Kind;

} // namespace

ProcessMonitor::ProcessMonitor(coreplayer::CorePlayer* player, NativeProcessObject* target,
    std::shared_ptr<platform::OSXProcess> process, std::shared_ptr<platform::ProcessBuffer> output,
    std::shared_ptr<platform::ProcessBuffer> error)
    : ASyncObject(coreplayer::asyncOwnerOf(player))
    , m_process(std::move(process))
    , m_output(std::move(output))
    , m_error(std::move(error))
    , m_target(target)
    , m_root(std::make_unique<KKgc::GCRoot>(target->gc(), &m_target, sizeof m_target))
    , m_thread(platform::ThreadType::Untyped, platform::TSafeThread::HeapGuard::None)
{
}

ProcessMonitor::~ProcessMonitor()
{
    if (m_process)
        m_process->stop();
    m_thread.join();
    m_process.reset();
}

bool ProcessMonitor::start()
{
    setIdle(false);
    m_threadStarted = m_thread.start(
        [this](platform::TSafeThread&) {
            m_process->monitor(*this);
            if (!m_process->isStopped())
                postMessage(new ProcessMessage(Kind::Exit, ProcessStream::Output));
            setIdle(true);
        },
        "process monitor");
    if (!m_threadStarted)
        setIdle(true);
    return m_threadStarted;
}

void ProcessMonitor::standardOutputData(size_t) { postMessage(new ProcessMessage(Kind::Data, ProcessStream::Output)); }
void ProcessMonitor::standardOutputClosed() { postMessage(new ProcessMessage(Kind::Close, ProcessStream::Output)); }
void ProcessMonitor::standardOutputReadError() { postMessage(new ProcessMessage(Kind::ReadError, ProcessStream::Output)); }
void ProcessMonitor::standardErrorData(size_t) { postMessage(new ProcessMessage(Kind::Data, ProcessStream::Error)); }
void ProcessMonitor::standardErrorClosed() { postMessage(new ProcessMessage(Kind::Close, ProcessStream::Error)); }
void ProcessMonitor::standardErrorReadError() { postMessage(new ProcessMessage(Kind::ReadError, ProcessStream::Error)); }

void ProcessMonitor::exited(double exitCode)
{
    m_exitCode.store(exitCode);
    m_exitKnown.store(true);
}

void ProcessMonitor::deliverData(ProcessStream stream)
{
    if (m_target)
        m_target->outputArrived(stream);
}

void ProcessMonitor::deliverClose(ProcessStream stream)
{
    if (m_target)
        m_target->streamClosed(stream);
}

void ProcessMonitor::deliverReadError(ProcessStream stream)
{
    if (m_target)
        m_target->streamFailed(stream);
}

void ProcessMonitor::deliverExit()
{
    // The loop has posted its last message: waiting for its thread is short.
    m_thread.join();
    m_process.reset();
    if (NativeProcessObject* target = m_target)
        target->processExited(this, m_exitCode.load(), m_exitKnown.load());
    releaseTarget();
    if (!cancelled())
        cancelAndRelease();
}

void ProcessMonitor::detach()
{
    m_target = nullptr;
    if (m_process)
        m_process->stop();
    if (!cancelled())
        cancelAndRelease();
}

void ProcessMonitor::abort()
{
    if (m_process)
        m_process->stop();
}

void ProcessMonitor::onCancel()
{
    if (m_process)
        m_process->stop();
    if (NativeProcessObject* target = m_target) {
        m_target = nullptr;
        target->monitorGone(this);
    }
    releaseTarget();
}

void ProcessMonitor::releaseTarget()
{
    m_target = nullptr;
    m_root.reset();
}

} // namespace qorex
