#pragma once
// The texts groups exchange with the application: a group address as hex
// digits (read two to a byte from the most significant end, up to 32
// bytes, the rest zero; an odd last digit fills only the high nibble) and
// written as 64 lowercase digits; a peer ID (the hex of a fingerprint) and
// the group address it stands for (SHA-256 of the fingerprint
// discriminator's encoding).

#include "net/realtime/rtmfp/base/RtmfpUInt256.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtmfpgroup {

// False for a null text or a character that is no hex digit.
bool parseGroupAddressText(const char* text, RtmfpUInt256& out);
std::string groupAddressText(const RtmfpUInt256& address);
std::string hexText(const uint8_t* bytes, size_t length);
// Even-length hex, either case; false otherwise.
bool decodeHexText(std::string_view text, std::vector<uint8_t>& out);
inline bool decodePeerId(const std::string& text, std::vector<uint8_t>& out) { return decodeHexText(text, out); }
// The encoding of the discriminator naming this fingerprint.
bool identityOfFingerprint(const std::vector<uint8_t>& fingerprint, std::vector<uint8_t>& out);
// The peer ID of an encoded fingerprint discriminator; empty when it has none.
std::string peerIdOfIdentity(const std::vector<uint8_t>& identity);
bool convertPeerIdToGroupAddress(const std::string& peerId, RtmfpUInt256& out);

} // namespace rtmfpgroup
