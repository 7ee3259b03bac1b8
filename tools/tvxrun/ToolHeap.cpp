#include "tools/tvxrun/ToolHeap.h"

#include "gc/collector/GCConfig.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"

namespace qorex::tvxrun {

namespace {

// The pages the heap starts with, and the least allocation budget of a
// collection cycle: loading the builtin library fits in it, so start-up
// does not mark a library that stays alive anyway.
constexpr uint32_t kInitialPages = 512;

KKgc::GCConfig collectorConfig(uint32_t mode)
{
    KKgc::GCConfig config;
    if (mode)
        config.mode = mode;
    config.budgetFloorPages = kInitialPages;
    return config;
}

} // namespace

ToolHeap::PageHeap::PageHeap()
{
    KKgc::GCHeapConfig config;
    config.initialPages = kInitialPages;
    KKgc::GCHeap::init(config);
}

ToolHeap::PageHeap::~PageHeap() { KKgc::GCHeap::destroy(); }

ToolHeap::ToolHeap(uint32_t gcMode) : gc(KKgc::GCHeap::instance(), collectorConfig(gcMode)) { }

} // namespace qorex::tvxrun
