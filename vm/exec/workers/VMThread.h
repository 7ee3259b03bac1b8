#pragma once
// A thread of the VM over pthreads. The thread object must outlive its
// thread: the destructor waits until the thread has finished and no joiner
// remains. The thread is detached when its work ends; joining waits for the
// finished state, not for the pthread. Waits are stoppable (Safepoint).

#include "vm/exec/workers/RecursiveMonitor.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qorex {

class Runnable {
public:
    virtual ~Runnable() = default;
    virtual void run() = 0;
};

class VMThread {
public:
    enum class State : int32_t { NotStarted = 0, Started = 1, Finished = 2 };

    static constexpr size_t kDefaultStackSize = 0x200000;

    // 'runnable' must live until the thread has finished. The name is
    // "Thread-<n>", n counting every thread object made in the process from 1.
    explicit VMThread(Runnable* runnable);
    virtual ~VMThread();
    VMThread(const VMThread&) = delete;
    VMThread& operator=(const VMThread&) = delete;

    void setName(const char* name) { m_name = name ? name : ""; }
    const char* name() const { return m_name.c_str(); }

    // Starts with a stack of kDefaultStackSize bytes. False when the
    // attributes cannot be made, the thread was started already or cannot be created.
    bool start();
    bool startWithAttributes(vmpi_thread_attr_t* attributes);

    // Returns once the runnable has returned (at once when never started).
    void join();

    State state();
    // The pthread of a started thread.
    vmpi_thread_t handle();

    // The VMThread running on the calling thread, or null.
    static VMThread* current();

private:
    static void* threadMain(void* argument);

    Runnable* m_runnable;
    std::string m_name;
    vmpi_thread_t m_handle {};
    State m_state = State::NotStarted;   // guarded by m_monitor
    RecursiveMonitor m_monitor;
    bool m_started = false;
    int32_t m_joiners = 0;
};

} // namespace qorex
