#pragma once
// Threads, thread-local keys, mutexes and condition variables of the platform
// (pthreads). Condition variables run on CLOCK_MONOTONIC, so timed waits do
// not move with the wall clock.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <pthread.h>

using vmpi_thread_t = pthread_t;
using vmpi_thread_attr_t = pthread_attr_t;
using vmpi_thread_start_t = void* (*)(void*);
using vmpi_tls_key_t = pthread_key_t;
using vmpi_mutex_t = pthread_mutex_t;
using vmpi_condvar_t = pthread_cond_t;

bool VMPI_tlsCreate(vmpi_tls_key_t* key);
void VMPI_tlsDestroy(vmpi_tls_key_t key);
void* VMPI_tlsGetValue(vmpi_tls_key_t key);
void VMPI_tlsSetValue(vmpi_tls_key_t key, void* value);

bool VMPI_initThreadAttributes(vmpi_thread_attr_t* attributes);
bool VMPI_setThreadStackSize(vmpi_thread_attr_t* attributes, size_t size);
// 'attributes' may be null.
bool VMPI_startThread(vmpi_thread_t* thread, vmpi_thread_attr_t* attributes, vmpi_thread_start_t function, void* argument);
bool VMPI_detachThread(vmpi_thread_t thread);

// A mutex that the owning thread may lock again.
bool VMPI_recursiveMutexInit(vmpi_mutex_t* mutex);
void VMPI_recursiveMutexDestroy(vmpi_mutex_t* mutex);

bool VMPI_condVarInit(vmpi_condvar_t* condition);
void VMPI_condVarDestroy(vmpi_condvar_t* condition);
void VMPI_waitCondition(vmpi_condvar_t* condition, vmpi_mutex_t* mutex);
// Waits at most 'milliseconds'; true when the wait timed out.
bool VMPI_waitConditionFor(vmpi_condvar_t* condition, vmpi_mutex_t* mutex, uint32_t milliseconds);
void VMPI_condVarBroadcast(vmpi_condvar_t* condition);
void VMPI_condVarSignal(vmpi_condvar_t* condition);

// The relative wait of VMPI_waitConditionFor: milliseconds / 1000 seconds and
// (milliseconds mod 1000) * 1,000,000 nanoseconds.
timespec VMPI_relativeWait(uint32_t milliseconds);

// The highest address of the calling thread's stack (pthread_getattr_np).
uintptr_t VMPI_threadStackBase();
// The lowest address of the calling thread's stack (the stack grows toward it).
uintptr_t VMPI_threadStackLimit();

// A thread that calls 'tick' every interval until stopped.
class VMPIIntervalCallback {
public:
    virtual ~VMPIIntervalCallback() = default;
    virtual void tick() = 0;
};
struct VMPIIntervalTimer;

// Null when the thread cannot be started.
VMPIIntervalTimer* VMPI_startIntervalThread(uint32_t milliseconds, VMPIIntervalCallback* callback);
// Stops the thread, waits for it to end and frees the record.
void VMPI_stopIntervalThread(VMPIIntervalTimer* timer);
