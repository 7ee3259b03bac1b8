#pragma once
// The page codec of encrypted database files. Every page of size P keeps its
// last 32 bytes: with U = P - 32, bytes 0..U-1 hold the content XORed with an
// AES-128 counter-mode keystream, U..U+15 the CBC-MAC of the plain content
// (also XORed), U+16..U+31 the page's random nonce in the clear. Page 1 keeps
// its bytes 16..23 (page size, format versions, reserved-bytes count) plain
// so that the file's geometry can be read without the key.

#include <cstdint>
#include <memory>

#include "storage/sql/codec/Aes128.h"

namespace storage::sql {

inline constexpr int kCodecReservedBytes = 32;

// The engine-side operations of one codec call.
enum PageCodecOperation : int {
    kPageRead = 3,          // decrypt with the read key
    kPageWriteDatabase = 6, // encrypt with the write key
    kPageWriteJournal = 7,  // encrypt with the read key
};

struct PageCodecKey {
    uint8_t keyLength = 0;
    uint8_t noKey = 1;
    uint32_t roundKeys[kAesRoundKeyWords] = {};
    uint8_t keyBytes[16] = {};
};

// No bytes or a length of 0 or less: no key (pages pass unchanged). Else the
// first min(length, 16) bytes, repeated to fill 16.
void aesExpandKey(PageCodecKey& key, const uint8_t* bytes, int length);

struct PageCodec {
    PageCodecKey writeKey; // key set 0
    PageCodecKey readKey;  // key set 1
    bool passedThrough = false;
    bool allocationFailed = false;
    int pageSize = 0;
    int usableSize = 0;
    // 2 * P + 8 bytes, made on first use: the keystream of one page, then
    // (at keystream + P + 4) the encrypted copy of a page being written.
    std::unique_ptr<uint8_t[]> work;
    uint8_t* keystream = nullptr;
    uint8_t* output = nullptr;

    const PageCodecKey& keySet(int index) const { return index ? readKey : writeKey; }
};

// The CBC-MAC of the nonce followed by 'length' content bytes (a multiple
// of 16) under key set 'keySet'.
void databasePageMac(const PageCodec& codec, int keySet, const uint8_t* content, int length,
                     const uint8_t nonce[16], uint8_t out[16]);

// One page through the codec: returns the bytes to use (the page itself,
// decrypted in place, for a read; the codec's output for a write; the page
// unchanged when this database is not encrypted or the key set has no key)
// or null when the work buffer could not be made. A page whose MAC does not
// match is read as P zero bytes.
uint8_t* databasePageCodec(PageCodec& codec, uint8_t* page, uint32_t pageNumber, int operation);

// The page size or the reserved-bytes count changed; the work buffer is made
// again for the new size on the next page.
void pageCodecSizeChanged(PageCodec& codec, int pageSize, int reservedBytes);

// True when pages of this geometry are encrypted: at least 32 reserved bytes
// and a usable size that is a multiple of 16.
bool isEncryptedGeometry(int pageSize, int reservedBytes);

}  // namespace storage::sql
