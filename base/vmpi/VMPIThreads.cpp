#include "base/vmpi/VMPIThreads.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

extern "C" void* __libc_stack_end;

bool VMPI_tlsCreate(vmpi_tls_key_t* key)
{
    return pthread_key_create(key, nullptr) == 0;
}

void VMPI_tlsDestroy(vmpi_tls_key_t key)
{
    pthread_key_delete(key);
}

void* VMPI_tlsGetValue(vmpi_tls_key_t key)
{
    return pthread_getspecific(key);
}

void VMPI_tlsSetValue(vmpi_tls_key_t key, void* value)
{
    pthread_setspecific(key, value);
}

bool VMPI_initThreadAttributes(vmpi_thread_attr_t* attributes)
{
    return pthread_attr_init(attributes) == 0;
}

bool VMPI_setThreadStackSize(vmpi_thread_attr_t* attributes, size_t size)
{
    return pthread_attr_setstacksize(attributes, size) == 0;
}

bool VMPI_startThread(vmpi_thread_t* thread, vmpi_thread_attr_t* attributes, vmpi_thread_start_t function, void* argument)
{
    return pthread_create(thread, attributes, function, argument) == 0;
}

bool VMPI_detachThread(vmpi_thread_t thread)
{
    return pthread_detach(thread) == 0;
}

bool VMPI_recursiveMutexInit(vmpi_mutex_t* mutex)
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        return false;
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    bool ok = pthread_mutex_init(mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return ok;
}

void VMPI_recursiveMutexDestroy(vmpi_mutex_t* mutex)
{
    pthread_mutex_destroy(mutex);
}

bool VMPI_condVarInit(vmpi_condvar_t* condition)
{
    pthread_condattr_t attributes;
    if (pthread_condattr_init(&attributes) != 0)
        return false;
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    bool ok = pthread_cond_init(condition, &attributes) == 0;
    pthread_condattr_destroy(&attributes);
    return ok;
}

void VMPI_condVarDestroy(vmpi_condvar_t* condition)
{
    pthread_cond_destroy(condition);
}

void VMPI_waitCondition(vmpi_condvar_t* condition, vmpi_mutex_t* mutex)
{
    pthread_cond_wait(condition, mutex);
}

timespec VMPI_relativeWait(uint32_t milliseconds)
{
    timespec wait;
    wait.tv_sec = milliseconds / 1000;
    wait.tv_nsec = long(milliseconds % 1000) * 1000000L;
    return wait;
}

bool VMPI_waitConditionFor(vmpi_condvar_t* condition, vmpi_mutex_t* mutex, uint32_t milliseconds)
{
    timespec wait = VMPI_relativeWait(milliseconds);
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += wait.tv_sec;
    deadline.tv_nsec += wait.tv_nsec;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        deadline.tv_sec += 1;
    }
    return pthread_cond_timedwait(condition, mutex, &deadline) == ETIMEDOUT;
}

void VMPI_condVarBroadcast(vmpi_condvar_t* condition)
{
    pthread_cond_broadcast(condition);
}

void VMPI_condVarSignal(vmpi_condvar_t* condition)
{
    pthread_cond_signal(condition);
}

namespace {

// The main thread's stack as the system reports it, without reading the
// process's memory map (which costs a start-up a fifth of a millisecond):
// the top is the page above the stack's end at start-up, the low end the
// stack's size limit (in whole pages) below the end of the stack's mapping,
// which ends right above the program's file name, the first string the
// kernel puts there. False off the main thread, or without a finite limit.
bool mainThreadStackRange(uintptr_t* low, size_t* size)
{
    if (getpid() != gettid())
        return false;
    rlimit limit {};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    auto* execFn = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (!execFn)
        return false;
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t mappingEnd = (uintptr_t(execFn) + std::strlen(execFn) + 1 + sizeof(void*) + page - 1) & ~(page - 1);
    uintptr_t top = (uintptr_t(__libc_stack_end) & ~(page - 1)) + page;
    uintptr_t reach = uintptr_t(limit.rlim_cur) & ~(page - 1);
    if (top > mappingEnd || reach > mappingEnd || mappingEnd - reach >= top)
        return false;
    *low = mappingEnd - reach;
    *size = top - *low;
    return true;
}

// The calling thread's stack as [low, low + size); both 0 when unknown.
// Asked once per thread: for the main thread the system would read the
// process's memory map to answer, and every collection asks.
void threadStackRange(uintptr_t* low, size_t* size)
{
    struct Range {
        bool known = false;
        uintptr_t low = 0;
        size_t size = 0;
    };
    thread_local Range range;
    if (!range.known && mainThreadStackRange(&range.low, &range.size))
        range.known = true;
    if (!range.known) {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* start = nullptr;
            pthread_attr_getstack(&attributes, &start, &range.size);
            pthread_attr_destroy(&attributes);
            range.low = uintptr_t(start);
            range.known = true;
        }
    }
    *low = range.low;
    *size = range.size;
}

} // namespace

uintptr_t VMPI_threadStackBase()
{
    uintptr_t low;
    size_t size;
    threadStackRange(&low, &size);
    return low + size;
}

uintptr_t VMPI_threadStackLimit()
{
    uintptr_t low;
    size_t size;
    threadStackRange(&low, &size);
    return low;
}

struct VMPIIntervalTimer {
    std::atomic<uint32_t> interval;
    VMPIIntervalCallback* callback;
    vmpi_thread_t thread;
    // Lets stop wake a sleeping thread at once instead of waiting out the interval.
    vmpi_mutex_t mutex;
    vmpi_condvar_t wake;
};

static void* intervalThreadMain(void* argument)
{
    auto* timer = static_cast<VMPIIntervalTimer*>(argument);
    for (;;) {
        uint32_t interval = timer->interval.load(std::memory_order_acquire);
        if (interval == 0)
            break;
        pthread_mutex_lock(&timer->mutex);
        bool timedOut = timer->interval.load(std::memory_order_acquire) != 0
            && VMPI_waitConditionFor(&timer->wake, &timer->mutex, interval);
        pthread_mutex_unlock(&timer->mutex);
        if (timedOut && timer->interval.load(std::memory_order_acquire) != 0)
            timer->callback->tick();
    }
    return nullptr;
}

VMPIIntervalTimer* VMPI_startIntervalThread(uint32_t milliseconds, VMPIIntervalCallback* callback)
{
    auto* timer = new (std::nothrow) VMPIIntervalTimer;
    if (!timer)
        return nullptr;
    timer->interval.store(milliseconds, std::memory_order_relaxed);
    timer->callback = callback;
    pthread_mutex_init(&timer->mutex, nullptr);
    VMPI_condVarInit(&timer->wake);
    if (!VMPI_startThread(&timer->thread, nullptr, intervalThreadMain, timer)) {
        VMPI_condVarDestroy(&timer->wake);
        pthread_mutex_destroy(&timer->mutex);
        delete timer;
        return nullptr;
    }
    return timer;
}

void VMPI_stopIntervalThread(VMPIIntervalTimer* timer)
{
    if (!timer)
        return;
    pthread_mutex_lock(&timer->mutex);
    timer->interval.store(0, std::memory_order_release);
    VMPI_condVarSignal(&timer->wake);
    pthread_mutex_unlock(&timer->mutex);
    pthread_join(timer->thread, nullptr);
    VMPI_condVarDestroy(&timer->wake);
    pthread_mutex_destroy(&timer->mutex);
    delete timer;
}
