/*
 * Turns the raw option list of a certificate into an own copy of the bytes, a set of flags and
 * places inside that copy. One walk over the options fills them, and the other methods read only
 * what it stored, so they answer for the last successful parse. Choosing a group asks two parsed
 * certificates what they share.
 */
#include "net/realtime/rtmfp/crypto/RtmfpCertificate.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/crypto/RtmfpDhGroups.h"
#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"

#include <initializer_list>

// The slot indexes m_keys and is also the shift from kGroup2: slot 1 gives 0x04 << 1 = 0x08, which
// is kGroup5. The flag values and this order must change together.
int RtmfpCertificate::slotOf(int32_t group)
{
    switch (group) {
    case kDhGroup1024:
        return 0;
    case kDhGroup1536:
        return 1;
    case kDhGroup2048:
        return 2;
    default:
        return -1;
    }
}

void RtmfpCertificate::clear()
{
    m_bytes.setLength(0);
    m_hostname.setLength(0);
    m_signedLength = 0;
    for (KeyPlace& k : m_keys)
        k = KeyPlace {};
    m_flags = 0;
}

bool RtmfpCertificate::parse(const uint8_t* bytes, size_t length)
{
    clear();
    if (!bytes || !length || length > UINT32_MAX || !m_bytes.append(bytes, length))
        return false;
    const uint8_t* start = m_bytes.data();
    const uint8_t* end = start + length;
    bool marked = false;
    for (const uint8_t* p = start; p < end;) {
        RtmfpOption option;
        const size_t used = readOption(p, end, &option);
        if (!used) {
            clear();
            return false;
        }
        // The signed part ends where the first marker starts: 40 bytes of options before it give
        // 40. The walk goes on after it only so that a malformed tail still fails the parse.
        if (option.marker && !marked) {
            marked = true;
            m_signedLength = size_t(p - start);
        }
        p += used;
        if (marked || option.marker)
            continue;
        switch (option.type) {
        case kCertAcceptsAncillary:
            m_flags |= kAcceptsAncillary;
            break;
        case kCertHostname: {
            const uint8_t nul = 0;
            // A later hostname replaces an earlier one. With its NUL an empty hostname has length
            // 1, which keeps it apart from none.
            if (!m_hostname.setLength(0) || !m_hostname.append(option.value, option.length) || !m_hostname.append(&nul, 1)) {
                clear();
                return false;
            }
            break;
        }
        case kCertEphemeralGroup:
        case kCertStaticKey: {
            uint64_t group = 0;
            const int groupBytes = vluDecode(option.value, &group, option.value + option.length);
            // Set even when the group proves unknown; from then on supportsGroup ignores listed
            // ephemeral groups.
            if (option.type == kCertStaticKey)
                m_flags |= kHasStaticKeys;
            // The bound comes before the narrowing cast, which would turn 4294967310 into 14. An
            // unknown group is skipped, not an error.
            const int slot = groupBytes && group <= 14 ? slotOf(int32_t(group)) : -1;
            if (slot < 0)
                break;
            m_flags |= uint8_t(kGroup2 << slot);
            if (option.type == kCertStaticKey) {
                m_keys[slot].offset = uint32_t(option.value + groupBytes - start);
                m_keys[slot].length = uint32_t(option.length - size_t(groupBytes));
            }
            break;
        }
        default:
            break;
        }
    }
    if (!marked)
        m_signedLength = length;
    return true;
}

const uint8_t* RtmfpCertificate::staticKey(int32_t group, size_t* length) const
{
    const int slot = slotOf(group);
    if (!(m_flags & kHasStaticKeys) || slot < 0 || !m_keys[slot].length)
        return nullptr;
    if (length)
        *length = m_keys[slot].length;
    return m_bytes.data() + m_keys[slot].offset;
}

bool RtmfpCertificate::supportsGroup(int32_t group) const
{
    const int slot = slotOf(group);
    if (slot < 0)
        return false;
    if (m_flags & kHasStaticKeys)
        return staticKey(group, nullptr) != nullptr;
    return m_flags & (kGroup2 << slot);
}

bool RtmfpCertificate::fingerprint(uint8_t digest[32]) const
{
    return sha256Digest(m_bytes.data(), m_signedLength, digest);
}

int32_t RtmfpCertificate::chooseGroup(const RtmfpCertificate* own, const RtmfpCertificate* far, int32_t preferred)
{
    if (!own || !far)
        return -1;
    // An unknown preferred group has no slot, so it falls through to the fixed order.
    if (own->supportsGroup(preferred) && far->supportsGroup(preferred))
        return preferred;
    for (int32_t group : { kDhGroup2048, kDhGroup1536, kDhGroup1024 })
        if (own->supportsGroup(group) && far->supportsGroup(group))
            return group;
    return -1;
}
