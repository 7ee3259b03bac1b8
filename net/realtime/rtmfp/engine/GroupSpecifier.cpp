/*
 * Reads a group specifier, "G:" followed by the hex of an option list, and derives the group's
 * address, name and keys from it. The first marker splits the list: options before it form the
 * identity, and those after it can add addresses, peers and authorizations but not change the
 * group's settings. parse() fills the object through readOption() and notes where the identity
 * text ends. The derived values start from identityDigest(), while the publish and post checks
 * compare authorizations with the digests parsed.
 */
#include "net/realtime/rtmfp/engine/GroupSpecifier.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"
#include "net/realtime/rtmfp/engine/GroupAddressText.h"

#include <cstring>

namespace {

void appendHex(const uint8_t* bytes, size_t n, GroupSpecifier::Bytes& out)
{
    const std::string text = rtmfpgroup::hexText(bytes, n);
    out.insert(out.end(), text.begin(), text.end());
}

bool startsWithPrefix(std::string_view text) { return text.size() >= 2 && text[0] == 'G' && text[1] == ':'; }

// The salted digest check of a password right.
bool authorized(const GroupSpecifier::Bytes& salt, const GroupSpecifier::Bytes& digest, const GroupSpecifier::Bytes* authorization)
{
    // The size test has to come first, since the comparison below reads a full digest from the
    // stored bytes.
    if (!authorization || digest.size() != GroupSpecifier::kDigestBytes)
        return false;
    RtmfpSha256 sha;
    uint8_t computed[kSha256DigestBytes];
    // The salt is hashed before the authorization. An empty salt is fine, as input() accepts a
    // zero length whatever the pointer.
    const bool ok = sha.input(salt.data(), salt.size()) && sha.input(authorization->data(), authorization->size()) && sha.result(computed);
    return ok && std::memcmp(computed, digest.data(), kSha256DigestBytes) == 0;
}

} // namespace

// Returns 0 for text that is no specifier, 1 when peer-to-peer is allowed and 2 when it is
// disabled. Option values are not checked, so text that gets 1 or 2 here can still fail parse().
int GroupSpecifier::classify(std::string_view text)
{
    Bytes bytes;
    if (!startsWithPrefix(text) || !rtmfpgroup::decodeHexText(text.substr(2), bytes))
        return 0;
    const uint8_t* at = bytes.data();
    const uint8_t* end = at + bytes.size();
    bool peerToPeer = true;
    while (at < end) {
        RtmfpOption option;
        const size_t used = ::readOption(at, end, &option);
        if (!used)
            return 0;
        // Stopping at the marker matches parse(), which ignores the peer-to-peer flag after it.
        if (option.marker)
            break;
        peerToPeer = peerToPeer && option.type != kPeerToPeerDisabled;
        at += used;
    }
    return peerToPeer ? 1 : 2;
}

bool GroupSpecifier::parse(std::string_view text, GroupSpecifier& out)
{
    // The object is reset first and then filled as options are read, so after a failure it may be
    // partly filled and should not be used.
    out = GroupSpecifier();
    Bytes bytes;
    if (!startsWithPrefix(text) || !rtmfpgroup::decodeHexText(text.substr(2), bytes))
        return false;
    out.m_text.assign(text);
    const uint8_t* begin = bytes.data();
    const uint8_t* at = begin;
    const uint8_t* end = begin + bytes.size();
    bool marked = false;
    while (at < end) {
        RtmfpOption option;
        const size_t used = ::readOption(at, end, &option);
        if (!used)
            return false;
        if (option.marker) {
            if (!marked)
                out.m_identityLength = 2 + 2 * size_t(at - begin);
            marked = true;
        } else if (!out.readOption(option.type, option.value, option.length, !marked)) {
            return false;
        }
        at += used;
    }
    if (!marked)
        out.m_identityLength = text.size();
    return true;
}

