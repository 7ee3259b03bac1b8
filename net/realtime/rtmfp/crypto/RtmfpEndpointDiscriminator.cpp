/*
 * Holds up to three optional demands on a certificate, converts them to and from an option list,
 * and tests a certificate against them. A has-flag beside each buffer tells a demand that is
 * present but empty from one that is absent. The hostname is stored with a closing NUL that is
 * left out of the encoded form. The hexadecimal peer ID is a cache derived from the fingerprint,
 * so code that changes the fingerprint must empty it.
 */
#include "net/realtime/rtmfp/crypto/RtmfpEndpointDiscriminator.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/crypto/RtmfpCertificate.h"

#include <cstring>
#include <initializer_list>

namespace {

bool assign(RtmfpBuffer& buffer, const void* bytes, size_t length)
{
    return buffer.setLength(0) && buffer.append(bytes, length);
}

}

void RtmfpEndpointDiscriminator::clear()
{
    for (RtmfpBuffer* b : { &m_fingerprint, &m_peerId, &m_hostname, &m_ancillary })
        b->setLength(0);
    m_hasFingerprint = m_hasHostname = m_hasAncillary = false;
}

bool RtmfpEndpointDiscriminator::parse(const uint8_t* bytes, size_t length)
{
    clear();
    if (!length)
        return true;
    if (!bytes)
        return false;
    const uint8_t* end = bytes + length;
    // Each pass consumes one option, and a size of 0 means it is malformed. Markers and unknown
    // types are stepped over, and a repeated type replaces the earlier value.
    for (const uint8_t* p = bytes; p < end;) {
        RtmfpOption option;
        const size_t used = readOption(p, end, &option);
        bool ok = used != 0;
        if (ok && !option.marker) {
            if (option.type == kDiscFingerprint)
                ok = setFingerprint(option.value, option.length);
            else if (option.type == kCertAcceptsAncillary)
                ok = setAncillary(option.value, option.length);
            else if (option.type == kCertHostname) {
                // The option value carries no terminator, so one is added to let hostname() return
                // a C string.
                const uint8_t nul = 0;
                ok = assign(m_hostname, option.value, option.length) && m_hostname.append(&nul, 1);
                m_hasHostname = ok;
            }
        }
        if (!ok) {
            clear();
            return false;
        }
        p += used;
    }
    return true;
}

bool RtmfpEndpointDiscriminator::encode(RtmfpBuffer* out) const
{
    if (!out)
        return false;
    // The old length is kept so that a failure part way removes the options already appended,
    // while the caller's earlier bytes stay.
    const uint32_t before = out->length();
    bool ok = true;
    if (m_hasFingerprint)
        ok = appendOption(kDiscFingerprint, m_fingerprint.data(), m_fingerprint.length(), out);
    // The stored NUL is left off: "abc" is held as 4 bytes and sent as 3.
    if (ok && m_hasHostname)
        ok = appendOption(kCertHostname, m_hostname.data(), m_hostname.length() - 1, out);
    if (ok && m_hasAncillary)
        ok = appendOption(kCertAcceptsAncillary, m_ancillary.data(), m_ancillary.length(), out);
    if (!ok)
        out->setLength(before);
    return ok;
}

// Adds to what is already set without clearing first. The ancillary demand is recorded with an
// empty value, since the certificate only tells that it accepts such data. After false, some parts
// may already have been set.
bool RtmfpEndpointDiscriminator::setFromCertificate(const RtmfpCertificate* certificate)
{
    if (!certificate)
        return false;
    uint8_t digest[32];
    if (!certificate->fingerprint(digest) || !setFingerprint(digest, sizeof digest))
        return false;
    if ((certificate->flags() & RtmfpCertificate::kAcceptsAncillary) && !setAncillary(nullptr, 0))
        return false;
    return !certificate->hostname() || setHostname(certificate->hostname());
}

bool RtmfpEndpointDiscriminator::setFingerprint(const uint8_t* bytes, size_t length)
{
    // The cached text belongs to the old fingerprint; emptying it makes peerId() build it again.
    m_peerId.setLength(0);
    m_hasFingerprint = (bytes || !length) && assign(m_fingerprint, bytes, length);
    return m_hasFingerprint;
}

bool RtmfpEndpointDiscriminator::setHostname(const char* text)
{
    m_hasHostname = text && assign(m_hostname, text, std::strlen(text) + 1);
    return m_hasHostname;
}

bool RtmfpEndpointDiscriminator::setAncillary(const uint8_t* bytes, size_t length)
{
    m_hasAncillary = (bytes || !length) && assign(m_ancillary, bytes, length);
    return m_hasAncillary;
}

const char* RtmfpEndpointDiscriminator::peerId()
{
    if (!m_hasFingerprint)
        return nullptr;
    // Zero length means not built yet. A 32-byte fingerprint gives 64 digits and the NUL, 65
    // bytes; a partial text is emptied so that the next call starts afresh.
    if (!m_peerId.length()) {
        const uint8_t nul = 0;
        if (!m_peerId.appendHex(&m_fingerprint) || !m_peerId.append(&nul, 1)) {
            m_peerId.setLength(0);
            return nullptr;
        }
    }
    return reinterpret_cast<const char*>(m_peerId.data());
}

const uint8_t* RtmfpEndpointDiscriminator::fingerprint(size_t* length) const
{
    if (!m_hasFingerprint)
        return nullptr;
    if (length)
        *length = m_fingerprint.length();
    return m_fingerprint.data();
}

bool RtmfpEndpointDiscriminator::satisfiedBy(const RtmfpCertificate* certificate) const
{
    if (!certificate)
        return false;
    // A fingerprint decides alone; hostname and ancillary are then not looked at.
    if (m_hasFingerprint) {
        uint8_t digest[32];
        return certificate->fingerprint(digest) && m_fingerprint.equals(digest, sizeof digest);
    }
    if (m_hasHostname) {
        if (!m_hostname.equals(&certificate->hostnameBytes()))
            return false;
    }
    // Only the certificate's willingness to accept ancillary data is tested, not the data itself.
    if (m_hasAncillary && !(certificate->flags() & RtmfpCertificate::kAcceptsAncillary))
        return false;
    // With no demand set nothing matches, so an empty discriminator does not accept every
    // certificate.
    return m_hasHostname || m_hasAncillary;
}
