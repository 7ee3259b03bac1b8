#include "net/realtime/rtmp/ZpadPacket.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace qnet {

namespace {

constexpr size_t kOptionLimit = 255;

bool standsAlone(uint8_t code) { return code == ZpadPacket::kPad || code == ZpadPacket::kEnd; }

int32_t decimal(std::string_view text)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const char* at = text.data();
    if (at != end && *at == '+')
        ++at;
    std::from_chars(at, end, value);
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool startsBanner(const ZpadOption& option, std::string_view banner)
{
    return !option.data.empty() && option.data.size() <= banner.size()
        && std::memcmp(option.data.data(), banner.data(), option.data.size()) == 0;
}

// "host", "host:port", "[v6]" or "[v6]:port".
void readProxyInfo(std::string_view value, ZpadNode& node)
{
    std::string_view host = value;
    std::string_view port;
    if (!value.empty() && value.front() == '[') {
        const size_t close = value.find(']');
        if (close == std::string_view::npos)
            return;
        host = value.substr(1, close - 1);
        if (close + 1 < value.size() && value[close + 1] == ':')
            port = value.substr(close + 2);
    } else if (const size_t colon = value.rfind(':'); colon != std::string_view::npos) {
        host = value.substr(0, colon);
        port = value.substr(colon + 1);
    }
    node.host = std::string(host);
    node.port = port.empty() ? -1 : decimal(port);
}

} // namespace

void ZpadPacket::addOption(uint8_t code, const uint8_t* data, size_t length)
{
    ZpadOption option;
    option.code = code;
    if (!standsAlone(code) && data)
        option.data.assign(data, data + std::min(length, kOptionLimit));
    const auto after = std::upper_bound(m_options.begin(), m_options.end(), code,
        [](uint8_t c, const ZpadOption& o) { return c < o.code; });
    m_options.insert(after, std::move(option));
}

const ZpadOption* ZpadPacket::findOption(uint8_t code) const
{
    for (const ZpadOption& option : m_options)
        if (option.code == code)
            return &option;
    return nullptr;
}

std::vector<uint8_t> ZpadPacket::serialize() const
{
    std::vector<uint8_t> out(kFixedSize, 0);
    uint8_t* at = out.data();
    at[0] = op;
    at[1] = htype;
    at[2] = hlen;
    at[3] = hops;
    std::memcpy(at + 4, &xid, 4);
    std::memcpy(at + 8, &secs, 2);
    std::memcpy(at + 10, &flags, 2);
    std::memcpy(at + 12, &ciaddr, 4);
    std::memcpy(at + 16, &yiaddr, 4);
    std::memcpy(at + 20, &siaddr, 4);
    std::memcpy(at + 24, &giaddr, 4);
    std::memcpy(at + 28, chaddr, sizeof chaddr);
    std::memcpy(at + 44, sname, sizeof sname);
    std::memcpy(at + 108, file, sizeof file);
    std::memcpy(at + 236, kCookie, 4);
    for (const ZpadOption& option : m_options) {
        out.push_back(option.code);
        if (standsAlone(option.code))
            continue;
        out.push_back(uint8_t(option.data.size()));
        out.insert(out.end(), option.data.begin(), option.data.end());
    }
    return out;
}

bool ZpadPacket::parse(const uint8_t* bytes, size_t n)
{
    m_options.clear();
    if (!bytes || n < kFixedSize || std::memcmp(bytes + 236, kCookie, 4) != 0)
        return false;
    op = bytes[0];
    htype = bytes[1];
    hlen = bytes[2];
    hops = bytes[3];
    std::memcpy(&xid, bytes + 4, 4);
    std::memcpy(&secs, bytes + 8, 2);
    std::memcpy(&flags, bytes + 10, 2);
    std::memcpy(&ciaddr, bytes + 12, 4);
    std::memcpy(&yiaddr, bytes + 16, 4);
    std::memcpy(&siaddr, bytes + 20, 4);
    std::memcpy(&giaddr, bytes + 24, 4);
    std::memcpy(chaddr, bytes + 28, sizeof chaddr);
    std::memcpy(sname, bytes + 44, sizeof sname);
    std::memcpy(file, bytes + 108, sizeof file);
    size_t at = kFixedSize;
    while (at < n) {
        const uint8_t code = bytes[at++];
        if (standsAlone(code)) {
            addOption(code, nullptr, 0);
            continue;
        }
        if (at >= n)
            return false;
        const size_t length = bytes[at++];
        if (length == 0 || length > n - at)
            return false;
        addOption(code, bytes + at, length);
        at += length;
    }
    return true;
}

ZpadPacket zpadRequest(uint32_t xid, int32_t timestamp, int32_t zone, const std::string& uri)
{
    ZpadPacket request;
    request.op = 1;
    request.xid = xid;
    const std::string text = "tag=zpadreq;timestamp=" + std::to_string(timestamp) + ";zone=" + std::to_string(zone)
        + ";uri=" + uri;
    request.addOption(ZpadPacket::kVendorInfo, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const uint8_t inform = 8;
    request.addOption(ZpadPacket::kMessageType, &inform, 1);
    const uint8_t wanted = ZpadPacket::kVendorInfo;
    request.addOption(ZpadPacket::kRequestList, &wanted, 1);
    request.addOption(ZpadPacket::kVendorClass, reinterpret_cast<const uint8_t*>(kZpadBanner.data()),
        kZpadBanner.size());
    request.addOption(ZpadPacket::kEnd, nullptr, 0);
    return request;
}

std::optional<ZpadNode> parseZpadAnswerText(std::string_view text)
{
    const size_t first = text.find(';');
    if (first == std::string_view::npos || text.substr(0, first) != "tag=zpadresp")
        return std::nullopt;
    ZpadNode node;
    std::string_view rest = text.substr(first + 1);
    while (!rest.empty()) {
        const size_t end = std::min(rest.find(';'), rest.size());
        const std::string_view item = rest.substr(0, end);
        rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
        const size_t equals = item.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = item.substr(0, equals);
        const std::string_view value = item.substr(equals + 1);
        if (key == "proxyinfo")
            readProxyInfo(value, node);
        else if (key == "timestamp")
            node.timestamp = decimal(value);
        else if (key == "wait")
            node.wait = decimal(value);
        else if (key == "affinity")
            node.affinity = decimal(value);
        else
            node.extras.emplace_back(std::string(key), std::string(value));
    }
    if (node.host.empty() || node.port == 0)
        return std::nullopt;
    return node;
}

std::optional<ZpadNode> zpadAnswerNode(const uint8_t* bytes, size_t n)
{
    ZpadPacket answer;
    if (!answer.parse(bytes, n) || answer.op != 2)
        return std::nullopt;
    const ZpadOption* banner = answer.findOption(ZpadPacket::kVendorClass);
    if (!banner || !(startsBanner(*banner, kZpadBanner) || startsBanner(*banner, kZpadOlderBanner)))
        return std::nullopt;
    const ZpadOption* type = answer.findOption(ZpadPacket::kMessageType);
    if (!type || type->data.size() != 1 || type->data[0] != 5)
        return std::nullopt;
    const ZpadOption* info = answer.findOption(ZpadPacket::kVendorInfo);
    if (!info || info->data.empty())
        return std::nullopt;
    // The text ends at its first zero byte, as a C string would.
    std::string_view text(reinterpret_cast<const char*>(info->data.data()), info->data.size());
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    return parseZpadAnswerText(text);
}

} // namespace qnet
