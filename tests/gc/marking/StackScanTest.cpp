// Conservative scanning of the native stack: a node referenced only from a
// local, or only from a callee-saved register, survives a collection that
// scans the stack, and is reclaimed once nothing refers to it any more.

#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>

// Calls fn(argument) with 'hidden' ^ 'key' in r12 and nowhere else: the
// caller holds only the hidden form, and r12 is callee-saved, so below this
// frame the pointer lives in r12 or in the save slots of the callees.
extern "C" void callWithPointerInR12(void (*fn)(void*), void* argument, uintptr_t hidden, uintptr_t key);
asm(R"(
    .text
    .globl callWithPointerInR12
    .type callWithPointerInR12, @function
callWithPointerInR12:
    pushq %r12
    movq %rdx, %r12
    xorq %rcx, %r12
    xorl %edx, %edx
    xorl %ecx, %ecx
    movq %rdi, %rax
    movq %rsi, %rdi
    xorl %esi, %esi
    call *%rax
    popq %r12
    ret
    .size callWithPointerInR12, .-callWithPointerInR12
)");

namespace KKgc::test {

namespace {

constexpr uintptr_t kKey = 0x5a5a5a5a5a5a5a5aull;

struct Probe {
    GC* gc;
    const FinalizationLog* log;
    uint32_t id;
    bool survived = false;
};

__attribute__((noinline)) uintptr_t allocateHidden(GC* gc, uint32_t id)
{
    return reinterpret_cast<uintptr_t>(newNode(gc, id)) ^ kKey;
}

__attribute__((noinline)) void collectAndObserve(void* argument)
{
    auto* probe = static_cast<Probe*>(argument);
    probe->gc->collect();
    probe->survived = !probe->log->finalized(probe->id);
}

__attribute__((noinline)) void holdInLocal(Probe* probe)
{
    [[maybe_unused]] Node* volatile local = newNode(probe->gc, probe->id);
    probe->gc->collect();
    probe->survived = !probe->log->finalized(probe->id);
    local = nullptr;
}

} // namespace

TEST(StackScan, ObjectHeldByALocalSurvivesUntilTheFunctionReturns)
{
    GCConfig config;
    config.mode = GCConfig::kModeNonIncremental;
    TestCollector gc(config);
    FinalizationLog log;
    Probe probe { gc.get(), &log, 7 };
    holdInLocal(&probe);
    EXPECT_TRUE(probe.survived);
    clearStackBelow();
    gc->collect();
    EXPECT_TRUE(log.finalized(7));
}

TEST(StackScan, ObjectHeldOnlyByACalleeSavedRegisterSurvives)
{
    GCConfig config;
    config.mode = GCConfig::kModeNonIncremental;
    TestCollector gc(config);
    FinalizationLog log;
    Probe probe { gc.get(), &log, 9 };
    uintptr_t hidden = allocateHidden(gc.get(), 9);
    clearStackBelow();
    callWithPointerInR12(&collectAndObserve, &probe, hidden, kKey);
    EXPECT_TRUE(probe.survived);
    clearStackBelow();
    gc->collect();
    EXPECT_TRUE(log.finalized(9));
}

TEST(StackScan, CollectionWithoutStackScanIgnoresTheStack)
{
    TestCollector gc;
    FinalizationLog log;
    [[maybe_unused]] Node* volatile local = newNode(gc.get(), 3);
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_TRUE(log.finalized(3));
    local = nullptr;
}

} // namespace KKgc::test