// False makes parse() reject the whole text. Settings that arrive after the marker are ignored and
// not treated as errors.
bool GroupSpecifier::readOption(uint64_t code, const uint8_t* value, size_t length, bool identity)
{
    const Bytes bytes(value, value + length);
    auto flag = [identity](bool& field) {
        // A flag once set stays set, and only an option in the identity part can set it.
        field = field || identity;
        return true;
    };
    auto digest = [identity, &bytes](bool& has, Bytes& salt, Bytes& sum) {
        if (!identity)
            return true;
        if (bytes.size() < kDigestBytes)
            return false;
        has = true;
        // The last 32 bytes are the digest and whatever precedes them is the salt: a 40-byte value
        // has 8 bytes of salt, one of 32 has none.
        salt.assign(bytes.begin(), bytes.end() - kDigestBytes);
        sum.assign(bytes.end() - kDigestBytes, bytes.end());
        return true;
    };
    switch (code) {
    case kRouting:
        return flag(routingEnabled);
    case kMulticast:
        return flag(multicastEnabled);
    case kObjectReplication:
        return flag(objectReplicationEnabled);
    case kPosting:
        return flag(postingEnabled);
    case kServerChannel:
        return flag(serverChannelEnabled);
    case kPeerToPeerDisabled:
        return flag(peerToPeerDisabled);
    case kIPMulticastMemberUpdates:
        return flag(ipMulticastMemberUpdatesEnabled);
    case kPublishDigest:
        return digest(hasPublishDigest, publishSalt, publishDigest);
    case kPostingDigest:
        return digest(hasPostingDigest, postingSalt, postingDigest);
    case kIPMulticastAddress: {
        MulticastAddressSpec spec;
        if (!spec.parse(value, length))
            return false;
        multicastAddresses.push_back(spec);
        return true;
    }
    case kBootstrapPeer:
        bootstrapPeers.insert(bytes);
        return true;
    // Authorizations are taken from either side of the marker, and the last one given wins.
    case kPublishAuthorization:
        hasPublishAuthorization = true;
        publishAuthorization = bytes;
        return true;
    case kPostingAuthorization:
        hasPostingAuthorization = true;
        postingAuthorization = bytes;
        return true;
    case kKeptStream:
        if (identity)
            keptStreams.insert(bytes);
        return true;
    case kVersion: {
        if (!identity)
            return true;
        uint32_t version = 0;
        if (!vluDecode32(value, &version, value + length) || version > kMaxVersion)
            return false;
        m_version = version;
        return true;
    }
    // Unknown options are accepted, so a specifier with option types this code does not know still
    // parses.
    default:
        return true;
    }
}

// An absent authorization is passed as null, which keeps it distinct from one that is present but
// empty.
bool GroupSpecifier::mayPublish() const { return publisherAuthorized(hasPublishAuthorization ? &publishAuthorization : nullptr); }

bool GroupSpecifier::mayPost() const { return posterAuthorized(hasPostingAuthorization ? &postingAuthorization : nullptr); }

bool GroupSpecifier::publisherAuthorized(const Bytes* authorization) const
{
    // Without a publish digest anyone may publish while multicast is enabled; with one, the
    // authorization has to hash to it.
    return multicastEnabled && (!hasPublishDigest || authorized(publishSalt, publishDigest, authorization));
}

bool GroupSpecifier::posterAuthorized(const Bytes* authorization) const
{
    return postingEnabled && (!hasPostingDigest || authorized(postingSalt, postingDigest, authorization));
}

bool GroupSpecifier::identityDigest(uint8_t out[kDigestBytes]) const
{
    const std::string_view identity = identityText();
    return sha256Digest(identity.data(), identity.size(), out);
}

bool GroupSpecifier::groupAddress(uint8_t out[kDigestBytes]) const
{
    uint8_t digest[kDigestBytes];
    if (!identityDigest(digest))
        return false;
    // Version 2 hashes the identity digest once more; for other versions the digest itself is the
    // address. Changing this would put members at a different address from the rest of their
    // group.
    if (m_version != 2) {
        std::memcpy(out, digest, kDigestBytes);
        return true;
    }
    return sha256Digest(digest, kDigestBytes, out);
}

// The name is the address as 64 hex digits and a closing zero byte, 65 bytes in all.
bool GroupSpecifier::groupName(Bytes& out) const
{
    uint8_t address[kDigestBytes];
    if (!groupAddress(address))
        return false;
    out.clear();
    appendHex(address, kDigestBytes, out);
    out.push_back(0);
    return true;
}

bool GroupSpecifier::memberKeyText(RtmfpCryptoAdapter* random, Bytes& out) const
{
    const std::string_view identity = identityText();
    out.assign(identity.begin(), identity.end());
    // With peer-to-peer disabled, 64 random hex digits follow the identity, so the text differs
    // from call to call. Otherwise it depends on the identity alone and 'random' may be null.
    if (peerToPeerDisabled) {
        uint8_t fresh[32];
        if (!random || !random->randomBytes(fresh, sizeof fresh))
            return false;
        appendHex(fresh, sizeof fresh, out);
    }
    out.push_back(0);
    return true;
}

// The key is the first 16 of the identity digest's 32 bytes, so members with the same identity
// text arrive at the same key.
bool GroupSpecifier::cipherKey(uint8_t out[16]) const
{
    uint8_t digest[kDigestBytes];
    if (!identityDigest(digest))
        return false;
    std::memcpy(out, digest, 16);
    return true;
}
