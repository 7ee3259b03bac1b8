#pragma once
// What a session opener asks of the far end's certificate: a fingerprint
// (SHA-256 of the wanted certificate's signed part), or a required hostname
// and ancillary data (the connection URL when opening to a server). The
// fingerprint in lowercase hexadecimal is the peer ID scripts see.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstddef>
#include <cstdint>

class RtmfpCertificate;

class RtmfpEndpointDiscriminator : public RtmfpObject {
public:
    // Clears first; an empty input is a valid, empty discriminator. False
    // (and cleared) on a malformed option list.
    bool parse(const uint8_t* bytes, size_t length);
    // Appends the fingerprint, hostname and ancillary options that are set;
    // on failure the buffer is cut back to its old length.
    bool encode(RtmfpBuffer* out) const;
    bool setFromCertificate(const RtmfpCertificate* certificate);
    bool setFingerprint(const uint8_t* bytes, size_t length);
    bool setHostname(const char* text);
    bool setAncillary(const uint8_t* bytes, size_t length);
    void clear();

    // Hexadecimal text with its NUL, made on first request; null without a
    // fingerprint.
    const char* peerId();
    const uint8_t* fingerprint(size_t* length) const;
    const char* hostname() const { return m_hasHostname ? reinterpret_cast<const char*>(m_hostname.data()) : nullptr; }
    bool hasAncillary() const { return m_hasAncillary; }
    const RtmfpBuffer& ancillary() const { return m_ancillary; }

    // The certificate matches the fingerprint when one is set; otherwise it
    // meets the hostname and ancillary requirements and at least one exists.
    bool satisfiedBy(const RtmfpCertificate* certificate) const;

private:
    RtmfpBuffer m_fingerprint;
    RtmfpBuffer m_peerId;
    RtmfpBuffer m_hostname;
    RtmfpBuffer m_ancillary;
    bool m_hasFingerprint = false;
    bool m_hasHostname = false;
    bool m_hasAncillary = false;
};
