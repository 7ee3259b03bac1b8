#include "tools/tvxrun/ToolHeap.h"

#include "gc/config/GCConfig.h"
#include "gc/collector/SizeClasses.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"

namespace qorex::tvxrun {

namespace {

// The pages the heap starts with, and the least allocation budget of a
// collection cycle: loading the builtin library fits in it, so start-up
// does not mark a library that stays alive anyway.
constexpr uint32_t kInitialPages = 512;

// The front of the collected objects' partition that loading the builtin
// library fills (the partition's descriptors and region record, then about
// 128 pages of objects): written in with the heap's first expansion, one
// call in place of a fault per page.
constexpr uint32_t kStartupPages = 136;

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
    config.populatedInitialPages[KKgc::kKindIndexPartitions[0]] = kStartupPages;
    KKgc::GCHeap::init(config);
}

ToolHeap::PageHeap::~PageHeap() { KKgc::GCHeap::destroy(); }

ToolHeap::ToolHeap(uint32_t gcMode) : gc(KKgc::GCHeap::instance(), collectorConfig(gcMode)) { }

} // namespace qorex::tvxrun
