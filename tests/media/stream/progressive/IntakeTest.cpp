// The intake and the test of the first bytes: the store each announced
// total chooses, what the queue holds and in which order it reaches the
// store, the end of a download, and the decisions sniff() makes (or does
// not make yet) for KMX, MP4, playlists and other bytes.

#include "media/stream/progressive/FileDataSource.h"
#include "media/stream/progressive/MemoryDataSource.h"
#include "media/stream/progressive/ProgressiveIntake.h"
#include "platform/files/CTFileManager.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

namespace media::stream {
namespace {

// The progressive source's side, recorded.
struct Owner final : IntakeOwner {
    Owner()
        : files(qx::test::temporaryPath("sandbox"))
    {
        EXPECT_TRUE(files.createLayout());
    }
    std::recursive_mutex& ownLock() override { return lock; }
    std::mutex& deletionLock() override { return deletion; }
    uint32_t& statusBits() override { return bits; }
    void wake() override { ++wakes; }
    void closeStream() override { ++closes; }
    void reportStreamNotFound() override { ++notFound; }
    uint32_t freeRingSlots() override { return slots; }
    bool stopRequested() override { return false; }
    bool onPlatformVideoSurface() override { return surface; }
    void handOver() override { ++handOvers; }
    Mp4Probe probeMp4(StreamDataSource&, int64_t) override
    {
        ++probes;
        return probe;
    }
    const platform::CTFileManager& fileManager() override { return files; }

