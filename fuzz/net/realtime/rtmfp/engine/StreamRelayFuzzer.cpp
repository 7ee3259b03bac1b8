// Outside bytes as a message of a server's stream relay flow. What must
// hold: a message that reads keeps its rest inside the bytes, and a
// holdings number written back reads as the same number.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/engine/StreamRelayMessages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace rtmfprelay;
    ServerRelayMessage m;
    if (!readServerRelayMessage(data, size, &m))
        return 0;
    if (m.type != kRelayHas) {
        fuzzCheck(m.bytes >= data && m.bytes + m.length == data + size && m.length < size);
        return 0;
    }
    GroupBytes written;
    writeRelayNumber(kRelayHas, m.number, written);
    ServerRelayMessage again;
    fuzzCheck(readServerRelayMessage(written.data(), written.size(), &again) && again.type == kRelayHas && again.number == m.number);
    return 0;
}
