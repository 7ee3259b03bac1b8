// Outside bytes as a swarm's stream metadata. What must hold: the window
// is at least 40 ms and the idle timeout at most 450000 ms, and metadata
// that reads is written again into bytes that read as the same metadata.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace rtmfpgroup;
    StreamMetadata m;
    if (!readStreamMetadata(data, size, &m))
        return 0;
    fuzzCheck(data[0] == kSwarmAnnouncement);
    fuzzCheck(!m.hasWindow || m.window >= StreamMetadata::kLeastWindow);
    fuzzCheck(!m.hasIdle || m.idle <= StreamMetadata::kMostIdle);
    GroupBytes written;
    writeStreamMetadata(m, written);
    StreamMetadata again;
    fuzzCheck(readStreamMetadata(written.data(), written.size(), &again));
    fuzzCheck(again.hasAuthorization == m.hasAuthorization && again.authorization == m.authorization &&
              again.hasSwarmId == m.hasSwarmId && again.swarmId == m.swarmId && again.push == m.push && again.sendToAll == m.sendToAll &&
              again.hasWindow == m.hasWindow && again.window == m.window && again.hasIdle == m.hasIdle && again.idle == m.idle &&
              again.hasAvailabilityPeriod == m.hasAvailabilityPeriod && again.availabilityPeriod == m.availabilityPeriod &&
              again.hasFetchPeriod == m.hasFetchPeriod && again.fetchPeriod == m.fetchPeriod && again.hasName == m.hasName &&
              again.name == m.name);
    return 0;
}
