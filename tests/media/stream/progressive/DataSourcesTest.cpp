// The byte stores: the memory store's positions, chunk boundaries, cut
// writes and its table's end; the file stores over real files; the
// saved-position lock the reader and the writer share.

#include "media/stream/progressive/FileDataSource.h"
#include "media/stream/progressive/MemoryDataSource.h"
#include "platform/files/CTFileManager.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <vector>

namespace media::stream {
namespace {

std::vector<uint8_t> counting(size_t n, uint8_t from = 0)
{
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), from);
    return bytes;
}

std::vector<uint8_t> readAll(StreamDataSource& source)
{
    int64_t position = 0;
    EXPECT_TRUE(source.seek(0, StreamDataSource::kFromStart, position));
    int64_t held = 0;
    EXPECT_TRUE(source.length(held));
    std::vector<uint8_t> out(size_t(held) + 16);
    uint32_t count = 0;
    EXPECT_TRUE(source.read(out.data(), uint32_t(out.size()), count));
    out.resize(count);
    return out;
}

TEST(MemoryDataSource, PositionsReadsAndCutWrites)
{
    MemoryDataSource memory;
    EXPECT_TRUE(memory.isOpen());
    // Across a chunk boundary, in two writes.
    std::vector<uint8_t> first = counting(MemoryDataSource::kChunkSize - 3, 1);
    std::vector<uint8_t> second = counting(10, 100);
    ASSERT_TRUE(memory.write(first.data(), uint32_t(first.size())));
    ASSERT_TRUE(memory.write(second.data(), uint32_t(second.size())));
    EXPECT_EQ(memory.chunksHeld(), 2u);
    std::vector<uint8_t> all = first;
    all.insert(all.end(), second.begin(), second.end());
    EXPECT_EQ(readAll(memory), all);

    struct Seek {
        int64_t offset;
        int whence;
        bool ok;
        int64_t position;
    };
    const int64_t end = int64_t(all.size());
    const Seek seeks[] = {
        { 5, StreamDataSource::kFromStart, true, 5 },
        { 3, StreamDataSource::kFromCurrent, true, 8 },
        { -2, StreamDataSource::kFromEnd, true, end - 2 },
        { 100, StreamDataSource::kFromEnd, true, end },      // clamped to the end
        { 7, 9, true, end },                                  // another origin keeps the position
        { -1, StreamDataSource::kFromStart, false, end },    // before the start: refused, position kept
        { -end - 1, StreamDataSource::kFromCurrent, false, end },
    };
    for (const Seek& s : seeks) {
        int64_t position = -7;
        EXPECT_EQ(memory.seek(s.offset, s.whence, position), s.ok) << s.offset << " " << s.whence;
        EXPECT_EQ(position, s.position) << s.offset << " " << s.whence;
    }
    // A read at the end copies nothing and succeeds.
    uint8_t byte = 0;
    uint32_t count = 9;
    EXPECT_TRUE(memory.read(&byte, 1, count));
    EXPECT_EQ(count, 0u);

    // A write before the end cuts what followed.
    int64_t position = 0;
    memory.seek(4, StreamDataSource::kFromStart, position);
    const uint8_t patch[] = { 0xEE, 0xEF };
    ASSERT_TRUE(memory.write(patch, 2));
    int64_t held = 0;
    EXPECT_TRUE(memory.length(held));
    EXPECT_EQ(held, 6);
    EXPECT_EQ(readAll(memory), (std::vector<uint8_t> { 1, 2, 3, 4, 0xEE, 0xEF }));
}

TEST(MemoryDataSource, AWritePastTheTableFailsAndWritesNothing)
{
    // Two chunks stand for the 16,384 of the full table.
    MemoryDataSource memory(2);
    EXPECT_EQ(memory.capacity(), 2 * MemoryDataSource::kChunkSize);
    EXPECT_EQ(MemoryDataSource().capacity(), uint64_t(1) << 32);
    std::vector<uint8_t> fill = counting(MemoryDataSource::kChunkSize * 2 - 4);
    ASSERT_TRUE(memory.write(fill.data(), uint32_t(fill.size())));
    const uint8_t more[8] = { 9, 9, 9, 9, 9, 9, 9, 9 };
    EXPECT_FALSE(memory.write(more, 8));
    int64_t held = 0;
    memory.length(held);
    EXPECT_EQ(held, int64_t(fill.size()));
    // What still fits is taken: the table's last byte is addressable.
    EXPECT_TRUE(memory.write(more, 4));
    memory.length(held);
    EXPECT_EQ(uint64_t(held), memory.capacity());
}

