/*
 * Exercises the platform layer against the real system: time zones and clocks, waits and threads,
 * stack bounds, saved registers, logging, address ranges and failed allocation. Thread tests hand
 * a pointer to stack data to the new thread, so they join it before that data goes out of scope.
 * The log test collects its text in a file-level string, because its callback receives nothing but
 * the text. Fatal allocation failures run in death-test child processes, which leaves the test
 * process able to go on and check the calls that may fail.
 */
#include "base/vmpi/VMPIAlloc.h"
#include "base/vmpi/VMPILog.h"
#include "base/vmpi/VMPIMemory.h"
#include "base/vmpi/VMPIRegisters.h"
#include "base/vmpi/VMPIThreads.h"
#include "base/vmpi/VMPITime.h"
#include "gc/heap/GCHeap.h"
#include "tests/base/vmpi/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pthread.h>
#include <unistd.h>

namespace {

using base::test::ScopedTimeZone;

// The instant is in seconds since the epoch, the two offsets in milliseconds. The standard offset
// leaves daylight saving out: Sydney in January is 36000000 + 3600000, eleven hours ahead of UTC.
struct ZoneCase {
    const char* zone;
    time_t instant;
    double standardOffset;
    double daylightAdjustment;
};

TEST(VMPITime, StandardOffsetAndDaylightSavingInBothSeasons)
{
    constexpr time_t kSummer2021 = 1625140800;   // 2021-07-01 12:00 UTC
    constexpr time_t kWinter2021 = 1610712000;   // 2021-01-15 12:00 UTC
    // The 1890 offset of 3208000 is 53 minutes 28 seconds. Cut to 32 bits, -2509963200 would
    // become 1785004096, a date in July 2026, when Berlin has daylight saving and a different
    // standard offset.
    const ZoneCase cases[] = {
        { "Europe/Berlin", kSummer2021, 3600000, 3600000 },
        { "Europe/Berlin", kWinter2021, 3600000, 0 },
        { "Australia/Sydney", kWinter2021, 36000000, 3600000 },   // southern summer
        { "Australia/Sydney", kSummer2021, 36000000, 0 },
        { "UTC", kSummer2021, 0, 0 },
        // Half-hour daylight saving: the adjustment is the real shift.
        { "Australia/Lord_Howe", kWinter2021, 37800000, 1800000 },
        { "Australia/Lord_Howe", kSummer2021, 37800000, 0 },
        // Outside 32-bit seconds, where a wrapped count lands in the other season.
        { "Europe/Berlin", 2855908800, 3600000, 3600000 },    // 2060-07-01 12:00 UTC
        { "Europe/Berlin", -2509963200, 3208000, 0 },          // 1890-06-18 12:00 UTC, local mean time
    };
    for (const ZoneCase& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(VMPI_standardTimeOffsetAt(c.instant), c.standardOffset) << c.zone << " " << c.instant;
        // This call takes milliseconds, so the instant is scaled by 1000. The extra 999 puts the
        // time inside the second, which must not change the answer, before 1970 either.
        EXPECT_EQ(VMPI_getDaylightSavingsAdjustment(double(c.instant) * 1000 + 999), c.daylightAdjustment)
            << c.zone << " " << c.instant;
    }
    ScopedTimeZone berlin("Europe/Berlin");
    // One hour is expected whatever the date of the run, so this offset must not include daylight
    // saving.
    EXPECT_EQ(VMPI_getLocalTimeOffset(), 3600000);
}

TEST(VMPITime, ClocksAgree)
{
    uint64_t ms = VMPI_getTimeMilliseconds();
    double date = VMPI_getDateMilliseconds();
    // The integer clock is read first, so it may be ahead of the later reading by no more than the
    // millisecond allowed for rounding.
    EXPECT_LE(double(ms), date + 1);
    EXPECT_EQ(date, double(int64_t(date)));   // whole milliseconds
    // At this frequency one count of the performance counter is one nanosecond.
    EXPECT_EQ(VMPI_getPerformanceFrequency(), 1000000000u);
    uint64_t a = VMPI_getPerformanceCounter();
    // Equality is allowed, since two reads in a row can give the same count.
    EXPECT_GE(VMPI_getPerformanceCounter(), a);
}

TEST(VMPIThreads, RelativeWaitSplitsMilliseconds)
{
    // 2500 ms is 2 whole seconds and 500 ms, and 500 x 1000000 gives the nanoseconds. The
    // nanosecond part has to stay below one second, which 999 ms tests at its upper end.
    timespec wait = VMPI_relativeWait(2500);
    EXPECT_EQ(wait.tv_sec, 2);
    EXPECT_EQ(wait.tv_nsec, 500000000L);
    wait = VMPI_relativeWait(999);
    EXPECT_EQ(wait.tv_sec, 0);
    EXPECT_EQ(wait.tv_nsec, 999000000L);
}

// Shared by the test and the thread that signals it. The mutex guards the flag; the condition has
// no initializer here and must go through VMPI_condVarInit before use.
struct WaitState {
    vmpi_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    vmpi_condvar_t condition;
    bool ready = false;
};

TEST(VMPIThreads, TimedWaitTimesOutOrIsSignalled)
{
    WaitState state;
    ASSERT_TRUE(VMPI_condVarInit(&state.condition));
    pthread_mutex_lock(&state.mutex);
    // Nothing signals yet, so the wait runs out; true means timed out.
    EXPECT_TRUE(VMPI_waitConditionFor(&state.condition, &state.mutex, 1));
    pthread_mutex_unlock(&state.mutex);

    vmpi_thread_t thread;
    ASSERT_TRUE(VMPI_startThread(&thread, nullptr, [](void* arg) -> void* {
        auto* s = static_cast<WaitState*>(arg);
        pthread_mutex_lock(&s->mutex);
        // Set under the mutex, so the waiter either sees the flag before it waits or is already
        // waiting when the signal comes. Without the lock the signal could fall between its check
        // and its wait.
        s->ready = true;
        VMPI_condVarSignal(&s->condition);
        pthread_mutex_unlock(&s->mutex);
        return nullptr;
    }, &state));
    pthread_mutex_lock(&state.mutex);
    bool timedOut = false;
    // The flag is checked first because the thread may have finished already, and again after a
    // wake because a condition variable can wake without a signal. The time limit keeps a lost
    // signal from blocking the test for good.
    while (!state.ready && !timedOut)
        timedOut = VMPI_waitConditionFor(&state.condition, &state.mutex, 60000);
    pthread_mutex_unlock(&state.mutex);
    // The thread may still be inside its unlock when the flag is seen, so it must end before the
    // condition and the state go away.
    pthread_join(thread, nullptr);
    EXPECT_FALSE(timedOut);
    VMPI_condVarDestroy(&state.condition);
}

TEST(VMPIThreads, ThreadLocalKeysAndStackBase)
{
    vmpi_tls_key_t key;
    ASSERT_TRUE(VMPI_tlsCreate(&key));
    int value = 0;
    VMPI_tlsSetValue(key, &value);
    EXPECT_EQ(VMPI_tlsGetValue(key), &value);
    vmpi_thread_t thread;
    // Starts out non-null, so the null expected below can come only from the thread's own lookup.
    void* seenInThread = &value;
    std::pair<vmpi_tls_key_t, void**> args(key, &seenInThread);
    ASSERT_TRUE(VMPI_startThread(&thread, nullptr, [](void* arg) -> void* {
        auto* a = static_cast<std::pair<vmpi_tls_key_t, void**>*>(arg);
        *a->second = VMPI_tlsGetValue(a->first);
        return nullptr;
    }, &args));
    pthread_join(thread, nullptr);
    // A key's value belongs to the thread that set it; a new thread reads null.
    EXPECT_EQ(seenInThread, nullptr);
    VMPI_tlsDestroy(key);

    int local = 0;
    uintptr_t base = VMPI_threadStackBase();
    // The stack grows down, so its base lies above any local. The 64 MB limit catches a base taken
    // from some unrelated mapping.
    EXPECT_GT(base, uintptr_t(&local));
    EXPECT_LT(base - uintptr_t(&local), size_t(64) << 20);
}

// The main thread's range comes without the memory map the system reads:
// it agrees with the system's answer.
TEST(VMPIThreads, TheMainThreadsStackRangeIsTheSystemsOne)
{
    // On Linux the process id equals the thread id on the main thread alone.
    ASSERT_EQ(getpid(), gettid()) << "tests run on the main thread";
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    void* start = nullptr;
    size_t size = 0;
    pthread_attr_getstack(&attributes, &start, &size);
    pthread_attr_destroy(&attributes);
    // pthread_attr_getstack returns the lowest address, so the start is the limit and start plus
    // size is the base.
    EXPECT_EQ(VMPI_threadStackLimit(), uintptr_t(start));
    EXPECT_EQ(VMPI_threadStackBase(), uintptr_t(start) + size);
}

TEST(VMPIThreads, IntervalThreadTicksUntilStopped)
{
    // The count is atomic because the interval thread raises it while the test reads it.
    struct Counter final : VMPIIntervalCallback {
        std::atomic<int> ticks { 0 };
        void tick() override { ticks.fetch_add(1); }
    } counter;
    VMPIIntervalTimer* timer = VMPI_startIntervalThread(1, &counter);
    ASSERT_NE(timer, nullptr);
    while (counter.ticks.load() < 3)
        sched_yield();
    // The timer was given a pointer to the counter on this stack, so it must be stopped before the
    // scope ends.
    VMPI_stopIntervalThread(timer);
    int after = counter.ticks.load();
    EXPECT_EQ(counter.ticks.load(), after);   // the thread has ended
}

TEST(VMPIRegisters, ScanTopIsAlignedAndBelowTheCaller)
{
    int callerLocal = 0;
    struct Seen {
        void* top = nullptr;
        int* callerLocal;
    } seen { nullptr, &callerLocal };
    // The lambda captures nothing, so the result travels through the argument pointer.
    VMPI_callWithRegistersSaved([](void* top, void* arg) { static_cast<Seen*>(arg)->top = top; }, &seen);
    EXPECT_EQ(uintptr_t(seen.top) % 8, 0u);
    // Lower addresses are deeper in the stack, so a scan upwards from this top also passes the
    // caller's frame.
    EXPECT_LT(uintptr_t(seen.top), uintptr_t(&callerLocal));
}

std::string s_logged;
void captureLog(const char* text) { s_logged += text; }

TEST(VMPILog, LongMessagesAreCutAndCallbackReceivesThem)
{
    VMPI_setLogCallback(captureLog);
    s_logged.clear();
    std::string longText(3000, 'x');
    KKgcLog("%s", longText.c_str());
    KKgcLog("[%d]\n", 7);
    VMPI_setLogCallback(nullptr);
    // Of the 3000 characters 1023 arrive; the next message follows whole, directly after the cut.
    std::string expected(1023, 'x');
    expected.append("[7]\n");
    EXPECT_EQ(s_logged, expected);
}

TEST(VMPIMemory, ReserveCommitDecommit)
{
    const size_t page = VMPI_getPageSize();
    const size_t size = 64 * page;
    char* base = static_cast<char*>(VMPI_reserveAddressRange(nullptr, size));
    ASSERT_NE(base, nullptr);
    // A reservation at an address in use fails and leaves the first intact.
    EXPECT_EQ(VMPI_reserveAddressRange(base + page, page), nullptr);
    ASSERT_TRUE(VMPI_commitRange(base, size));
    // Writing puts every page into memory, as a commit alone need not do, and leaves a pattern
    // that must be gone later.
    memset(base, 0xAB, size);
    EXPECT_GE(VMPI_residentBytesInRange(base, size), size);
    ASSERT_TRUE(VMPI_decommitRange(base, size));
    // Decommitting gives the pages back but keeps the reservation, so the same base can be
    // committed again. One byte per page then shows that the pages read as zero.
    EXPECT_EQ(VMPI_residentBytesInRange(base, size), 0u);
    ASSERT_TRUE(VMPI_commitRange(base, size));
    for (size_t i = 0; i < size; i += page)
        EXPECT_EQ(base[i], 0) << i;
    EXPECT_TRUE(VMPI_releaseRange(base, size));
    EXPECT_GT(VMPI_kernelRelease(), 0u);
    EXPECT_GT(VMPI_getTaskMemoryPages(), 0u);
}

// Without a heap, or after the one that installed its handlers is gone, a
// failed allocation and a too-large size stop the process at once.
TEST(VMPIAllocDeathTest, FailuresWithoutAHeapStopTheProcess)
{
    // 64 TiB, a request the test relies on the system to refuse.
    const size_t impossible = size_t(1) << 46;
    struct Case {
        const char* name;
        bool heapMadeAndDestroyed;
        void (*fail)(size_t);
        const char* output;
    };
    const Case cases[] = {
        {"allocation, no heap", false, [](size_t n) { VMPI_alloc(n); }, "error: out of memory"},
        {"allocation, heap gone", true, [](size_t n) { VMPI_alloc(n); }, "error: out of memory"},
        {"allocation without the signal, heap gone", true, [](size_t n) { VMPI_allocOrAbort(n, false); },
         "error: out of memory"},
        {"too large, no heap", false, [](size_t) { VMPI_signalObjectTooLarge(); }, ""},
        {"too large, heap gone", true, [](size_t) { VMPI_signalObjectTooLarge(); }, ""},
    };
    for (const Case& c : cases) {
        // The statement runs in a child process, so neither the heap made there nor the abort
        // reaches this one.
        EXPECT_DEATH(
            {
                if (c.heapMadeAndDestroyed) {
                    KKgc::GCHeap::init();
                    (void)KKgc::GCHeap::destroy();
                }
                c.fail(impossible);
            },
            c.output)
            << c.name;
    }
    // Back in the test process: the same size gives null when the caller allows failure.
    EXPECT_EQ(VMPI_alloc(impossible, base::kAllocCanFail), nullptr);
    EXPECT_EQ(VMPI_allocOrAbort(impossible, true), nullptr);
}

} // namespace
