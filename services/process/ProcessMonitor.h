#pragma once
// The watcher of one started process: an asynchronous object of the
// player, adopted by its manager, that owns the platform process and runs
// its monitor loop on a thread of its own. What the loop reports (output,
// a closed or failed stream, the exit) comes back to the main thread as
// messages, which act on the NativeProcessObject. While the process is
// watched a root keeps that object alive.
//
// Threads: made, cancelled and deleted on the main thread; the loop and the
// listener calls on the monitor thread. The main thread waits for the loop
// only once it has posted its exit message (its last post), never while
// the loop may still post: a post takes the manager's lock, which the
// main thread may hold.

#include "platform/process/PlatformProcess.h"
#include "platform/threads/TSafeThread.h"
#include "player/core/async/ASyncManager.h"

#include <atomic>
#include <memory>

namespace KKgc { class GCRoot; }

namespace qorex {

class NativeProcessObject;

// Stream numbers of the messages.
enum class ProcessStream { Output = 1, Error = 2 };

class ProcessMonitor final : public coreplayer::ASyncObject, private platform::ProcessMonitorListener {
public:
    ProcessMonitor(coreplayer::CorePlayer* player, NativeProcessObject* target, std::shared_ptr<platform::OSXProcess> process,
        std::shared_ptr<platform::ProcessBuffer> output, std::shared_ptr<platform::ProcessBuffer> error);
    // Stops the loop and waits for the thread (which has ended by the time
    // the manager deletes a cancelled object).
    ~ProcessMonitor() override;

    // Starts the monitor thread; false when the system refuses a thread.
    [[nodiscard]] bool start();
    // Null once the exit has been processed.
    platform::OSXProcess* process() const { return m_process.get(); }
    // Shared with standard-input writes still under way.
    const std::shared_ptr<platform::OSXProcess>& sharedProcess() const { return m_process; }

    // The NativeProcessObject goes (it is being destroyed): nothing more is
    // told to it, the loop stops.
    void detach();

    // Main thread, from the messages.
    void deliverData(ProcessStream stream);
    void deliverClose(ProcessStream stream);
    void deliverReadError(ProcessStream stream);
    void deliverExit();

    // The player ends its asynchronous objects: monitoring stops, the
    // target forgets the process.
    void abort() override;
    void onCancel() override;

private:
    void standardOutputData(size_t available) override;
    void standardOutputClosed() override;
    void standardOutputReadError() override;
    void standardErrorData(size_t available) override;
    void standardErrorReadError() override;
    void standardErrorClosed() override;
    void exited(double exitCode) override;

    void releaseTarget();

    std::shared_ptr<platform::OSXProcess> m_process;
    // The buffers the loop fills stay alive as long as the loop runs.
    std::shared_ptr<platform::ProcessBuffer> m_output;
    std::shared_ptr<platform::ProcessBuffer> m_error;
    NativeProcessObject* m_target;
    std::unique_ptr<KKgc::GCRoot> m_root;
    platform::TSafeThread m_thread;
    bool m_threadStarted = false;
    std::atomic<double> m_exitCode {0};
    std::atomic<bool> m_exitKnown {false};
};

} // namespace qorex
