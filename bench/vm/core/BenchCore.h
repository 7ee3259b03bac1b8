#pragma once
// A page heap, an enter frame, an entered collector and a VM core for one
// benchmark fixture, torn down in reverse order.

#include "gc/collector/GC.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <memory>

namespace qorex::bench {

class BenchCore {
public:
    BenchCore()
    {
        KKgc::GCHeapConfig config;
        config.initialPages = 1024;
        KKgc::GCHeap::init(config);
        m_frame = std::make_unique<KKgc::HeapEnterFrame>();
        m_gc = std::make_unique<KKgc::GC>(KKgc::GCHeap::instance());
        m_enter = std::make_unique<KKgc::GCAutoEnter>(m_gc.get());
        m_core = std::make_unique<OxmCore>(m_gc.get());
    }
    ~BenchCore()
    {
        m_core.reset();
        m_enter.reset();
        m_gc.reset();
        m_frame.reset();
        KKgc::GCHeap::destroy();
    }
    BenchCore(const BenchCore&) = delete;
    BenchCore& operator=(const BenchCore&) = delete;

    KKgc::GC* gc() const { return m_gc.get(); }
    OxmCore* core() const { return m_core.get(); }

private:
    std::unique_ptr<KKgc::HeapEnterFrame> m_frame;
    std::unique_ptr<KKgc::GC> m_gc;
    std::unique_ptr<KKgc::GCAutoEnter> m_enter;
    std::unique_ptr<OxmCore> m_core;
};

} // namespace qorex::bench
