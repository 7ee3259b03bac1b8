// Content kinds from the first bytes of a load, the response checks that
// refuse content, and the sniff buffer's allocation.

#include "player/loading/sniff/ContentSignatures.h"
#include "player/loading/sniff/ResponseChecks.h"
#include "player/loading/sniff/SniffBuffer.h"

#include "base/BufferLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

// Takes ints so that values above 127, such as 0x89, can be mixed with characters without a
// narrowing error.
std::vector<uint8_t> bytesOf(std::initializer_list<int> values) { return std::vector<uint8_t>(values.begin(), values.end()); }
// A literal passed here becomes a string that ends at its first zero byte, and the closing zero is
// left out. Signatures with a zero inside need the list form.
std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The version decides which kinds are recognised: PNG counts from 8 on and GIF is still unknown at
// 7, while JPEG is already found at 6. Movie letters may be in either case, but the GIF and QTF
// signatures must match exactly.
TEST(ContentSniff, KindsByVersion)
{
    // The signature is the first 8 bytes; the two zeros stand for data after it. The short row
    // below keeps 7 bytes and must stay unknown.
    const std::vector<uint8_t> png = bytesOf({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0});
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t version;
        // The numeric value of the returned kind, with 0 for unknown. Movies and text share the
        // value 1.
        int32_t kind;
    } rows[] = {
        {"movie", bytesOf("XVQ\x0a"), 10, 1},
        {"lower-case movie", bytesOf("xvq"), 10, 1},
        {"compressed movies", bytesOf("cVq"), 6, 1},
        {"lzma movie", bytesOf("ZVQ"), 6, 1},
        {"two letters are too few", bytesOf("XV"), 10, 0},
        {"text", bytesOf("<?xml"), 10, 1},
        {"text needs three bytes", bytesOf("<?"), 10, 0},
        {"jpeg below 8", bytesOf({0xFF, 0xD8}), 6, 2},
        {"one jpeg byte", bytesOf({0xFF}), 10, 0},
        {"png at 8", png, 8, 16},
        {"png at 7 is unknown", png, 7, 0},
        {"png short by one", std::vector<uint8_t>(png.begin(), png.begin() + 7), 10, 0},
        {"gif87a", bytesOf("GIF87a"), 9, 32},
        {"gif89a", bytesOf("GIF89a.."), 9, 32},
        {"gif in lower case", bytesOf("gif89a"), 9, 0},
        {"gif at 7", bytesOf("GIF89a"), 7, 0},
        {"jpeg xr", bytesOf({0x49, 0x49, 0xBC, 0x01}), 10, 64},
        {"tiff is not jpeg xr", bytesOf({0x49, 0x49, 0x2A, 0x00}), 10, 0},
        {"qtf", bytesOf("QTF"), 10, 256},
        {"qtf in lower case", bytesOf("qtf"), 10, 0},
        {"empty", {}, 10, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(int32_t(sniffContentKind(row.bytes.data(), int32_t(row.bytes.size()), row.version)), row.kind) << row.what;
}

// Header names and the words in their values compare without regard to case. Each value is judged
// alone, so "attach" and "ment" in two headers do not add up to an attachment.
TEST(ContentSniff, ResponseChecks)
{
    struct Row {
        const char* what;
        ResponseHeaderList headers;
        bool attachment;
        // True means the type is refused. That takes both nosniff and a content type other than
        // the movie type; a missing type is let through, and parameters after the movie type do
        // not matter.
        bool refusedType;
    } rows[] = {
        {"no headers", {}, false, false},
        {"attachment in capitals with a name", {{"Content-Disposition", "ATTACHMENT; filename=a"}}, true, false},
        {"inline", {{"content-disposition", "inline"}}, false, false},
        {"attachment in a second value", {{"Content-Disposition", "inline"}, {"CONTENT-DISPOSITION", "Attachment"}}, true, false},
        {"word split across values", {{"Content-Disposition", "attach"}, {"Content-Disposition", "ment"}}, false, false},
        {"nosniff with plain text", {{"X-Content-Type-Options", "nosniff"}, {"Content-Type", "text/plain"}}, false, true},
        {"nosniff in capitals", {{"x-content-type-options", "NoSniff"}, {"content-type", "image/png"}}, false, true},
        {"nosniff without a type", {{"X-Content-Type-Options", "nosniff"}}, false, false},
        {"nosniff with the movie type", {{"X-Content-Type-Options", "nosniff"}, {"Content-Type", "Application/X-Quintavel-Zolvo; q=1"}}, false, false},
        {"nosniff with a prefix of the movie type", {{"X-Content-Type-Options", "nosniff"}, {"Content-Type", "application/x-quint"}}, false, true},
        {"plain text without nosniff", {{"Content-Type", "text/plain"}}, false, false},
    };
    // Both checks run on each row, so a header meant for one must not trigger the other.
    for (const Row& row : rows) {
        EXPECT_EQ(isAttachmentDownload(row.headers), row.attachment) << row.what;
        EXPECT_EQ(checkMimeType(row.headers), row.refusedType) << row.what;
    }
}

TEST(ContentSniff, TheBufferIsCappedAndGrowsWithTheData)
{
    const std::vector<uint8_t> ten(10, 7);
    // A response's total sizes the first allocation only up to the first
    // allocation cap, far below the buffer cap.
    static_assert(SniffBuffer::kFirstAllocationCap < int64_t(base::kMaxBufferBytes));
    SniffBuffer announced;
    // The announced total is the largest int32_t but just 10 bytes arrive, so a false announcement
    // costs no more than the first allocation cap.
    announced.append(ten.data(), 10, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(announced.length(), 10);
    EXPECT_EQ(announced.capacity(), SniffBuffer::kFirstAllocationCap);
    // 3 MiB announced and delivered in pieces: growth follows the data.
    SniffBuffer large;
    std::vector<uint8_t> piece(100000);
    int32_t delivered = 0;
    // 3 MiB is 3145728 bytes: 31 pieces of 100000 and a last one of 45728.
    for (int i = 0; delivered < 3 << 20; ++i) {
        const int32_t n = std::min<int32_t>(int32_t(piece.size()), (3 << 20) - delivered);
        // Each piece is filled with its own index, so data lost or moved while the buffer grows
        // changes a known value. The last byte, at 3145727, must hold 31.
        std::fill(piece.begin(), piece.end(), uint8_t(i));
        large.append(piece.data(), n, 3 << 20);
        delivered += n;
    }
    EXPECT_EQ(large.length(), 3 << 20);
    // Just a lower bound, since the capacity here depends on the growth steps taken on the way.
    EXPECT_GE(large.capacity(), large.length());
    EXPECT_EQ(large.data()[0], 0);
    EXPECT_EQ(large.data()[(3 << 20) - 1], uint8_t(((3 << 20) - 1) / 100000));
    // A first piece larger than the cap is taken whole.
    SniffBuffer whole;
    // The first piece is 2 MiB of an announced 8 MiB. The capacity must match the piece, neither
    // cut to the cap nor raised to the total.
    const std::vector<uint8_t> two(2 << 20, 2);
    whole.append(two.data(), int32_t(two.size()), 8 << 20);
    EXPECT_EQ(whole.capacity(), 2 << 20);

    SniffBuffer small;
    // A total below the cap is allocated exactly, so the second piece of 10 fits in the same 25
    // bytes.
    small.append(ten.data(), 10, 25);
    EXPECT_EQ(small.capacity(), 25);
    small.append(ten.data(), 10, 25);
    EXPECT_EQ(small.capacity(), 25);
    // 20 held, a piece of 10 does not fit: 20 + max(10, 20 / 5).
    small.append(ten.data(), 10, 25);
    EXPECT_EQ(small.capacity(), 30);
    EXPECT_EQ(small.length(), 30);

    SniffBuffer unannounced;
    // With no announced total the first allocation is just the piece. The next piece of 100 needs
    // 10 + max(100, 10 / 5) = 110.
    unannounced.append(ten.data(), 10, 0);
    EXPECT_EQ(unannounced.capacity(), 10);
    const std::vector<uint8_t> big(100, 1);
    unannounced.append(big.data(), 100, 0);
    EXPECT_EQ(unannounced.capacity(), 110);
    // Bytes 9 and 10 lie on either side of the join: the last old byte must survive the growth and
    // the new data must start right after it.
    EXPECT_EQ(unannounced.data()[9], 7);
    EXPECT_EQ(unannounced.data()[10], 1);
}

} // namespace
} // namespace coreplayer
