// Table readers over memory and over sources, the sfnt header and directory,
// and the memory table source.

#include "tests/text/engine/fonts/FontTestSupport.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/fonts/tables/FontTableSource.h"
#include "text/engine/fonts/tables/SfntDirectory.h"

#include <gtest/gtest.h>

#include <functional>

namespace fontengine {
namespace {

using testing::Bytes;
using testing::ErrorParts;
using testing::makeSfnt;
using testing::parts;

// Exercises font table access at three levels: readers over a caller's array, readers that fetch
// their table from a source on demand, and directory functions that parse headers through read
// callbacks. Errors travel in a word passed by pointer, and the tests check it beside each result,
// because a failed read also returns 0, which can be a valid value. Sources are built from small
// fonts assembled in memory, and some tests alter a source's fields or a font's bytes to reach a
// particular path. Readers are released before the source they came from is destroyed.
FontEngineContext* heap() { return systemHeapContext(); }

// One access to a 20-byte table: what it returns (value or granted length)
// and whether it reports kind 6.
struct AccessCase {
    const char* name;
    std::function<int64_t(FontTableReader*, uint32_t*)> access;
    // 64 bits wide so that one type holds a full unsigned value such as 0x90919293, sign-extended
    // negatives, and the two negative markers of the mapping cases.
    int64_t expected;
    bool fails;
};

TEST(FontTableReader, ReadsAndMappingsStayInsideTheTable)
{
    Bytes table;
    // Each byte tells its own offset, so a wrong position shows in the value: the four bytes at 16
    // read as 0x90919293. The set top bit makes sign extension visible, as 0x81 must come back as
    // -127.
    for (uint32_t i = 0; i < 20; ++i)
        table.u8(0x80 + i);
    // Builds an access that maps a range and returns the granted length. The inner lambda captures
    // by copy because offset and length are gone once the outer one returns.
    auto map = [](uint32_t offset, int32_t length) {
        return [=](FontTableReader* r, uint32_t* e) -> int64_t {
            TableMapping m;
            m.offset = offset;
            // The field carries the request in and the grant out: from offset 15, a request for 10
            // bytes comes back as 5.
            m.length = length;
            r->map(e, m);
            if (m.length > 0 && m.pointer == nullptr)
                return -100;  // a grant without a pointer
            if (m.length == 0 && m.pointer != nullptr)
                return -200;  // a pointer without a grant
            return m.length;
        };
    };
    // The cases sit on both sides of each limit: three bytes at 17 end exactly at 20, four would
    // end at 21. The offsets near 2^32 catch a sum that wraps, since 0xFFFFFFFD + 4 is 1 in 32
    // bits and would look in range. Mapping at exactly 20 grants nothing without an error, while
    // 21 is an error.
    const AccessCase cases[] = {
        {"u32 at length - 4", [](auto r, auto e) { return r->readU32(e, 16); }, 0x90919293, false},
        {"u32 at length - 3", [](auto r, auto e) { return r->readU32(e, 17); }, 0, true},
        {"u24 at length - 3", [](auto r, auto e) { return r->readU24(e, 17); }, 0x919293, false},
        {"s16 sign-extends", [](auto r, auto e) { return r->readS16(e, 0); }, int16_t(0x8081), false},
        {"s8 sign-extends", [](auto r, auto e) { return r->readS8(e, 1); }, int8_t(0x81), false},
        {"u8 at 0xFFFFFFFF", [](auto r, auto e) { return r->readU8(e, 0xFFFFFFFF); }, 0, true},
        {"u16 at 0xFFFFFFFE", [](auto r, auto e) { return r->readU16(e, 0xFFFFFFFE); }, 0, true},
        {"u32 at 0xFFFFFFFD", [](auto r, auto e) { return r->readU32(e, 0xFFFFFFFD); }, 0, true},
        {"map at the length", map(20, 10), 0, false},
        {"map past the length", map(21, 10), 0, true},
        {"map the rest from 4", map(4, -1), 16, false},
        {"map clamps to the end", map(15, 10), 5, false},
    };
    for (const auto& c : cases) {
        // A new error word and reader for each case keep one failure from affecting the next.
        uint32_t error = 0;
        FontTableReader* reader = FontTableReader::createFromMemory(heap(), &error, table.data.data(), 20);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(c.access(reader, &error), c.expected) << c.name;
        EXPECT_EQ(errorKind(error), c.fails ? 6u : 0u) << c.name;
        if (c.fails) {
            EXPECT_EQ(errorModule(error), 2u) << c.name;
        }
        reader->release();
    }
}

TEST(FontTableReader, MappingCountsAndArguments)
{
    uint8_t bytes[20] = {};
    uint32_t error = 0;
    FontTableReader* reader = FontTableReader::createFromMemory(heap(), &error, bytes, 20);
    TableMapping m;
    m.offset = 2;
    m.length = 4;
    reader->map(&error, m);
    reader->map(&error, m);  // the same record twice counts once
    EXPECT_EQ(reader->activeMappings(), 1);
    // The mapping points into the caller's array, not a copy, so the array has to outlive the
    // reader. The later write to bytes[3] is seen by the reader for the same reason.
    EXPECT_EQ(m.pointer, bytes + 2);
    reader->unmap(m);
    // One unmap balances both map calls, since the repeated call on the same record added no
    // second count.
    EXPECT_EQ(reader->activeMappings(), 0);
    EXPECT_EQ(m.handle, nullptr);
    // A loaded table reads even when the error word is already set.
    error = 0x1234;
    bytes[3] = 7;
    EXPECT_EQ(reader->readU8(&error, 3), 7);
    reader->release();

    // A negative length is refused whatever the error word holds.
    error = errors::kFaceNoHead;
    EXPECT_EQ(FontTableReader::createFromMemory(heap(), &error, bytes, -1), nullptr);
    // Cleared so that the next call can be seen to store its own code; after the call above, only
    // the null result is checked.
    error = 0;
    EXPECT_EQ(FontTableReader::createFromMemory(heap(), &error, bytes, -1), nullptr);
    EXPECT_EQ(error, errors::kReaderNegativeLength);
}

// A memory source whose getTableData calls are counted.
int g_fetches = 0;
// Holds the source's own fetch function, so that the counting wrapper can forward to it.
const uint8_t* (*g_memoryFetch)(uint32_t*, FontTableSource*, uint32_t, uint32_t, uint32_t*) = nullptr;
const uint8_t* countingFetch(uint32_t* e, FontTableSource* s, uint32_t face, uint32_t tag, uint32_t* length)
{
    ++g_fetches;
    return g_memoryFetch(e, s, face, tag, length);
}

TEST(FontTableReader, SourceReadersFetchLazilyAndForget)
{
    Bytes head;
    // Four bytes plus 60 zeros make the 64 that the reader later reports as its length.
    head.u32(0x00010000).zeros(60);
    std::vector<uint8_t> font = makeSfnt({{"head", head.data}, {"zzzz", {1, 2, 3}}});
    uint32_t error = 0;
    FontTableSource* source = FontTableSource::createFromMemory(heap(), &error, font.data(), uint32_t(font.size()),
                                                                7, nullptr);
    ASSERT_EQ(error, 0u);
    // The original pointer has to be saved before it is replaced. In the other order countingFetch
    // would be saved and would call itself without end.
    g_memoryFetch = source->getTableData;
    source->getTableData = countingFetch;
    // The counter is global, so it is reset here to count only the fetches made from this point
    // on.
    g_fetches = 0;

    // No such table: no reader and no error.
    EXPECT_EQ(source->openTable(heap(), &error, source, 0, makeTag("GSUB")), nullptr);
    EXPECT_EQ(error, 0u);

    FontTableReader* reader = source->openTable(heap(), &error, source, 0, makeTag("head"));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->length(), 64);  // from the directory, without fetching
    EXPECT_EQ(g_fetches, 0);
    EXPECT_EQ(reader->readU32(&error, 0), 0x00010000u);
    // Served from the table that the first read loaded, so the count stays at 1 after two reads.
    EXPECT_EQ(reader->readU16(&error, 2), 0u);
    EXPECT_EQ(g_fetches, 1);
    // Drops the loaded table but leaves the reader usable: the next read fetches again and raises
    // the count to 2.
    reader->forget();
    EXPECT_EQ(reader->readU16(&error, 0), 1u);
    EXPECT_EQ(g_fetches, 2);
    EXPECT_EQ(error, 0u);
    reader->release();

