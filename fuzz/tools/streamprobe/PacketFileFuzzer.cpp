// Packet files from outside through streamprobe's reader: it refuses what
// it cannot read with a reason, and the packets it reads, written again
// after the magic, are the file's bytes exactly (none lost, none made up).

#include "fuzz/support/FuzzCheck.h"
#include "tools/streamprobe/PacketFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<std::vector<streamprobe::Packet>> packets = streamprobe::parsePacketFile(bytes, error);
    if (!packets) {
        fuzz::fuzzCheck(!error.empty());
        return 0;
    }
    char* written = nullptr;
    size_t length = 0;
    std::FILE* out = open_memstream(&written, &length);
    fuzz::fuzzCheck(out != nullptr);
    std::fputs(streamprobe::kPacketMagic, out);
    for (const streamprobe::Packet& packet : *packets)
        streamprobe::writePacket(out, packet.data(), uint32_t(packet.size()));
    std::fclose(out);
    fuzz::fuzzCheck(length == size && std::memcmp(written, data, size) == 0);
    std::free(written);
    return 0;
}
