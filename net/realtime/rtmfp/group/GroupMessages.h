#pragma once
// The messages of a group's membership flows: the join (0x01 and its
// options), and the membership report with its header options, its address
// entries and its peer entries. The readers take outside bytes: every
// length is checked against the end before it is used, a report is read
// one peer entry at a time (nothing grows with the number of entries), and
// at most 8 addresses are kept for one peer, IPv6 link-local ones left out.

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct RtmfpOption;
using GroupBytes = std::vector<uint8_t>;

namespace rtmfpgroup {

enum MessageType : uint8_t {
    kJoin = 0x01,
    kHello = 0x02,
    kReport = 0x0A,
    kNotNeeded = 0x0C,
    kModeExact = 0x0E,
    kModeNearest = 0x0F,
};

// A VLU; an option (VLU length of type and value, VLU type, value); the
// zero length that ends an option list.
void appendVlu(uint64_t value, GroupBytes& out);
void appendOption(uint64_t type, const uint8_t* value, size_t length, GroupBytes& out);
void appendMarker(GroupBytes& out);
// Visits the options of [at, end) up to the zero length or the end; false
// for a cut option, or as soon as 'visit' (taking an RtmfpOption) is.
template <typename Visit>
bool forEachOption(const uint8_t* at, const uint8_t* end, Visit visit)
{
    while (at < end) {
        RtmfpOption option;
        const size_t n = readOption(at, end, &option);
        if (!n)
            return false;
        at += n;
        if (option.marker)
            break;
        if (!visit(option))
            return false;
    }
    return true;
}

// Join options.
constexpr uint64_t kJoinGroupId = 0;
constexpr uint64_t kJoinDigest = 1;
constexpr uint64_t kJoinTarget = 3;
// Report header options and the peer entries' address option.
constexpr uint64_t kReportFull = 0;
constexpr uint64_t kReportOverConnected = 15;
constexpr uint64_t kReportObserved = 13;
constexpr uint64_t kReportAddresses = 10;

constexpr size_t kMaxAddressesPerPeer = 8;

// One socket address in its wire form: a flags byte (origin in the low two
// bits, 0x80 for IPv6), 4 or 16 address bytes, the port big-endian.
struct WireAddress {
    uint8_t length = 0;
    uint8_t bytes[19] {};

    uint8_t origin() const { return bytes[0] & 3; }
    bool ipv6() const { return bytes[0] & 0x80; }
    // fe80::/10.
    bool linkLocal() const { return ipv6() && bytes[1] == 0xFE && bytes[2] >= 0x80 && bytes[2] < 0xC0; }
    void setOrigin(uint8_t origin) { bytes[0] = uint8_t((bytes[0] & ~3) | (origin & 3)); }
    // The same address and port, whatever the origin.
    bool sameEndpoint(const WireAddress& other) const;
    // Bytes taken from [at, end), or 0 when the entry does not fit.
    size_t read(const uint8_t* at, const uint8_t* end);
    void appendTo(GroupBytes& out) const { out.insert(out.end(), bytes, bytes + length); }
};

struct JoinMessage {
    GroupBytes groupId;
    bool hasDigest = false;
    GroupBytes digest;
    bool hasTarget = false;
    GroupBytes target;
};

// False for a first byte other than 0x01, an option that cannot be read or
// a missing group identifier. Options run to the end or to a marker;
// unknown ones are skipped.
bool parseJoin(const uint8_t* bytes, size_t length, JoinMessage* out);
void buildJoin(const GroupBytes& groupId, const GroupBytes* digest, const GroupBytes& target, GroupBytes& out);

struct ReportHeader {
    bool full = false;
    bool overConnected = false;
    bool hasObserved = false;
    WireAddress observed;
    // Option 10 present, and its first (at most 8) addresses.
    bool hasAddresses = false;
    std::vector<WireAddress> addresses;
};

struct ReportPeer {
    const uint8_t* identity = nullptr;
    size_t identityLength = 0;
    uint64_t age = 0;
    bool listedAddresses = false;
    std::vector<WireAddress> addresses;
};

// Reads a report (its type byte included): the header, then one peer
// entry per call. A malformed part ends the walk with failed() set.
class ReportReader {
public:
    ReportReader(const uint8_t* bytes, size_t length) : m_at(bytes), m_end(bytes + length) {}
    bool readHeader(ReportHeader* out);
    bool nextPeer(ReportPeer* out);
    bool failed() const { return m_failed; }

private:
    // The next option into 'out': 1, or 0 at the marker, or -1 (failed).
    int nextOption(RtmfpOption* out);
    bool fail()
    {
        m_failed = true;
        return false;
    }
    const uint8_t* m_at;
    const uint8_t* m_end;
    bool m_headerRead = false;
    bool m_failed = false;
};

// Writes a report: the header first, then the peers.
class ReportWriter {
public:
    ReportWriter(bool full, bool overConnected, const WireAddress* observed, const std::vector<WireAddress>& addresses);
    // IPv6 link-local addresses are left out.
    void addPeer(const uint8_t* identity, size_t length, uint64_t age, const std::vector<WireAddress>& addresses);
    const GroupBytes& bytes() const { return m_bytes; }

private:
    GroupBytes m_bytes;
};

// An address entry list (the value of option 10): up to 'limit' readable
// entries are kept, link-local ones dropped when 'dropLinkLocal'; false
// when an entry does not fit.
bool readAddressList(const uint8_t* at, const uint8_t* end, size_t limit, bool dropLinkLocal, std::vector<WireAddress>& out);

} // namespace rtmfpgroup
