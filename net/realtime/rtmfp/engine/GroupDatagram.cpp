/*
 * Seals and opens group datagrams and sorts the options found in an opened one. A cipher needs
 * setKeys() or useKeys() to succeed first; both end in the same three held key objects and set
 * m_ready. seal() encrypts and then tags the ciphertext, and open() checks in the reverse order,
 * so nothing is decrypted before its tag matches. The plain bytes then go to
 * GroupDatagramOptions::read(), which copies out the values.
 */
#include "net/realtime/rtmfp/engine/GroupDatagram.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"

#include <cstring>

GroupDatagramCipher::~GroupDatagramCipher() { letGo(); }

void GroupDatagramCipher::letGo()
{
    m_ready = false;
    rtmfpRelease(m_mac);
    rtmfpRelease(m_encrypt);
    rtmfpRelease(m_decrypt);
    m_mac = nullptr;
    m_encrypt = m_decrypt = nullptr;
}

// The encryption and decryption schedules are separate objects because CBC needs one for each
// direction. On failure all three are released and the caller's pointers set to null, so there is
// nothing for the caller to release.
bool GroupDatagramCipher::makeKeys(const uint8_t cipherKey[16], const uint8_t* macKey, size_t macLength, RtmfpHmacSha256*& mac, RtmfpAes*& encrypt,
                                   RtmfpAes*& decrypt)
{
    mac = new RtmfpHmacSha256;
    encrypt = new RtmfpAes;
    decrypt = new RtmfpAes;
    if (mac->setKey(macKey, macLength) == 1 && encrypt->setKey(cipherKey, RtmfpAes::kKey128, false) == 1 &&
        decrypt->setKey(cipherKey, RtmfpAes::kKey128, true) == 1)
        return true;
    mac->release();
    encrypt->release();
    decrypt->release();
    mac = nullptr;
    encrypt = decrypt = nullptr;
    return false;
}

bool GroupDatagramCipher::setKeys(const uint8_t cipherKey[16], const uint8_t* macKey, size_t macLength)
{
    RtmfpHmacSha256* mac;
    RtmfpAes *encrypt, *decrypt;
    // A key that will not set also drops the keys held before, so the cipher ends up not ready
    // instead of going on with the old ones.
    if (!makeKeys(cipherKey, macKey, macLength, mac, encrypt, decrypt)) {
        letGo();
        return false;
    }
    const bool used = useKeys(mac, encrypt, decrypt);
    // useKeys() has taken its own references, so those from makeKeys() are given up whether or not
    // it succeeded.
    mac->release();
    encrypt->release();
    decrypt->release();
    return used;
}

bool GroupDatagramCipher::useKeys(RtmfpHmacSha256* mac, RtmfpAes* encrypt, RtmfpAes* decrypt)
{
    // The new objects are retained before letGo() releases the old ones, since both may be the
    // same objects and a release first could destroy them.
    for (RtmfpObject* given : { static_cast<RtmfpObject*>(mac), static_cast<RtmfpObject*>(encrypt), static_cast<RtmfpObject*>(decrypt) })
        rtmfpRetain(given);
    letGo();
    m_mac = mac;
    m_encrypt = encrypt;
    m_decrypt = decrypt;
    // The null tests come first because the later ones call into the ciphers. When this yields
    // false the objects stay held, but seal() and open() refuse to work.
    m_ready = mac && encrypt && decrypt && encrypt->rounds() && !encrypt->isDecryptKey() && decrypt->rounds() && decrypt->isDecryptKey();
    return m_ready;
}

void GroupDatagramCipher::tag(const uint8_t* bytes, size_t length, uint8_t out[kSha256DigestBytes])
{
    // final() finishes the MAC's running context, so each message has to begin from the keyed
    // state again.
    m_mac->restart();
    m_mac->update(bytes, length);
    m_mac->final(out);
}

