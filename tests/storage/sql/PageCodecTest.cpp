/*
 * Checks page encryption by passing whole pages through databasePageCodec and comparing bytes at
 * fixed offsets. An encrypted page is content, then a 16-byte MAC, then a 16-byte nonce, the last
 * two lying in the reserved tail. KeyedCodec builds the key state, samplePage the content, and
 * stored returns the image a write produces, which a read then decrypts in place. A read whose MAC
 * does not match leaves a page of zeros, and that is how the tests recognise a wrong key or
 * altered bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "storage/sql/codec/PageCodec.h"

namespace storage::sql {
namespace {

constexpr int kPage = 512;
constexpr int kUsable = kPage - kCodecReservedBytes;

// Both key sets start out equal, so one codec can read back its own writes. The 16 key bytes count
// up from the seed: 7 gives 7 to 22 and 8 gives 8 to 23, so neighbouring seeds differ in every
// position.
struct KeyedCodec {
    PageCodec codec;
    explicit KeyedCodec(uint8_t seed = 7, int reserved = kCodecReservedBytes, int pageSize = kPage)
    {
        uint8_t key[16];
        for (int i = 0; i < 16; ++i)
            key[i] = static_cast<uint8_t>(seed + i);
        aesExpandKey(codec.writeKey, key, 16);
        codec.readKey = codec.writeKey;
        pageCodecSizeChanged(codec, pageSize, reserved);
    }
};

std::vector<uint8_t> samplePage(int size = kPage)
{
    std::vector<uint8_t> page(static_cast<size_t>(size));
    // The byte cast wraps the value: index 0 gives 5, index 1 gives 36, index 9 gives 284 - 256 =
    // 28. The content is never all zeros, so it cannot be mistaken for a rejected page.
    for (int i = 0; i < size; ++i)
        page[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 31 + 5);
    return page;
}

// What the file holds for 'plain' as page 'number'.
std::vector<uint8_t> stored(PageCodec& codec, std::vector<uint8_t> plain, uint32_t number, int op = kPageWriteDatabase)
{
    // 'plain' is a by-value copy, so the caller's page stays as it was for later comparison. The
    // image is copied out before the codec is used again.
    const uint8_t* out = databasePageCodec(codec, plain.data(), number, op);
    return std::vector<uint8_t>(out, out + codec.pageSize);
}

TEST(PageCodec, WrittenPagesReadBack)
{
    KeyedCodec k;
    for (uint32_t number : {1u, 2u, 1000u}) {
        std::vector<uint8_t> plain = samplePage();
        std::vector<uint8_t> file = stored(k.codec, plain, number);
        EXPECT_NE(std::memcmp(file.data(), plain.data(), kUsable), 0);
        // A read returns the buffer it was given, so the check below looks at 'file' itself. Only
        // the usable bytes can match, as the tail now holds the MAC and nonce.
        ASSERT_EQ(databasePageCodec(k.codec, file.data(), number, kPageRead), file.data());
        EXPECT_EQ(std::memcmp(file.data(), plain.data(), kUsable), 0) << number;
    }
}

TEST(PageCodec, PageOneKeepsItsGeometryBytesPlain)
{
    KeyedCodec k;
    std::vector<uint8_t> plain = samplePage();
    std::vector<uint8_t> file = stored(k.codec, plain, 1);
    // SQLite takes the page size and reserved byte count from this range of page 1, so it has to
    // be readable before anything is decrypted.
    EXPECT_EQ(std::memcmp(file.data() + 16, plain.data() + 16, 8), 0);
    EXPECT_NE(std::memcmp(file.data(), plain.data(), 16), 0);
    // What follows them is encrypted (a run of bytes: one byte alone keeps
    // its value under a fresh nonce once in 256 writes).
    EXPECT_NE(std::memcmp(file.data() + 24, plain.data() + 24, 32), 0);
    // Another page number encrypts those bytes like the rest.
    std::vector<uint8_t> other = stored(k.codec, plain, 2);
    EXPECT_NE(std::memcmp(other.data() + 16, plain.data() + 16, 8), 0);
}

TEST(PageCodec, EachWriteTakesAFreshNonce)
{
    KeyedCodec k;
    std::vector<uint8_t> a = stored(k.codec, samplePage(), 3);
    std::vector<uint8_t> b = stored(k.codec, samplePage(), 3);
    // The nonce follows the 16 MAC bytes. Key, page number and content are the same in both
    // writes, so it alone makes the encrypted bytes differ.
    EXPECT_NE(std::memcmp(a.data() + kUsable + 16, b.data() + kUsable + 16, 16), 0);
    EXPECT_NE(std::memcmp(a.data(), b.data(), kUsable), 0);
}

TEST(PageCodec, AnyFlippedByteOfContentOrMacGivesAZeroPage)
{
    KeyedCodec k;
    const std::vector<uint8_t> file = stored(k.codec, samplePage(), 1);
    const std::vector<uint8_t> zeros(kPage, 0);
    for (int at = 0; at < kUsable + 16; ++at) {
        // Bytes 16..23 of page 1 are plain, but the MAC covers them too.
        std::vector<uint8_t> bad = file;
        bad[static_cast<size_t>(at)] ^= 0x01;
        databasePageCodec(k.codec, bad.data(), 1, kPageRead);
        // The comparison covers the whole page, so the reserved tail must be cleared as well as
        // the content.
        ASSERT_EQ(bad, zeros) << "byte " << at;
    }
    // So does a changed nonce.
    std::vector<uint8_t> bad = file;
    bad[kUsable + 20] ^= 0x80;
    databasePageCodec(k.codec, bad.data(), 1, kPageRead);
    EXPECT_EQ(bad, zeros);
}

TEST(PageCodec, AnotherKeyReadsZeros)
{
    KeyedCodec writer(7), reader(8);
    std::vector<uint8_t> file = stored(writer.codec, samplePage(), 4);
    databasePageCodec(reader.codec, file.data(), 4, kPageRead);
    EXPECT_EQ(file, std::vector<uint8_t>(kPage, 0));
}

TEST(PageCodec, KeySetsFollowTheOperation)
{
    // Write key 7 for the database file; read key 8 for reads and journal
    // images (operation 0 counts as a journal write).
    KeyedCodec k(7), eight(8), seven(7);
    // Only the read key is replaced, so from here this codec writes database pages with one key
    // and reads with another.
    k.codec.readKey = eight.codec.readKey;
    const std::vector<uint8_t> plain = samplePage();
    std::vector<uint8_t> toDatabase = stored(k.codec, plain, 5, kPageWriteDatabase);
    std::vector<uint8_t> toJournal = stored(k.codec, plain, 5, kPageWriteJournal);
    std::vector<uint8_t> asZero = stored(k.codec, plain, 5, 0);

    // Reads overwrite their buffer, and the same image is needed again for the second reader.
    std::vector<uint8_t> copy = toDatabase;
    databasePageCodec(seven.codec, copy.data(), 5, kPageRead);
    EXPECT_EQ(std::memcmp(copy.data(), plain.data(), kUsable), 0);
    // The codec cannot read its own database write, because it reads with key 8 what key 7 wrote.
    databasePageCodec(k.codec, toDatabase.data(), 5, kPageRead);
    EXPECT_EQ(toDatabase, std::vector<uint8_t>(kPage, 0));

    databasePageCodec(eight.codec, toJournal.data(), 5, kPageRead);
    databasePageCodec(eight.codec, asZero.data(), 5, kPageRead);
    EXPECT_EQ(std::memcmp(toJournal.data(), plain.data(), kUsable), 0);
    EXPECT_EQ(std::memcmp(asZero.data(), plain.data(), kUsable), 0);
}

TEST(PageCodec, PagesPassUnchangedWithoutKeyOrReservedBytes)
{
    // A key set without a key.
    PageCodec none;
    // The reserved bytes are sufficient here, which leaves the absent key as the only reason to
    // pass the page through.
    pageCodecSizeChanged(none, kPage, kCodecReservedBytes);
    std::vector<uint8_t> page = samplePage();
    EXPECT_EQ(databasePageCodec(none, page.data(), 2, kPageWriteDatabase), page.data());
    EXPECT_TRUE(none.passedThrough);
    EXPECT_EQ(page, samplePage());
    // A plain database: too few reserved bytes, or a usable size that is
    // not a multiple of 16.
    for (int reserved : {0, 31, 40}) {
        // With 0 reserved, 512 is a multiple of 16, so only the count rules it out. With 40 the
        // count is enough, but 472 is 29.5 blocks.
        KeyedCodec k(7, reserved);
        std::vector<uint8_t> p = samplePage();
        EXPECT_EQ(databasePageCodec(k.codec, p.data(), 2, kPageWriteDatabase), p.data()) << reserved;
        EXPECT_EQ(databasePageCodec(k.codec, p.data(), 2, kPageRead), p.data()) << reserved;
        EXPECT_EQ(p, samplePage()) << reserved;
    }
}

TEST(PageCodec, ReservedBytesPastTheNonceAreLeftAlone)
{
    // 48 reserved bytes leave 464 usable, exactly 29 blocks of 16, so the page is encrypted. MAC
    // and nonce take the first 32 of the tail and the last 16 keep their plain values.
    KeyedCodec k(7, 48);
    std::vector<uint8_t> plain = samplePage();
    std::vector<uint8_t> file = stored(k.codec, plain, 2);
    const int usable = kPage - 48;
    EXPECT_EQ(std::memcmp(file.data() + usable + 32, plain.data() + usable + 32, 16), 0);
    databasePageCodec(k.codec, file.data(), 2, kPageRead);
    EXPECT_EQ(std::memcmp(file.data(), plain.data(), static_cast<size_t>(usable)), 0);
}

TEST(PageCodec, LargestPageSize)
{
    // 65536 is one more than 16 bits can hold, so a size kept in such a field would wrap to 0.
    KeyedCodec k(7, kCodecReservedBytes, 65536);
    std::vector<uint8_t> plain = samplePage(65536);
    std::vector<uint8_t> file = stored(k.codec, plain, 9);
    databasePageCodec(k.codec, file.data(), 9, kPageRead);
    EXPECT_EQ(std::memcmp(file.data(), plain.data(), 65536 - 32), 0);
}

}  // namespace
}  // namespace storage::sql
