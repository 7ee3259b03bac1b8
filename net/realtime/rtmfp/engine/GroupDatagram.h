#pragma once
// The datagrams a group's members exchange on its IP multicast addresses:
// AES-128-CBC (zero initialisation vector, the group cipher key) of an
// option list filled with zero bytes to whole blocks, then the first 8
// bytes of HMAC-SHA-256 of the ciphertext under the group MAC key. The
// sealer builds them; the opener checks size and tag, decrypts, and reads
// the options a member acts on.

#include "net/realtime/rtmfp/crypto/RtmfpAes.h"
#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GroupDatagramCipher {
public:
    static constexpr size_t kLargest = 8192;
    static constexpr size_t kTagBytes = 8;
    static constexpr size_t kBlockBytes = 16;
    enum Result : int { kOpened = 0, kBadSize = 1, kBadTag = 2, kNoKeys = 3 };

    GroupDatagramCipher() = default;
    ~GroupDatagramCipher();
    GroupDatagramCipher(const GroupDatagramCipher&) = delete;
    GroupDatagramCipher& operator=(const GroupDatagramCipher&) = delete;

    // The three key objects of a group's datagrams, made and keyed (the
    // caller's references); false, with none made, for a key that will not
    // set.
    static bool makeKeys(const uint8_t cipherKey[16], const uint8_t* macKey, size_t macLength, RtmfpHmacSha256*& mac, RtmfpAes*& encrypt,
                         RtmfpAes*& decrypt);
    // Key objects of its own, made from the two keys.
    bool setKeys(const uint8_t cipherKey[16], const uint8_t* macKey, size_t macLength);
    // Works through key objects made elsewhere (a group's own), each held;
    // false unless the MAC is given and the two ciphers hold an encryption
    // and a decryption schedule.
    bool useKeys(RtmfpHmacSha256* mac, RtmfpAes* encrypt, RtmfpAes* decrypt);
    bool ready() const { return m_ready; }
    // The payload filled with zero bytes to whole blocks, encrypted and
    // tagged; false when it would pass the largest datagram.
    bool seal(const uint8_t* payload, size_t length, std::vector<uint8_t>& out);
    // The plain option list (filling included) when the datagram passes.
    Result open(const uint8_t* bytes, size_t length, std::vector<uint8_t>& plain);

private:
    void tag(const uint8_t* bytes, size_t length, uint8_t out[kSha256DigestBytes]);

    void letGo();

    RtmfpHmacSha256* m_mac = nullptr;
    RtmfpAes* m_encrypt = nullptr;
    RtmfpAes* m_decrypt = nullptr;
    bool m_ready = false;
};

// What a datagram's options say, in the order they came. A length or type
// that cannot be read ends the walk; what came before it stays.
struct GroupDatagramOptions {
    enum Type : uint64_t {
        kStreamId = 1,
        kFragment = 13,
        kAnnouncement = 26,
        kMemberHint = 27,
        kStreamOffer = 33,
        kSolicit = 42,
    };
    static constexpr size_t kFingerprintBytes = 32;

    bool hasStreamId = false;
    GroupBytes streamId;   // the last one given
    std::vector<GroupBytes> fragments;
    // Announcing fingerprints (values of any other size are skipped).
    std::vector<GroupBytes> announcements;
    std::vector<GroupBytes> memberHints;
    std::vector<GroupBytes> streamOffers;
    bool solicit = false;
    // The walk stopped on an unreadable option (filling is not one).
    bool truncated = false;

    void read(const uint8_t* bytes, size_t length);
};

// The announcement a member sends: its fingerprint, and the solicit while
// 'solicit'.
GroupBytes groupAnnouncementPayload(const uint8_t fingerprint[GroupDatagramOptions::kFingerprintBytes], bool solicit);
