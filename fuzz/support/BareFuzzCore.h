#pragma once
// A fuzz target's bare VM core: the page heap, a collector entered for the
// process and a core over it, with 'stackBudget' bytes of native stack
// below the maker's frame for the code under test. Made once in
// LLVMFuzzerInitialize and never torn down.

#include "gc/collector/GC.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <cstdint>

namespace qorex::fuzz {

struct BareFuzzCore {
    explicit BareFuzzCore(uintptr_t stackBudget)
    {
        KKgc::GCHeap::init(KKgc::GCHeapConfig());
        frame = new KKgc::HeapEnterFrame();
        gc = new KKgc::GC(KKgc::GCHeap::instance());
        enter = new KKgc::GCAutoEnter(gc);
        core = new OxmCore(gc);
        core->interrupts().setStackLimit(uintptr_t(__builtin_frame_address(0)) - stackBudget);
    }
    KKgc::HeapEnterFrame* frame;
    KKgc::GC* gc;
    KKgc::GCAutoEnter* enter;
    OxmCore* core;
};

} // namespace qorex::fuzz