    // A source of another kind is refused.
    source->kind = 1;
    EXPECT_EQ(source->openTable(heap(), &error, source, 0, makeTag("head")), nullptr);
    EXPECT_EQ(error, errors::kReaderSourceKind);
    // The original kind is put back before the source is destroyed.
    source->kind = 0;
    source->destroy(source);
}

// Read callback for the directory functions: bytes is really a vector, and values are big-endian.
// A read past the end sets the error word to 1 and returns 0; a good read leaves the word alone,
// so an earlier error persists.
uint16_t readU16(uint32_t* error, const void* bytes, uint32_t offset)
{
    auto* v = static_cast<const std::vector<uint8_t>*>(bytes);
    // Widened before the addition, because 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and pass the
    // test.
    if (uint64_t(offset) + 2 > v->size()) {
        *error = 1;
        return 0;
    }
    return uint16_t((*v)[offset] << 8 | (*v)[offset + 1]);
}
uint32_t readU32(uint32_t* error, const void* bytes, uint32_t offset)
{
    // Two 16-bit reads, high half first in the value. If offset + 2 wraps, the read at offset
    // itself has already set the error word. When only the second half lies outside, the result
    // keeps the high half, so the error word has to be consulted.
    return uint32_t(readU16(error, bytes, offset)) << 16 | readU16(error, bytes, offset + 2);
}

TEST(SfntDirectory, CollectionsAndTables)
{
    std::vector<uint8_t> face = makeSfnt({{"cmap", {1, 2}}, {"head", {3, 4, 5}}}, makeTag("OTTO"));
    // A collection of three faces, all pointing at one directory.
    Bytes ttc;
    ttc.tag("ttcf").u32(0x00010000).u32(3);
    // The directory follows the 12-byte collection header and three 4-byte offsets, so it starts
    // at 24.
    uint32_t directory = 12 + 4 * 3;
    for (int i = 0; i < 3; ++i)
        ttc.u32(directory);
    // The face's records give offsets from the start of the file: shift them.
    Bytes shifted;
    shifted.append(std::vector<uint8_t>(face.begin(), face.begin() + 12));
    for (int i = 0; i < 2; ++i) {
        // A record has 16 bytes: tag, checksum, offset at byte 8 and length at byte 12, all
        // big-endian. Only the offset changes; a table at 44 in the single face is at 68 in the
        // collection.
        const uint8_t* r = face.data() + 12 + 16 * i;
        uint32_t offset = uint32_t(r[8]) << 24 | r[9] << 16 | r[10] << 8 | r[11];
        shifted.append(std::vector<uint8_t>(r, r + 8)).u32(offset + directory).append(std::vector<uint8_t>(r + 12, r + 16));
    }
    // Table data begins after the header and two records, 12 + 2 * 16 = 44. A different number of
    // tables in the face needs this value and the loop bound changed together.
    shifted.append(std::vector<uint8_t>(face.begin() + 44, face.end()));
    ttc.append(shifted.data);

    const SfntReaders readers{readU16, readU32};
    uint32_t error = 0;
    SfntHeaderInfo info = readSfntHeader(&error, &ttc.data, readers, 2);
    EXPECT_EQ(info.faceCount, 3u);
    EXPECT_EQ(info.faceIndex, 2u);
    EXPECT_EQ(info.version, makeTag("OTTO"));
    EXPECT_EQ(info.directoryOffset, directory);
    EXPECT_EQ(info.tableCount, 2u);
    EXPECT_EQ(info.isCollection, 1);

    // Face 5 of 3: the directory at 0 holds 'ttcf', which is no version.
    info = readSfntHeader(&error, &ttc.data, readers, 5);
    EXPECT_EQ(info.faceCount, 3u);
    EXPECT_EQ(info.faceIndex, 0u);
    EXPECT_EQ(info.version, 0u);
    EXPECT_EQ(info.tableCount, 0u);
    EXPECT_EQ(info.directoryOffset, 0u);
    EXPECT_EQ(info.isCollection, 1);

    SfntTableRecord head = findTable(&error, &ttc.data, readers, 1, 1, makeTag("head"));
    EXPECT_EQ(head.tag, makeTag("head"));
    EXPECT_EQ(head.length, 3u);
    // The offset counts from the start of the file, not from the directory. The first byte of head
    // is 3 and that of cmap is 1, so a wrong record or an unshifted offset would show.
    EXPECT_EQ(ttc.data[head.offset], 3);
    // An absent table gives a record with tag 0 and no error.
    EXPECT_EQ(findTable(&error, &ttc.data, readers, 1, 1, makeTag("glyf")).tag, 0u);
    EXPECT_EQ(findTable(&error, &face, readers, 0, 0, makeTag("cmap")).length, 2u);
    // Covers every call since the word was set to 0, so neither the face index out of range nor
    // the absent table counts as an error.
    EXPECT_EQ(error, 0u);

    // With the error word set every field is 0.
    error = 5;
    EXPECT_EQ(readSfntHeader(&error, &ttc.data, readers, 0).faceCount, 0u);
    EXPECT_EQ(findTable(&error, &face, readers, 0, 0, makeTag("cmap")).length, 0u);
}

TEST(MemoryTableSource, RefusesWhatIsNoFontAndTablesOutsideTheData)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        // Kept apart from the error because the two are independent: the three-byte input returns
        // a source and also sets the error word, so a non-null result alone does not mean success.
        bool returned;
        uint32_t faceCount;
        ErrorParts error;
    };
    Bytes emptyTtc;
    emptyTtc.tag("ttcf").u32(0x00010000).u32(0);
    const Case cases[] = {
        {"three bytes", {0, 1, 0}, true, 1, {10, 6, 66}},
        {"ttcf with no face", emptyTtc.data, false, 0, {10, 7, 196}},
        {"a plain sfnt", makeSfnt({{"head", {0, 1}}}), true, 1, {0, 0, 0}},
        {"any other first word counts as one face", {'w', 'O', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0}, true, 1,
         {0, 0, 0}},
    };
    for (const auto& c : cases) {
        uint32_t error = 0;
        uint32_t faceCount = 0;
        FontTableSource* source = FontTableSource::createFromMemory(heap(), &error, c.data.data(),
                                                                    uint32_t(c.data.size()), 3, &faceCount);
        EXPECT_EQ(source != nullptr, c.returned) << c.name;
        EXPECT_EQ(faceCount, c.faceCount) << c.name;
        EXPECT_EQ(parts(error), c.error) << c.name;
        // The collection without faces returns null, so there is nothing to inspect or destroy in
        // that case.
        if (source) {
            EXPECT_EQ(source->clientValue, 3) << c.name;
            source->destroy(source);
        }
    }

    // A record reaching past the data: hasTable says yes, so the reader is
    // made, but its length is never the recorded one (a caller could size
    // an allocation by it), and its first read reports the refused extent.
    std::vector<uint8_t> font = makeSfnt({{"head", {0, 1, 2, 3}}});
    // The length is the last field of the first record, at 12 + 12, and + 3 picks its lowest byte.
    // The big-endian value goes from 4 to 200, far past the end of this small font.
    font[12 + 12 + 3] = 200;  // the record's length
    uint32_t error = 0;
    FontTableSource* source = FontTableSource::createFromMemory(heap(), &error, font.data(), uint32_t(font.size()),
                                                                0, nullptr);
    FontTableReader* reader = source->openTable(heap(), &error, source, 0, makeTag("head"));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(error, 0u);
    // A separate word keeps this query's error out of the one used for the reader, which must
    // still be 0 so that the first read can be seen to set it.
    uint32_t lengthError = 0;
    EXPECT_EQ(source->tableLength(&lengthError, source, 0, makeTag("head")), 0u);
    EXPECT_EQ(parts(lengthError), (ErrorParts{10, 7, 127}));
    // The length query takes no error word, so a refused extent appears here only as 0; the read
    // that follows reports the reason.
    EXPECT_EQ(reader->length(), 0);
    EXPECT_EQ(reader->readU16(&error, 0), 0u);
    EXPECT_EQ(parts(error), (ErrorParts{10, 7, 127}));
    reader->release();
    source->destroy(source);

    // An error already set: no source at all.
    error = 9;
    EXPECT_EQ(FontTableSource::createFallback(heap(), &error), nullptr);
    EXPECT_EQ(FontTableSource::createFromMemory(heap(), &error, font.data(), uint32_t(font.size()), 0, nullptr),
              nullptr);
}

TEST(MemoryTableSource, AllocationFailureIsReported)
{
    testing::FailingContext failing;
    failing.failAt = 0;
    uint32_t error = 0;
    EXPECT_EQ(FontTableSource::createFallback(failing.get(), &error), nullptr);
    EXPECT_EQ(parts(error), (ErrorParts{10, 1, 170}));
    // Nothing may stay allocated when creation fails, since the caller gets null and has nothing
    // to destroy.
    EXPECT_EQ(failing.live, 0);
}

} // namespace
} // namespace fontengine
