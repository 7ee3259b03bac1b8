// Outside datagrams as discovery answers: the packet reader must refuse
// what is malformed, read back its own serialization as the same message,
// and the answer checks may keep only a node with a host and a port other
// than 0. The answer text reader gets the bytes as text too.

#include "fuzz/support/FuzzCheck.h"
#include "net/realtime/rtmp/ZpadPacket.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qnet::ZpadPacket packet;
    if (packet.parse(data, size)) {
        fuzz::fuzzCheck(size >= qnet::ZpadPacket::kFixedSize);
        const std::vector<uint8_t> wire = packet.serialize();
        qnet::ZpadPacket again;
        fuzz::fuzzCheck(again.parse(wire.data(), wire.size()));
        fuzz::fuzzCheck(again.serialize() == wire);
        for (const qnet::ZpadOption& option : packet.options())
            fuzz::fuzzCheck(option.data.size() <= 255);
    }
    if (const std::optional<qnet::ZpadNode> node = qnet::zpadAnswerNode(data, size)) {
        fuzz::fuzzCheck(!node->host.empty() && node->port != 0);
        fuzz::fuzzCheck(packet.op == 2);
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<qnet::ZpadNode> node = qnet::parseZpadAnswerText(text)) {
        fuzz::fuzzCheck(text.substr(0, 13) == "tag=zpadresp;");
        fuzz::fuzzCheck(!node->host.empty() && node->port != 0);
    }
    return 0;
}
