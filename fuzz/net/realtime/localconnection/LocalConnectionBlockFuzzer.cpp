// The LocalConnection block as other players may leave it: the first 16
// bytes are the message header, the rest fills the listener list (once, or
// repeated to the block's end), then every walker runs over it. A name that was added is
// visible to its own class, one removed is gone for that class, and the
// target name of a message lies within it.

#include "fuzz/support/FuzzCheck.h"
#include "net/realtime/localconnection/LocalConnectionBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Block = realtime::LocalConnectionBlock;
    if (size < 17)
        return 0;
    std::vector<uint8_t> bytes(Block::kSize, 0);
    memcpy(bytes.data(), data, 16);
    // The rest at the list's start; with bit 2 of the first byte, repeated
    // up to the block's end (a list that never closes).
    const size_t rest = size - 16;
    const size_t room = Block::kSize - Block::kListenersOffset;
    for (size_t at = 0; at < room; at += rest) {
        memcpy(bytes.data() + Block::kListenersOffset + at, data + 16, std::min(rest, room - at));
        if (!(data[0] & 4))
            break;
    }
    Block block(bytes.data());

    const uint32_t length = block.messageLength();
    fuzz::fuzzCheck(length <= Block::kMessageCapacity);
    if (auto target = block.targetName())
        fuzz::fuzzCheck(target->size() + 3 <= length);
    const std::vector<std::string> names = block.listeners();
    for (const std::string& name : names) {
        fuzz::fuzzCheck(name.size() < Block::kSize - Block::kListenersOffset + 1);
        const int sandbox = data[16] % 4;
        if (block.removeName(name, sandbox))
            fuzz::fuzzCheck(block.listeners().size() < names.size());
        break;
    }
    const int sandbox = data[0] % 4;
    if (block.addName("fuzz:name", sandbox, sandbox, '3'))
        fuzz::fuzzCheck(block.listenerVersion("FUZZ:NAME", sandbox) == 3);
    while (block.removeName("fuzz:name", 3)) {
    }
    fuzz::fuzzCheck(block.listenerVersion("fuzz:name", 3) == 0);
    return 0;
}
