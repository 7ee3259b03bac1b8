#pragma once
// A group specifier: "G:" (capital G) and an even number of hexadecimal
// digits whose bytes are options (VLU length, VLU code, value). The first
// zero-length option is the marker: the options before it are the
// group's identity, and only there do the flags, the password digests, the
// version and the kept streams count; what follows (bootstrap peers, IP
// multicast addresses, the authorizations) never changes which group the
// text names. Every derived value is computed from the text as written,
// so the case of its digits matters.

#include "net/realtime/rtmfp/engine/MulticastAddressSpec.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class RtmfpCryptoAdapter;

class GroupSpecifier {
public:
    using Bytes = std::vector<uint8_t>;
    enum Code : uint64_t {
        kRouting = 0,
        kMulticast = 1,
        kObjectReplication = 2,
        kPosting = 3,
        kPublishDigest = 5,
        kPostingDigest = 7,
        kIPMulticastAddress = 10,
        kBootstrapPeer = 11,
        kServerChannel = 12,
        kPeerToPeerDisabled = 13,
        kPublishAuthorization = 21,
        kPostingAuthorization = 23,
        kIPMulticastMemberUpdates = 27,
        kKeptStream = 33,
        kVersion = 127,
    };
    static constexpr uint32_t kMaxVersion = 2;
    static constexpr size_t kDigestBytes = 32;
    static constexpr size_t kGroupNameBytes = 65;

    // False for a text that is not a specifier; 'out' is then unspecified.
    static bool parse(std::string_view text, GroupSpecifier& out);
    // 0: no "G:", bad hex, or an option before the marker that cannot be
    // read; 2: peer-to-peer disabled before the marker; else 1.
    static int classify(std::string_view text);

    const std::string& text() const { return m_text; }
    // Characters of the text that form the identity ("G:" included).
    size_t identityLength() const { return m_identityLength; }
    std::string_view identityText() const { return std::string_view(m_text).substr(0, m_identityLength); }
    uint32_t version() const { return m_version; }

    bool routingEnabled = false;
    bool multicastEnabled = false;
    bool objectReplicationEnabled = false;
    bool postingEnabled = false;
    bool serverChannelEnabled = false;
    bool peerToPeerDisabled = false;
    bool ipMulticastMemberUpdatesEnabled = false;
    bool hasPublishDigest = false;
    bool hasPostingDigest = false;
    bool hasPublishAuthorization = false;
    bool hasPostingAuthorization = false;
    Bytes publishSalt, publishDigest;
    Bytes postingSalt, postingDigest;
    Bytes publishAuthorization, postingAuthorization;
    std::vector<MulticastAddressSpec> multicastAddresses;
    std::set<Bytes> bootstrapPeers;
    std::set<Bytes> keptStreams;

    // Multicast enabled, and no publish digest or an authorization whose
    // salted SHA-256 equals it; mayPost likewise for posting.
    bool mayPublish() const;
    bool mayPost() const;
    // Whether a member that shows these bytes (null: none) may publish or
    // post in this group, by the same rule; what a receiver checks of a
    // stream's publisher.
    bool publisherAuthorized(const Bytes* authorization) const;
    bool posterAuthorized(const Bytes* authorization) const;

    // SHA-256 of the identity characters.
    bool identityDigest(uint8_t out[kDigestBytes]) const;
    // The identity digest; from version 2, its own digest.
    bool groupAddress(uint8_t out[kDigestBytes]) const;
    // The address as 64 lowercase hex digits and a zero byte.
    bool groupName(Bytes& out) const;
    // The identity characters; with peer-to-peer disabled, then 64 hex
    // digits of 32 fresh random bytes; then a zero byte.
    bool memberKeyText(RtmfpCryptoAdapter* random, Bytes& out) const;
    // The first 16 bytes of the identity digest.
    bool cipherKey(uint8_t out[16]) const;
    // The identity characters.
    std::string_view macKey() const { return identityText(); }

private:
    bool readOption(uint64_t code, const uint8_t* value, size_t length, bool identity);

    std::string m_text;
    size_t m_identityLength = 2;
    uint32_t m_version = 1;
};
