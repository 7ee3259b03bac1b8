/*
 * Turns the join and the membership report into bytes and back. Writing rests on the three append
 * functions, reading on readOption, with address entries decoded by WireAddress::read. A report is
 * written by constructing a ReportWriter and then adding peers. It is read by one readHeader call
 * followed by nextPeer until that returns false, after which failed() tells a malformed report
 * from a finished one. ReportReader moves a single cursor through the bytes, so the header has to
 * be read first.
 */
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"

#include <cstring>

namespace rtmfpgroup {

void appendVlu(uint64_t value, GroupBytes& out)
{
    uint8_t buffer[kVluMaxBytes];
    const int n = vluEncode(value, buffer);
    out.insert(out.end(), buffer, buffer + n);
}

void appendOption(uint64_t type, const uint8_t* value, size_t length, GroupBytes& out)
{
    // The length counts the type's own bytes: type 10 with one 7-byte IPv4 entry goes out as 0x08,
    // 0x0A and the entry. It is at least 1 even without a value, so a bare option cannot be
    // mistaken for the zero that ends a list.
    const int typeBytes = vluEncode(type, nullptr);
    appendVlu(uint64_t(typeBytes) + length, out);
    appendVlu(type, out);
    if (length)
        out.insert(out.end(), value, value + length);
}

void appendMarker(GroupBytes& out) { out.push_back(0); }

bool WireAddress::sameEndpoint(const WireAddress& other) const
{
    // An unset address (length 0) equals nothing, not even another unset one; that test also keeps
    // length - 1 from wrapping.
    return length == other.length && length && ((bytes[0] ^ other.bytes[0]) & 0x80) == 0 &&
           std::memcmp(bytes + 1, other.bytes + 1, length - 1) == 0;
}

size_t WireAddress::read(const uint8_t* at, const uint8_t* end)
{
    if (at >= end)
        return 0;
    // Flags, address and port: 1 + 16 + 2 bytes for IPv6, 1 + 4 + 2 for IPv4. An entry that does
    // not fit leaves the object as it was.
    const size_t n = (at[0] & 0x80) ? 19 : 7;
    if (size_t(end - at) < n)
        return 0;
    length = uint8_t(n);
    std::memcpy(bytes, at, n);
    // Only the family bit and the origin mean anything.
    bytes[0] &= 0x83;
    return n;
}

bool readAddressList(const uint8_t* at, const uint8_t* end, size_t limit, bool dropLinkLocal, std::vector<WireAddress>& out)
{
    while (at < end) {
        WireAddress address;
        const size_t n = address.read(at, end);
        if (!n)
            return false;
        at += n;
        if (dropLinkLocal && address.linkLocal())
            continue;
        // The limit counts what 'out' already holds. Reading goes on past it, so a cut entry
        // further back still fails the list: of ten whole IPv4 entries (70 bytes) with limit 8,
        // eight are kept and the result is true.
        if (out.size() < limit)
            out.push_back(address);
    }
    return true;
}

bool parseJoin(const uint8_t* bytes, size_t length, JoinMessage* out)
{
    if (!bytes || length < 1 || bytes[0] != kJoin)
        return false;
    *out = JoinMessage();
    // Tracked apart from the value, so that an empty group identifier passes while an absent one
    // does not.
    bool haveGroup = false;
    const bool read = forEachOption(bytes + 1, bytes + length, [&](const RtmfpOption& option) {
        GroupBytes value(option.value, option.value + option.length);
        if (option.type == kJoinGroupId) {
            out->groupId = std::move(value);
            haveGroup = true;
        } else if (option.type == kJoinDigest) {
            out->digest = std::move(value);
            out->hasDigest = true;
        } else if (option.type == kJoinTarget) {
            out->target = std::move(value);
            out->hasTarget = true;
        }
        return true;
    });
    if (!read)
        return false;
    return haveGroup;
}

void buildJoin(const GroupBytes& groupId, const GroupBytes* digest, const GroupBytes& target, GroupBytes& out)
{
    out.clear();
    out.push_back(kJoin);
    appendOption(kJoinGroupId, groupId.data(), groupId.size(), out);
    // Null leaves the option out, while an empty digest is still written and makes parseJoin set
    // hasDigest.
    if (digest)
        appendOption(kJoinDigest, digest->data(), digest->size(), out);
    appendOption(kJoinTarget, target.data(), target.size(), out);
}

int ReportReader::nextOption(RtmfpOption* out)
{
    const size_t n = readOption(m_at, m_end, out);
    if (!n) {
        fail();
        return -1;
    }
    // The marker is stepped over as well, which leaves m_at on the first byte of the next peer
    // entry.
    m_at += n;
    return out->marker ? 0 : 1;
}

bool ReportReader::readHeader(ReportHeader* out)
{
    *out = ReportHeader();
    // A second call fails too, and the failure it records also stops nextPeer.
    if (m_headerRead || m_at >= m_end || *m_at != kReport)
        return fail();
    m_headerRead = true;
    ++m_at;
    for (;;) {
        RtmfpOption option;
        if (const int got = nextOption(&option); got <= 0)
            return got == 0;
        const uint8_t* value = option.value;
        const uint8_t* valueEnd = option.value + option.length;
        switch (option.type) {
        case kReportFull:
            out->full = true;
            break;
        case kReportOverConnected:
            out->overConnected = true;
            break;
        case kReportObserved:
            if (!out->observed.read(value, valueEnd))
                return fail();
            out->hasObserved = true;
            break;
        case kReportAddresses:
            // Link-local entries are kept here, unlike in peer entries. A repeated option adds to
            // the same list, still up to eight in all.
            if (!readAddressList(value, valueEnd, kMaxAddressesPerPeer, false, out->addresses))
                return fail();
            out->hasAddresses = true;
            break;
        default:
            break;
        }
    }
}

bool ReportReader::nextPeer(ReportPeer* out)
{
    if (!m_headerRead || m_failed || m_at >= m_end)
        return false;
    uint32_t identityLength = 0;
    const int lengthBytes = vluDecodeLength(m_at, &identityLength, m_end);
    if (!lengthBytes)
        return fail();
    // Points into the report's own bytes, so it is valid only as long as they are.
    out->identity = m_at + lengthBytes;
    out->identityLength = identityLength;
    m_at += lengthBytes + identityLength;
    uint64_t age = 0;
    const int ageBytes = vluDecode(m_at, &age, m_end);
    if (!ageBytes)
        return fail();
    m_at += ageBytes;
    out->age = age;
    out->listedAddresses = false;
    // Needed when the caller reuses one ReportPeer: readAddressList appends, and eight leftovers
    // would fill the limit before the new peer's addresses.
    out->addresses.clear();
    for (;;) {
        RtmfpOption option;
        if (const int got = nextOption(&option); got <= 0)
            return got == 0;
        if (option.type == kReportAddresses) {
            if (!readAddressList(option.value, option.value + option.length, kMaxAddressesPerPeer, true, out->addresses))
                return fail();
            out->listedAddresses = true;
        }
    }
}

ReportWriter::ReportWriter(bool full, bool overConnected, const WireAddress* observed, const std::vector<WireAddress>& addresses)
{
    m_bytes.push_back(kReport);
    if (full)
        appendOption(kReportFull, nullptr, 0, m_bytes);
    if (overConnected)
        appendOption(kReportOverConnected, nullptr, 0, m_bytes);
    // A zero-length address is skipped because readHeader would reject the report over an empty
    // value.
    if (observed && observed->length)
        appendOption(kReportObserved, observed->bytes, observed->length, m_bytes);
    GroupBytes list;
    for (const WireAddress& a : addresses)
        a.appendTo(list);
    // Written even when empty, so that the reader sets hasAddresses. The shortest report is thus
    // 0x0A, 0x01, 0x0A, 0x00: type byte, empty address option, marker.
    appendOption(kReportAddresses, list.data(), list.size(), m_bytes);
    appendMarker(m_bytes);
}

void ReportWriter::addPeer(const uint8_t* identity, size_t length, uint64_t age, const std::vector<WireAddress>& addresses)
{
    appendVlu(length, m_bytes);
    m_bytes.insert(m_bytes.end(), identity, identity + length);
    appendVlu(age, m_bytes);
    GroupBytes list;
    for (const WireAddress& a : addresses)
        if (!a.linkLocal())
            a.appendTo(list);
    // With nothing to list the option is omitted and the reader leaves listedAddresses false. A
    // 32-byte identity of age 5 then takes 35 bytes: 0x20, the identity, 0x05, 0x00.
    if (!list.empty())
        appendOption(kReportAddresses, list.data(), list.size(), m_bytes);
    appendMarker(m_bytes);
}

} // namespace rtmfpgroup