TEST(StreamDataSource, TheReaderKeepsItsPlaceWhileTheWriterAppends)
{
    MemoryDataSource memory;
    std::vector<uint8_t> bytes = counting(32);
    auto append = [&](size_t from, size_t n) {
        DataSourceLock hold(memory, false);
        int64_t position = 0;
        memory.seek(0, StreamDataSource::kFromEnd, position);
        ASSERT_TRUE(memory.write(bytes.data() + from, uint32_t(n)));
    };
    append(0, 10);
    EXPECT_EQ(memory.savedPosition(), -1);
    uint8_t got[4] = {};
    uint32_t count = 0;
    {
        // The first reader's lock records where it finds the store (the end
        // the writer left), so the reader seeks to its start itself.
        DataSourceLock hold(memory, true);
        EXPECT_EQ(memory.savedPosition(), 10);
        int64_t position = 0;
        memory.seek(0, StreamDataSource::kFromStart, position);
        memory.read(got, 4, count);
    }
    EXPECT_EQ(memory.savedPosition(), 4);
    append(10, 10);
    {
        DataSourceLock hold(memory, true);
        memory.read(got, 4, count);
        EXPECT_EQ(count, 4u);
        EXPECT_EQ(got[0], 4);
    }
    EXPECT_EQ(memory.savedPosition(), 8);
    // The writer's lock neither uses nor moves the saved place.
    {
        DataSourceLock hold(memory, false);
        int64_t position = 0;
        memory.tell(position);
        EXPECT_EQ(position, 8);   // the store's one position is the reader's last
        memory.seek(0, StreamDataSource::kFromEnd, position);
    }
    EXPECT_EQ(memory.savedPosition(), 8);
}

class FileDataSources : public ::testing::Test {
protected:
    FileDataSources()
        : files(qx::test::temporaryPath("sandbox"))
    {
        EXPECT_TRUE(files.createLayout());
    }
    platform::CTFileManager files;
};

TEST_F(FileDataSources, ATemporaryFileHoldsTheBytesAndResetStartsAfresh)
{
    FileDataSource file(files);
    // Before open: nothing works and nothing crashes.
    int64_t value = 5;
    uint32_t count = 3;
    uint8_t byte = 0;
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.seek(0, StreamDataSource::kFromStart, value));
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(file.tell(value));
    EXPECT_FALSE(file.length(value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(file.read(&byte, 1, count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(file.write(&byte, 1));
    EXPECT_TRUE(file.reset());
    EXPECT_FALSE(file.isOpen());

    ASSERT_TRUE(file.open());
    std::vector<uint8_t> bytes = counting(1000);
    ASSERT_TRUE(file.write(bytes.data(), 1000));
    EXPECT_EQ(readAll(file), bytes);
    // Before the start: refused, as in the memory store.
    EXPECT_FALSE(file.seek(-1, StreamDataSource::kFromStart, value));
    ASSERT_TRUE(file.reset());
    EXPECT_TRUE(file.length(value));
    EXPECT_EQ(value, 0);
}

TEST_F(FileDataSources, ALocalFileIsReadOnlyAndAMissingOneDoesNotOpen)
{
    std::string path = files.documentsDirectory() + "/clip.kmx";
    std::vector<uint8_t> bytes = counting(300);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 300);
    LocalFileDataSource local(files, path);
    ASSERT_TRUE(local.open());
    EXPECT_EQ(readAll(local), bytes);
    EXPECT_FALSE(local.write(bytes.data(), 1));
    LocalFileDataSource missing(files, files.documentsDirectory() + "/none.kmx");
    EXPECT_FALSE(missing.open());
    EXPECT_FALSE(missing.isOpen());
}

} // namespace
} // namespace media::stream