    platform::CTFileManager files;
    std::recursive_mutex lock;
    std::mutex deletion;
    uint32_t bits = 0;
    int wakes = 0, closes = 0, notFound = 0, handOvers = 0, probes = 0;
    uint32_t slots = 255;
    bool surface = false;
    Mp4Probe probe = Mp4Probe::NotComplete;
};

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A KMX file's head: signature, version, flags, data offset 9, then the
// first previous-tag size.
std::vector<uint8_t> kmxHead()
{
    return { 'K', 'M', 'X', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0 };
}

void sniffUnderLock(Owner& owner, ProgressiveIntake& intake)
{
    std::lock_guard<std::recursive_mutex> hold(owner.lock);
    intake.drainQueue();
    intake.sniff();
}

TEST(ProgressiveIntake, TheAnnouncedTotalChoosesTheStore)
{
    struct Case {
        int64_t total;
        bool preferFile;
        bool file;
    } cases[] = {
        { 0x40000001, false, true },
        { 0x40000000, false, false },
        { -1, false, false },
        { 100, true, true },
    };
    for (const Case& c : cases) {
        Owner owner;
        ProgressiveIntake intake(owner, c.preferFile);
        const uint8_t chunk[4] = { 1, 2, 3, 4 };
        intake.appendData(chunk, 4, c.total);
        ASSERT_NE(intake.dataSource(), nullptr);
        EXPECT_EQ(intake.fileBacked(), c.file) << c.total;
        EXPECT_EQ(dynamic_cast<FileDataSource*>(intake.dataSource()) != nullptr, c.file) << c.total;
        EXPECT_EQ(intake.expectedTotal(), c.total);
        // A file store queues, a memory store is written at once.
        EXPECT_EQ(intake.queuedBytes(), c.file ? 4u : 0u);
        EXPECT_EQ(intake.storedLength(), c.file ? 0 : 4);
        EXPECT_EQ(owner.wakes, 1);
    }
}

TEST(ProgressiveIntake, QueuedChunksReachTheFileInOrderAndTheEndComesLast)
{
    Owner owner;
    owner.slots = 2;   // two chunks per drain
    ProgressiveIntake intake(owner, true);
    std::string all;
    for (const char* piece : { "alpha,", "beta,", "gamma,", "delta" }) {
        std::vector<uint8_t> bytes = bytesOf(piece);
        intake.appendData(bytes.data(), uint32_t(bytes.size()), 0);
        all += piece;
    }
    intake.appendData(nullptr, 0, 0);
    EXPECT_EQ(intake.queuedBytes(), all.size());
    EXPECT_FALSE(intake.downloadComplete());
    {
        std::lock_guard<std::recursive_mutex> hold(owner.lock);
        EXPECT_TRUE(intake.drainQueue());
        EXPECT_EQ(intake.storedLength(), 11);
        EXPECT_TRUE(intake.drainQueue());
        // The end marker is behind the last chunk.
        EXPECT_FALSE(intake.drainQueue());
    }
    EXPECT_TRUE(intake.downloadComplete());
    EXPECT_EQ(intake.expectedTotal(), int64_t(all.size()));
    EXPECT_EQ(intake.queuedBytes(), 0u);
    std::vector<uint8_t> read(all.size());
    uint32_t count = 0;
    int64_t position = 0;
    intake.dataSource()->seek(0, StreamDataSource::kFromStart, position);
    intake.dataSource()->read(read.data(), uint32_t(read.size()), count);
    EXPECT_EQ(std::string(read.begin(), read.end()), all);
    EXPECT_EQ(owner.closes, 0);
}

TEST(ProgressiveIntake, AChunkOf64MiBIsWrittenInPlaceAfterTheQueuedOnes)
{
    Owner owner;
    ProgressiveIntake intake(owner, true);
    const uint8_t small[3] = { 7, 8, 9 };
    intake.appendData(small, 3, 0);
    std::vector<uint8_t> big(ProgressiveIntake::kQueueLimit, 0x5A);
    intake.appendData(big.data(), uint32_t(big.size()), 0);
    EXPECT_EQ(intake.queuedBytes(), 0u);
    EXPECT_EQ(intake.storedLength(), int64_t(big.size()) + 3);
    uint8_t head[4] = {};
    uint32_t count = 0;
    int64_t position = 0;
    intake.dataSource()->seek(0, StreamDataSource::kFromStart, position);
    intake.dataSource()->read(head, 4, count);
    EXPECT_EQ(std::vector<uint8_t>(head, head + 4), (std::vector<uint8_t> { 7, 8, 9, 0x5A }));
}

TEST(ProgressiveIntake, AStoreThatRefusesAWriteClosesTheStream)
{
    // A local file's store takes no writes: bytes that reach it fail.
    Owner owner;
    ProgressiveIntake intake(owner, false);
    std::string path = owner.files.documentsDirectory() + "/clip.kmx";
    std::ofstream(path, std::ios::binary) << "KMX";
    auto local = std::make_unique<LocalFileDataSource>(owner.files, path);
    ASSERT_TRUE(local->open());
    {
        std::lock_guard<std::recursive_mutex> hold(owner.lock);
        intake.adoptDataSource(std::move(local), true, true);
    }
    const uint8_t chunk[4] = { 1, 2, 3, 4 };
    intake.appendData(chunk, 4, 0);
    EXPECT_EQ(owner.closes, 0);
    {
        std::lock_guard<std::recursive_mutex> hold(owner.lock);
        intake.drainQueue();
    }
    EXPECT_EQ(owner.closes, 1);
    // A chunk too large for the queue is written in place, and fails there.
    std::vector<uint8_t> big(ProgressiveIntake::kQueueLimit);
    intake.appendData(big.data(), uint32_t(big.size()), 0);
    EXPECT_EQ(owner.closes, 2);
}

TEST(ProgressiveIntake, TheEndOfADownloadWithoutBytesIsStreamNotFound)
{
    Owner owner;
    ProgressiveIntake intake(owner, false);
    intake.appendData(nullptr, 0, 0);
    EXPECT_EQ(owner.notFound, 1);
    EXPECT_EQ(intake.dataSource(), nullptr);

    // A memory download whose real length differs from the announced one
    // flags the end of data when it ends with the reader at its end; before
    // the reader has read, it is not at the end (the store's position is
    // the writer's), and the test of 5 bytes then finds no container.
    const uint8_t chunk[5] = {};
    intake.appendData(chunk, 5, 50);
    const int wakes = owner.wakes;
    intake.appendData(nullptr, 0, 0);
    // The worker learns the real total.
    EXPECT_EQ(owner.wakes, wakes + 1);
    EXPECT_EQ(owner.notFound, 1);
    EXPECT_TRUE(intake.downloadComplete());
    EXPECT_EQ(intake.expectedTotal(), 5);
    EXPECT_EQ(owner.bits, 0u);
    sniffUnderLock(owner, intake);
    EXPECT_EQ(owner.bits, uint32_t(kStreamNotFound));
    EXPECT_TRUE(intake.sniffFinal());

    Owner reading;
    ProgressiveIntake read(reading, false);
    read.appendData(chunk, 5, 50);
    {
        // The reader has read all five bytes.
        DataSourceLock hold(*read.dataSource(), true);
        int64_t position = 0;
        read.dataSource()->seek(5, StreamDataSource::kFromStart, position);
    }
    read.appendData(nullptr, 0, 0);
    EXPECT_EQ(reading.bits, uint32_t(kEndOfData));
}

TEST(ProgressiveIntake, SniffDecidesFromTheFirstBytes)
{
    using Probe = IntakeOwner::Mp4Probe;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool surface;
        Probe probe;
        DetectedFormat format;
        uint32_t bits;
        bool final;
        int probes;
        int64_t saved;   // the reader's place after the test (-1: none)
    };
    auto mp4 = bytesOf(std::string("\0\0\0\x18" "ftypisom", 12));
    auto kmxWithFtyp = bytesOf(std::string("KMX\x01" "ftyp----", 12));
    auto playlist = bytesOf("#EXTM3U\n#EXT-X-VERSION:3\n");
    const Case cases[] = {
        { "seven bytes", bytesOf("KMX\x01\x05\0\0"), false, Probe::Ready, DetectedFormat::Unknown, 0, false, 0, -1 },
        { "kmx", kmxHead(), false, Probe::Ready, DetectedFormat::Kmx, kPlayStart, false, 0, 13 },
        // KMX takes precedence; its data offset lies beyond what is held, so
        // nothing is decided yet and the MP4 reader is never asked.
        { "kmx with ftyp", kmxWithFtyp, false, Probe::Ready, DetectedFormat::Unknown, 0, false, 0, -1 },
        { "playlist", playlist, false, Probe::Ready, DetectedFormat::Unknown, 0, false, 0, -1 },
        { "playlist on a surface", playlist, true, Probe::Ready, DetectedFormat::Unknown, kPlatformHandOver, false,
            0, -1 },
        { "mp4 on a surface", mp4, true, Probe::Ready, DetectedFormat::Unknown, kPlatformHandOver, false, 0, -1 },
        { "mp4 ready", mp4, false, Probe::Ready, DetectedFormat::Mp4, kPlayStart, false, 1, 0 },
        { "mp4 incomplete", mp4, false, Probe::NotComplete, DetectedFormat::Unknown, 0, false, 1, 0 },
        { "mp4 malformed", mp4, false, Probe::Malformed, DetectedFormat::Unknown, kFileStructureInvalid, true, 1,
            0 },
        { "mp4 without a track", mp4, false, Probe::NoPlayableSample, DetectedFormat::Mp4, kNoSupportedTrack, true,
            1, 0 },
        { "other bytes", bytesOf("<html><body>"), false, Probe::Ready, DetectedFormat::Unknown, kStreamNotFound,
            true, 0, 8 },
    };
    for (const Case& c : cases) {
        Owner owner;
        owner.surface = c.surface;
        owner.probe = c.probe;
        ProgressiveIntake intake(owner, false);
        intake.appendData(c.bytes.data(), uint32_t(c.bytes.size()), 0);
        sniffUnderLock(owner, intake);
        EXPECT_EQ(intake.detectedFormat(), c.format) << c.name;
        EXPECT_EQ(owner.bits, c.bits) << c.name;
        EXPECT_EQ(intake.sniffFinal(), c.final) << c.name;
        EXPECT_EQ(owner.probes, c.probes) << c.name;
        EXPECT_EQ(owner.handOvers, c.bits == kPlatformHandOver ? 1 : 0) << c.name;
        EXPECT_EQ(intake.dataSource()->savedPosition(), c.saved) << c.name;
        // The store is released whatever was decided: another thread can take it.
        bool taken = false;
        std::thread other([&] {
            intake.dataSource()->lock(false);
            taken = true;
            intake.dataSource()->unlock(false);
        });
        other.join();
        EXPECT_TRUE(taken) << c.name;
        // Once final, sniffing again changes nothing.
        if (c.final) {
            owner.bits = 0;
            sniffUnderLock(owner, intake);
            EXPECT_EQ(owner.bits, 0u) << c.name;
            EXPECT_EQ(owner.probes, c.probes) << c.name;
        }
    }
}

TEST(ProgressiveIntake, ATestThatDecidedNothingRunsAgainWithMoreBytes)
{
    Owner owner;
    ProgressiveIntake intake(owner, false);
    std::vector<uint8_t> head = kmxHead();
    intake.appendData(head.data(), 7, 0);
    sniffUnderLock(owner, intake);
    EXPECT_EQ(intake.detectedFormat(), DetectedFormat::Unknown);
    // The header is there but the data offset's previous-tag size is not.
    intake.appendData(head.data() + 7, 4, 0);
    sniffUnderLock(owner, intake);
    EXPECT_EQ(intake.detectedFormat(), DetectedFormat::Unknown);
    EXPECT_TRUE(intake.readError());
    intake.clearReadError();
    intake.appendData(head.data() + 11, 2, 0);
    sniffUnderLock(owner, intake);
    EXPECT_EQ(intake.detectedFormat(), DetectedFormat::Kmx);
    EXPECT_EQ(owner.bits, uint32_t(kPlayStart));
}

} // namespace
} // namespace media::stream
