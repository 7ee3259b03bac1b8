// Outside bytes as an object replication message. What must hold: an
// index list that reads is written again into bytes that read as the same
// set, and one that does not read leaves the set as it was; the indexed
// messages read their index or nothing.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/group/GroupIndexLists.h"
#include "net/realtime/rtmfp/group/GroupReplicationLink.h"

namespace {

bool sameSets(const RtmfpRangeSet& a, const RtmfpRangeSet& b)
{
    if (a.rangeCount() != b.rangeCount())
        return false;
    for (int32_t h = a.ranges().next(0), k = b.ranges().next(0); h > 0; h = a.ranges().next(h), k = b.ranges().next(k)) {
        const auto* x = static_cast<const RtmfpRange*>(a.ranges().get(h));
        const auto* y = static_cast<const RtmfpRange*>(b.ranges().get(k));
        if (x->start != y->start || x->end != y->end)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace rtmfpgroup;
    if (!size)
        return 0;
    const uint8_t* body = data + 1;
    const uint8_t* end = data + size;
    switch (data[0]) {
    case kReplicationHave:
    case kReplicationHaveNot: {
        RtmfpRangeSet set;
        set.add(5);
        set.addRange(100, 200);
        RtmfpRangeSet before;
        before.addAll(set);
        RtmfpRangeSet read;
        if (!readIndexList(body, end, read)) {
            fuzzCheck(read.isEmpty());
            return 0;
        }
        fuzzCheck(!read.isEmpty());
        set.addAll(read);
        GroupBytes written;
        writeIndexList(read, written);
        RtmfpRangeSet again;
        fuzzCheck(readIndexList(written.data(), written.data() + written.size(), again));
        fuzzCheck(sameSets(again, read));
        break;
    }
    case kReplicationObject:
    case kReplicationDenied:
    case kReplicationRequest: {
        uint64_t index = 0;
        const int n = vluDecode(body, &index, end);
        // A value past 64 bits saturates and still consumes its bytes.
        fuzzCheck(n >= 0 && body + n <= end);
        if (n) {
            GroupBytes written;
            appendVlu(index, written);
            uint64_t again = 0;
            fuzzCheck(vluDecode(written.data(), &again, written.data() + written.size()) == int(written.size()) && again == index);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}
