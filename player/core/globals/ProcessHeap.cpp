#include "player/core/globals/ProcessHeap.h"

#include "base/FatalStop.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"
#include "player/core/globals/CTGlobals.h"
#include "platform/security/SecureRandomSource.h"

#include <mutex>

namespace coreplayer {

namespace {

// Serialises the creation between start-up and player creation on several
// threads (GCHeap::init takes the heap's spin lock itself).
std::mutex s_heapCreationLock;

} // namespace

bool createProcessHeap(uint32_t initialPages, bool returnsMemory)
{
    std::lock_guard<std::mutex> hold(s_heapCreationLock);
    if (KKgc::GCHeap::instance())
        return false;
    KKgc::GCHeapConfig config;
    config.initialPages = initialPages;
    config.outOfMemoryExitStatus = CTGlobals::kOutOfMemoryExitStatus;
    config.decommitEnabled = returnsMemory;
    uint32_t cookie = 0;
    if (SecureRandomSource::create()->fill(&cookie, sizeof(cookie)) != SecureRandomSource::FillResult::Done)
        base::fatalStopWithMessage("error: no random bytes for the heap's list cookie");
    config.listGuardCookie = cookie;
    KKgc::GCHeap::init(config);
    return true;
}

} // namespace coreplayer
