#include "tools/tvxrun/ToolHeap.h"

#include "gc/collector/GCConfig.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"

namespace qorex::tvxrun {

namespace {

KKgc::GCConfig collectorConfig(uint32_t mode)
{
    KKgc::GCConfig config;
    if (mode)
        config.mode = mode;
    return config;
}

} // namespace

ToolHeap::PageHeap::PageHeap()
{
    KKgc::GCHeapConfig config;
    config.initialPages = 1024;
    KKgc::GCHeap::init(config);
}

ToolHeap::PageHeap::~PageHeap() { KKgc::GCHeap::destroy(); }

ToolHeap::ToolHeap(uint32_t gcMode) : gc(KKgc::GCHeap::instance(), collectorConfig(gcMode)) { }

} // namespace qorex::tvxrun
