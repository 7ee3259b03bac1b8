#pragma once
// The process-wide runtime of a fuzz target: the page heap, a collector,
// a core and the mini runtime (with the target's extensions) over one
// rooted domain, with half a megabyte of native stack below the caller for
// the code under test. Made once in LLVMFuzzerInitialize, torn down at exit.

#include "tests/vm/support/MiniRuntime.h"
#include "gc/collector/GC.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex::fuzz {

struct MiniFuzzRuntime {
    explicit MiniFuzzRuntime(test::MiniRuntime::Extensions extensions = {})
    {
        KKgc::GCHeap::init(KKgc::GCHeapConfig());
        frame = new KKgc::HeapEnterFrame();
        gc = new KKgc::GC(KKgc::GCHeap::instance());
        enter = new KKgc::GCAutoEnter(gc);
        core = new OxmCore(gc);
        domainRoot = new KKgc::GCRoot(gc, domain, sizeof domain);
        domain[0] = Domain::create(core, nullptr);
        builtins = new test::MiniRuntime(core, domain[0], false, std::move(extensions));
        core->interrupts().setStackLimit(uintptr_t(__builtin_frame_address(0)) - 512 * 1024);
    }
    // At exit: the collector finalizes what it holds (the block's pool among them).
    ~MiniFuzzRuntime()
    {
        delete builtins;
        delete domainRoot;
        delete core;
        delete enter;
        delete gc;
        delete frame;
        KKgc::GCHeap::destroy();
    }
    MiniFuzzRuntime(const MiniFuzzRuntime&) = delete;
    MiniFuzzRuntime& operator=(const MiniFuzzRuntime&) = delete;

    KKgc::HeapEnterFrame* frame;
    KKgc::GC* gc;
    KKgc::GCAutoEnter* enter;
    OxmCore* core;
    Domain* domain[1] = {};
    KKgc::GCRoot* domainRoot;
    test::MiniRuntime* builtins;
};

} // namespace qorex::fuzz
