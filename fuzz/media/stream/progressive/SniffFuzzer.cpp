// Random leading bytes through the intake's memory store and the test of
// the first bytes, arriving in random pieces (the first byte seeds the
// cuts), with a test after every piece. A decision, once made, must never
// change; only the bits the test may set appear; and the decision after the
// last piece must be the one the whole input gives at once.

#include "fuzz/support/FuzzCheck.h"
#include "media/stream/progressive/ProgressiveIntake.h"
#include "platform/files/CTFileManager.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>

using namespace media::stream;

namespace {

struct Owner final : IntakeOwner {
    std::recursive_mutex& ownLock() override { return lock; }
    std::mutex& deletionLock() override { return deletion; }
    uint32_t& statusBits() override { return bits; }
    void wake() override { }
    void closeStream() override { ++closes; }
    void reportStreamNotFound() override { }
    uint32_t freeRingSlots() override { return 255; }
    bool stopRequested() override { return false; }
    bool onPlatformVideoSurface() override { return false; }
    void handOver() override { }
    Mp4Probe probeMp4(StreamDataSource&, int64_t) override { return Mp4Probe::NotComplete; }
    const platform::CTFileManager& fileManager() override { return files; }

    platform::CTFileManager files { "/nonexistent-sandbox" };
    std::recursive_mutex lock;
    std::mutex deletion;
    uint32_t bits = 0;
    int closes = 0;
};

struct Outcome {
    DetectedFormat format;
    uint32_t bits;
    bool final;
    int64_t saved;
};

void test(Owner& owner, ProgressiveIntake& intake)
{
    std::lock_guard<std::recursive_mutex> hold(owner.lock);
    intake.drainQueue();
    intake.clearReadError();
    if (intake.detectedFormat() == DetectedFormat::Unknown)
        intake.sniff();
}

Outcome run(const uint8_t* data, size_t size, uint32_t seed)
{
    Owner owner;
    ProgressiveIntake intake(owner, false);
    DetectedFormat decided = DetectedFormat::Unknown;
    bool wasFinal = false;
    for (size_t at = 0; at < size;) {
        size_t piece = size - at;
        if (seed) {
            seed = seed * 1103515245u + 12345u;
            piece = std::min<size_t>(piece, 1 + (seed >> 16) % 24);
        }
        intake.appendData(data + at, uint32_t(piece), 0);
        at += piece;
        test(owner, intake);
        fuzz::fuzzCheck(decided == DetectedFormat::Unknown || intake.detectedFormat() == decided);
        fuzz::fuzzCheck(!wasFinal || intake.sniffFinal());
        decided = intake.detectedFormat();
        wasFinal = intake.sniffFinal();
        fuzz::fuzzCheck((owner.bits & ~uint32_t(kPlayStart | kStreamNotFound)) == 0);
    }
    fuzz::fuzzCheck(owner.closes == 0);
    StreamDataSource* source = intake.dataSource();
    return { intake.detectedFormat(), owner.bits, intake.sniffFinal(), source ? source->savedPosition() : -2 };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    uint32_t seed = data[0] | 1u;
    Outcome pieces = run(data + 1, size - 1, seed);
    Outcome whole = run(data + 1, size - 1, 0);
    fuzz::fuzzCheck(pieces.format == whole.format);
    fuzz::fuzzCheck(pieces.bits == whole.bits);
    fuzz::fuzzCheck(pieces.final == whole.final);
    fuzz::fuzzCheck(pieces.format != DetectedFormat::Kmx || pieces.saved == whole.saved);
    return 0;
}
