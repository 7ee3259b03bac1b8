// Outside bytes as a posting control message. What must hold: a 0x30 list
// names every whole 8-byte identifier and ignores a trailing part, the
// other types one identifier, and each identifier is the bytes it came
// from.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/group/GroupPostingLink.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace rtmfpgroup;
    PostingMessage message;
    if (!readPostingMessage(data, size, &message))
        return 0;
    fuzzCheck(size >= 1 && message.type == data[0]);
    const size_t width = sizeof(PostingId);
    if (message.type == kPostingHave)
        fuzzCheck(message.ids.size() == (size - 1) / width);
    else
        fuzzCheck(message.ids.size() == 1 && size >= 1 + width &&
                  (message.type == kPostingRequest || message.type == kPostingNotNow || message.type == kPostingNotHeld));
    for (size_t i = 0; i < message.ids.size(); ++i)
        fuzzCheck(std::memcmp(message.ids[i].data(), data + 1 + i * width, width) == 0);
    return 0;
}
