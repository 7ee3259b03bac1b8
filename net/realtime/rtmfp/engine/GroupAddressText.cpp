/*
 * Converts between hex text and the bytes of group addresses, fingerprints and peer IDs. A peer ID
 * becomes a group address in three steps: its hex is decoded to a fingerprint, the fingerprint is
 * encoded as a discriminator, and that encoding is hashed. The functions share no state and report
 * bad text through their return value.
 */
#include "net/realtime/rtmfp/engine/GroupAddressText.h"

#include "base/text/strings/CStringUtils.h"
#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/crypto/RtmfpEndpointDiscriminator.h"
#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"

namespace rtmfpgroup {

bool parseGroupAddressText(const char* text, RtmfpUInt256& out)
{
    if (!text)
        return false;
    uint8_t bytes[32] {};
    // Reading stops at the 64th digit, so whatever follows it is neither used nor checked.
    for (size_t i = 0; text[i] && i < 64; ++i) {
        const int digit = base::hexDigitValue(static_cast<unsigned char>(text[i]));
        if (digit < 0)
            return false;
        // Even positions fill the high nibble and odd ones the low: "1a2" gives 0x1a, 0x20 and
        // then zeros. The OR relies on the array starting out zeroed.
        bytes[i / 2] = uint8_t(bytes[i / 2] | (i % 2 ? digit : digit << 4));
    }
    out.fromBytes(bytes);
    return true;
}

std::string hexText(const uint8_t* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string groupAddressText(const RtmfpUInt256& address)
{
    uint8_t bytes[32];
    address.toBytes(bytes);
    return hexText(bytes, sizeof bytes);
}

// An odd length is refused before 'out' is touched, but a bad digit further on leaves the bytes
// decoded so far in it. Empty text succeeds with no bytes.
bool decodeHexText(std::string_view text, std::vector<uint8_t>& out)
{
    if (text.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        uint8_t b = 0;
        if (base::hexPairToByte(text[i], text[i + 1], &b) != 2)
            return false;
        out.push_back(b);
    }
    return true;
}

bool identityOfFingerprint(const std::vector<uint8_t>& fingerprint, std::vector<uint8_t>& out)
{
    RtmfpEndpointDiscriminator discriminator;
    RtmfpBuffer encoded;
    if (!discriminator.setFingerprint(fingerprint.data(), fingerprint.size()) || !discriminator.encode(&encoded))
        return false;
    out.assign(encoded.data(), encoded.data() + encoded.length());
    return true;
}

// The peer ID is copied into a string while the local discriminator still exists, so the result
// does not depend on its lifetime.
std::string peerIdOfIdentity(const std::vector<uint8_t>& identity)
{
    RtmfpEndpointDiscriminator discriminator;
    if (!discriminator.parse(identity.data(), identity.size()))
        return std::string();
    const char* peerId = discriminator.peerId();
    return peerId ? std::string(peerId) : std::string();
}

// 'out' is written only after all three steps succeed, so a failed conversion leaves the caller's
// address as it was.
bool convertPeerIdToGroupAddress(const std::string& peerId, RtmfpUInt256& out)
{
    std::vector<uint8_t> fingerprint, identity;
    uint8_t digest[kSha256DigestBytes];
    if (!decodePeerId(peerId, fingerprint) || !identityOfFingerprint(fingerprint, identity) ||
        !sha256Digest(identity.data(), identity.size(), digest))
        return false;
    out.fromBytes(digest);
    return true;
}

} // namespace rtmfpgroup
