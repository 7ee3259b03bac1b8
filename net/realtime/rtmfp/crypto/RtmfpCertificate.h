#pragma once
// An endpoint certificate of the library's cryptography profile: an option
// list of which only the part before the first marker counts (and is what
// a fingerprint is taken over). It may carry a hostname, say it accepts
// ancillary data, list the ephemeral Diffie-Hellman groups it supports and
// carry static public keys for groups 2, 5 and 14.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstddef>
#include <cstdint>

// Option types of certificates and discriminators.
enum RtmfpCertificateOption : uint64_t {
    kCertHostname = 0x00,
    kCertAcceptsAncillary = 0x0a,
    kCertExtraRandomness = 0x0e,
    kDiscFingerprint = 0x0f,
    kCertEphemeralGroup = 0x15,
    kCertStaticKey = 0x1d,
};

class RtmfpCertificate : public RtmfpObject {
public:
    enum Flags : uint8_t {
        kAcceptsAncillary = 0x01,
        kHasStaticKeys = 0x02,
        kGroup2 = 0x04,
        kGroup5 = 0x08,
        kGroup14 = 0x10,
    };

    // Resets and parses; false (the object left cleared) for no bytes or a
    // malformed option list.
    bool parse(const uint8_t* bytes, size_t length);

    const RtmfpBuffer& bytes() const { return m_bytes; }
    size_t signedLength() const { return m_signedLength; }
    // NUL-terminated, or null.
    const char* hostname() const { return m_hostname.length() ? reinterpret_cast<const char*>(m_hostname.data()) : nullptr; }
    // The hostname with its NUL (empty without one).
    const RtmfpBuffer& hostnameBytes() const { return m_hostname; }
    uint8_t flags() const { return m_flags; }

    // The key bytes of the group's static public key inside the
    // certificate; null unless the certificate carries static keys and one
    // for that group.
    const uint8_t* staticKey(int32_t group, size_t* length) const;
    // With static keys, whether one for the group is present; otherwise
    // whether the group is listed.
    bool supportsGroup(int32_t group) const;
    // SHA-256 of the signed part.
    bool fingerprint(uint8_t digest[32]) const;

    // The preferred group when both support it, else the first of 14, 5, 2
    // both support; -1 when none.
    static int32_t chooseGroup(const RtmfpCertificate* own, const RtmfpCertificate* far, int32_t preferred);

private:
    struct KeyPlace {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    void clear();
    static int slotOf(int32_t group);

    RtmfpBuffer m_bytes;
    size_t m_signedLength = 0;
    RtmfpBuffer m_hostname;
    KeyPlace m_keys[3];
    uint8_t m_flags = 0;
};
