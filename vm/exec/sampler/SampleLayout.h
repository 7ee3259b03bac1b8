#pragma once
// The sample buffer's layout. Every sample starts at a multiple of 8 bytes:
//   time (u64, microseconds), type (u32),
//   unless deleted: depth (u32) and one frame record per call-stack entry,
//   innermost first,
//   a padding word when the position is not a multiple of 8,
//   the body of the type.
// Frame records and the pointer fields of bodies are pointer-sized words;
// the sizes below follow from them, so that the same formulas give the
// 32-bit sizes (16-byte records, 24-byte new-object bodies, a 60-byte room
// reserve).

#include <cstddef>
#include <cstdint>

namespace qorex::samples {

enum class SampleType : uint32_t {
    Timer = 0x55555555,
    NewObject = 0xEEEEEEEE,     // type not yet known
    TypedObject = 0xAAAAAAAA,
    DeletedObject = 0xDDDDDDDD,
};

constexpr size_t kWord = sizeof(uintptr_t);
constexpr size_t kTimeAndTypeBytes = 12;
constexpr size_t kHeaderWithDepthBytes = kTimeAndTypeBytes + 4;
// Method entry or VM pseudo-entry: method, line, label, source file.
// Player pseudo-entry: the word 1, line, the two native-position words.
constexpr size_t kFrameRecordBytes = 4 * kWord;
// id (u64), object address, type value, size (u64).
constexpr size_t kNewObjectBodyBytes = 8 + kWord + kWord + 8;
// id (u64), size (u64).
constexpr size_t kDeletedBodyBytes = 16;

// Room a sample needs before it is written: the header with depth, the
// largest body and a 20-byte margin, and one record per call-stack entry.
constexpr size_t kRoomReserveBytes = kHeaderWithDepthBytes + kNewObjectBodyBytes + 20;
constexpr size_t roomNeeded(uint32_t depth) { return kRoomReserveBytes + size_t(depth) * kFrameRecordBytes; }

constexpr size_t alignSample(size_t offset) { return (offset + 7) & ~size_t(7); }

// Whole sizes, for the readers' and tests' arithmetic.
constexpr size_t deletedSampleBytes() { return alignSample(kTimeAndTypeBytes) + kDeletedBodyBytes; }
constexpr size_t newObjectSampleBytes(uint32_t depth)
{
    return alignSample(kHeaderWithDepthBytes + size_t(depth) * kFrameRecordBytes) + kNewObjectBodyBytes;
}
constexpr size_t timerSampleBytes(uint32_t depth)
{
    return alignSample(kHeaderWithDepthBytes + size_t(depth) * kFrameRecordBytes);
}

} // namespace qorex::samples
