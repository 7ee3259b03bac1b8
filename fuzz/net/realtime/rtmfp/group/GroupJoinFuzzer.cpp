// Outside bytes as a join message. What must hold: a join that reads
// builds again into bytes that read as the same join.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace rtmfpgroup;
    JoinMessage join;
    if (!parseJoin(data, size, &join))
        return 0;
    fuzzCheck(size >= 2 && data[0] == kJoin);
    GroupBytes built;
    buildJoin(join.groupId, join.hasDigest ? &join.digest : nullptr, join.target, built);
    JoinMessage again;
    fuzzCheck(parseJoin(built.data(), built.size(), &again));
    fuzzCheck(again.groupId == join.groupId && again.hasDigest == join.hasDigest && again.digest == join.digest && again.target == join.target);
    return 0;
}
