// Outside bytes as a message of a server's stream relay flow, and as one
// of its flow back on a group's channel. What must hold: a message that
// reads keeps its rest inside the bytes, a holdings number written back
// reads as the same number, and only 0x0b and 0x1b name a member.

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
    ServerChannelMessage channel;
    if (readServerChannelMessage(data, size, &channel)) {
        fuzzCheck(channel.rest > data && channel.rest + channel.length == data + size);
        fuzzCheck((channel.mode == 0) == (channel.type == kChannelLinkMember) && (channel.mode == 2) == (channel.type == kChannelRecordMember));
        fuzzCheck(channel.mode == 0 || channel.mode == 2 || channel.mode == -1);
    } else {
        fuzzCheck(size == 0 || (data[0] & 0x80));
    }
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