bool GroupDatagramCipher::seal(const uint8_t* payload, size_t length, std::vector<uint8_t>& out)
{
    // Rounds up to whole blocks: 20 bytes make 2 blocks, and the datagram is 32 + 8 = 40 bytes.
    // The most that fits is 511 blocks, 8176 bytes of payload, as 512 blocks plus the tag would
    // pass 8192. An empty payload makes a datagram of the tag alone.
    const size_t blocks = (length + kBlockBytes - 1) / kBlockBytes;
    if (!m_ready || blocks * kBlockBytes + kTagBytes > kLargest)
        return false;
    // Clearing 'out' supplies the zero filling, and it also means the payload must not lie inside
    // 'out'.
    out.assign(blocks * kBlockBytes + kTagBytes, 0);
    if (length)
        std::memcpy(out.data(), payload, length);
    // The chain starts at zero for every datagram, so each can be opened without those before it.
    uint8_t chain[kBlockBytes] {};
    if (blocks && m_encrypt->cbcEncrypt(chain, out.data(), blocks, out.data()) != 1)
        return false;
    uint8_t code[kSha256DigestBytes];
    tag(out.data(), blocks * kBlockBytes, code);
    std::memcpy(out.data() + blocks * kBlockBytes, code, kTagBytes);
    return true;
}

GroupDatagramCipher::Result GroupDatagramCipher::open(const uint8_t* bytes, size_t length, std::vector<uint8_t>& plain)
{
    plain.clear();
    if (!m_ready)
        return kNoKeys;
    // The length test against the tag size must precede the subtraction, which would otherwise
    // wrap for a shorter datagram.
    if (!bytes || length > kLargest || length < kTagBytes || (length - kTagBytes) % kBlockBytes)
        return kBadSize;
    const size_t cipherLength = length - kTagBytes;
    uint8_t code[kSha256DigestBytes];
    tag(bytes, cipherLength, code);
    // Every byte is compared, so the time taken tells nothing of where a
    // forged tag first differs.
    uint8_t differ = 0;
    for (size_t i = 0; i < kTagBytes; ++i)
        differ |= uint8_t(code[i] ^ bytes[cipherLength + i]);
    if (differ)
        return kBadTag;
    plain.resize(cipherLength);
    uint8_t chain[kBlockBytes] {};
    if (cipherLength && m_decrypt->cbcDecrypt(chain, bytes, cipherLength / kBlockBytes, plain.data()) != 1) {
        plain.clear();
        return kNoKeys;
    }
    return kOpened;
}

// Adds to what the object already holds, so a fresh one is needed for each datagram.
void GroupDatagramOptions::read(const uint8_t* bytes, size_t length)
{
    const uint8_t* at = bytes;
    const uint8_t* end = bytes + length;
    while (at && at < end) {
        RtmfpOption option;
        const size_t used = readOption(at, end, &option);
        if (!used) {
            truncated = true;
            return;
        }
        at += used;
        // Markers are stepped over and do not end the walk, so zero filling does no harm and
        // options after a marker are still read.
        if (option.marker)
            continue;
        // The value is copied because the option only points into the caller's bytes.
        GroupBytes value(option.value, option.value + option.length);
        switch (option.type) {
        case kStreamId:
            hasStreamId = true;
            streamId = std::move(value);
            break;
        case kFragment:
            fragments.push_back(std::move(value));
            break;
        case kAnnouncement:
            if (value.size() == kFingerprintBytes)
                announcements.push_back(std::move(value));
            break;
        case kMemberHint:
            memberHints.push_back(std::move(value));
            break;
        case kStreamOffer:
            streamOffers.push_back(std::move(value));
            break;
        case kSolicit:
            solicit = true;
            break;
        default:
            break;
        }
    }
}

GroupBytes groupAnnouncementPayload(const uint8_t fingerprint[GroupDatagramOptions::kFingerprintBytes], bool solicit)
{
    GroupBytes out;
    rtmfpgroup::appendOption(GroupDatagramOptions::kAnnouncement, fingerprint, GroupDatagramOptions::kFingerprintBytes, out);
    if (solicit)
        rtmfpgroup::appendOption(GroupDatagramOptions::kSolicit, nullptr, 0, out);
    return out;
}
