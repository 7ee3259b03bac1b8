#pragma once
// The discovery request and its answers: a DHCP-form message (240-byte
// fixed part, the magic cookie 63 82 53 63, then options). The request
// asks, in option 43, for an edge node in a text of our own; an answer
// names one in the same option and is told apart by option 60's banner.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qnet {

struct ZpadOption {
    uint8_t code = 0;
    std::vector<uint8_t> data;   // 1 to 255 bytes; none for codes 0 and 255
};

class ZpadPacket {
public:
    static constexpr size_t kFixedSize = 240;
    static constexpr uint8_t kCookie[4] = { 0x63, 0x82, 0x53, 0x63 };
    static constexpr uint8_t kVendorInfo = 43, kMessageType = 53, kRequestList = 55, kVendorClass = 60,
                             kPad = 0, kEnd = 255;

    uint8_t op = 0, htype = 0, hlen = 0, hops = 0;
    uint32_t xid = 0;   // goes out in the machine's byte order
    uint16_t secs = 0, flags = 0;
    uint32_t ciaddr = 0, yiaddr = 0, siaddr = 0, giaddr = 0;
    uint8_t chaddr[16] {};
    uint8_t sname[64] {};
    uint8_t file[128] {};

    // Kept sorted by code; a repeated code goes after the ones there.
    // Data is cut to 255 bytes; codes 0 and 255 carry none.
    void addOption(uint8_t code, const uint8_t* data, size_t length);
    // The first option with 'code', or null.
    const ZpadOption* findOption(uint8_t code) const;
    const std::vector<ZpadOption>& options() const { return m_options; }

    std::vector<uint8_t> serialize() const;
    // False for fewer than 240 bytes, another cookie, or an option whose
    // length is 0 or runs past the end.
    bool parse(const uint8_t* bytes, size_t n);

private:
    std::vector<ZpadOption> m_options;
};

// A node that answered: where it is and what it said of itself.
struct ZpadNode {
    std::string host;
    int32_t port = -1;   // -1: the answer gave none
    int32_t timestamp = 0;
    int32_t wait = 0;
    int32_t affinity = 0;   // smaller is preferred
    std::vector<std::pair<std::string, std::string>> extras;   // other keys, as received
};

inline constexpr std::string_view kZpadBanner = "Mirel Zolvo Proxy Auto-Discovery";
inline constexpr std::string_view kZpadOlderBanner = "Tessaranta Zolvo Proxy Auto-Discovery";

// The request for 'zone' and 'uri' at player time 'timestamp' (its text cut
// to 255 characters).
ZpadPacket zpadRequest(uint32_t xid, int32_t timestamp, int32_t zone, const std::string& uri);

// The node an answer's option 43 text names ("tag=zpadresp;" then
// key=value items): none when the tag is not exactly that, or the node
// has no host or a port of 0.
std::optional<ZpadNode> parseZpadAnswerText(std::string_view text);

// A received datagram as an answer: op 2, option 60 the start of either
// banner, option 53 one byte 5, option 43 present, and its text a node.
std::optional<ZpadNode> zpadAnswerNode(const uint8_t* bytes, size_t n);

} // namespace qnet
