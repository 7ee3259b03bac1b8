/*
 * Encrypts and decrypts database pages one at a time with AES-128 in counter mode and checks what
 * it reads against a CBC-MAC stored in the page's reserved tail. pageCodecSizeChanged has to
 * supply the page size before pages flow, because the work buffer is sized from it on the first
 * page. A read is decrypted in the caller's buffer, while a write lands in the codec's own output
 * buffer, which the next write overwrites.
 */
#include "storage/sql/codec/PageCodec.h"

#include <sqlite3.h>

#include <cstring>
#include <new>

namespace storage::sql {

void aesExpandKey(PageCodecKey& key, const uint8_t* bytes, int length)
{
    if (!bytes || length <= 0) {
        key = PageCodecKey();
        return;
    }
    // A 6-byte key gives taken = 6, so keyBytes[15] is bytes[3] (15 % 6).
    int taken = length < 16 ? length : 16;
    for (int i = 0; i < 16; ++i)
        key.keyBytes[i] = bytes[i % taken];
    key.keyLength = static_cast<uint8_t>(taken);
    key.noKey = 0;
    aesExpandKey128(key.keyBytes, key.roundKeys);
}

void databasePageMac(const PageCodec& codec, int keySet, const uint8_t* content, int length,
                     const uint8_t nonce[16], uint8_t out[16])
{
    const uint32_t* roundKeys = codec.keySet(keySet).roundKeys;
    aesEncryptBlock(roundKeys, nonce, out);
    for (int at = 0; at + 16 <= length; at += 16) {
        for (int i = 0; i < 16; ++i)
            out[i] ^= content[at + i];
        aesEncryptBlock(roundKeys, out, out);
    }
}

bool isEncryptedGeometry(int pageSize, int reservedBytes)
{
    int usable = pageSize - reservedBytes;
    return reservedBytes >= kCodecReservedBytes && usable > 0 && usable % 16 == 0;
}

void pageCodecSizeChanged(PageCodec& codec, int pageSize, int reservedBytes)
{
    // The buffer depends on the page size alone, so a change of just the reserved count keeps it.
    if (codec.pageSize != pageSize) {
        codec.work.reset();
        codec.keystream = nullptr;
        codec.output = nullptr;
    }
    codec.pageSize = pageSize;
    codec.usableSize = pageSize - reservedBytes;
}

namespace {

// The keystream of one page: block i is AES(counter), the counter starting
// as the nonce with bytes 4 and 5 a 16-bit little-endian block count.
void makeKeystream(const PageCodecKey& key, const uint8_t nonce[16], int length, uint8_t* out)
{
    uint8_t counter[16];
    std::memcpy(counter, nonce, 16);
    for (int at = 0; at < length; at += 16) {
        aesEncryptBlock(key.roundKeys, counter, out + at);
        // The carry moves into byte 5 when byte 4 wraps from 255 to 0; the other 14 bytes stay
        // those of the nonce.
        if (++counter[4] == 0)
            ++counter[5];
    }
}

}  // namespace

uint8_t* databasePageCodec(PageCodec& codec, uint8_t* page, uint32_t pageNumber, int operation)
{
    if (operation == 0)
        operation = kPageWriteJournal;
    const int P = codec.pageSize;
    const int U = codec.usableSize;
    if (!codec.work) {
        if (codec.allocationFailed)
            return nullptr;
        if (!isEncryptedGeometry(P, P - U))
            return page;
        codec.work.reset(new (std::nothrow) uint8_t[static_cast<size_t>(2 * P + 8)]);
        if (!codec.work) {
            codec.allocationFailed = true;
            return nullptr;
        }
        codec.keystream = codec.work.get();
        codec.output = codec.keystream + P + 4;
    }
    // The low bit picks the key set (3 and 7 the read key, 6 the write key), and the bit of value
    // 4 means encrypt (6 and 7).
    const int keySet = operation & 1;
    const PageCodecKey& key = codec.keySet(keySet);
    if (key.noKey) {
        codec.passedThrough = true;
        return page;
    }
    codec.passedThrough = false;

    uint8_t* nonce = page + U + 16;
    const bool encrypt = (operation & 4) != 0;
    if (encrypt) {
        // The nonce goes into the caller's page as well, since the keystream and the MAC both read
        // it there.
        sqlite3_randomness(16, nonce);
        std::memcpy(codec.output + U + 16, nonce, 16);
    }
    // U + 16 bytes rounded up to whole blocks; U is a multiple of 16.
    makeKeystream(key, nonce, U + 16, codec.keystream);

    uint8_t mac[16];
    if (!encrypt) {
        for (int i = 0; i < U + 16; ++i)
            page[i] ^= codec.keystream[i];
        // Bytes 16..23 are stored plain, so the loop above has just scrambled them; a second XOR
        // with the same keystream restores them before the MAC is computed over them.
        if (pageNumber == 1) {
            for (int i = 16; i < 24; ++i)
                page[i] ^= codec.keystream[i];
        }
        databasePageMac(codec, keySet, page, U, nonce, mac);
        if (std::memcmp(mac, page + U, 16) != 0)
            std::memset(page, 0, static_cast<size_t>(P));
        return page;
    }
    // The MAC is put into the page before the XOR loop, which then encrypts it along with the
    // content.
    databasePageMac(codec, keySet, page, U, nonce, page + U);
    for (int i = 0; i < U + 16; ++i)
        codec.output[i] = page[i] ^ codec.keystream[i];
    if (pageNumber == 1) {
        for (int i = 16; i < 24; ++i)
            codec.output[i] ^= codec.keystream[i];
    }
    // Reserved bytes beyond the nonce, when a file has more than 32, are
    // neither covered nor changed.
    if (P > U + 32)
        std::memcpy(codec.output + U + 32, page + U + 32, static_cast<size_t>(P - U - 32));
    return codec.output;
}

}  // namespace storage::sql
