#pragma once
// Size classes of small collected objects. Block and large-object header
// sizes, which follow from structure sizes, are in gc/GCLayout.h.

#include "gc/GCLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace KKgc {

constexpr uint32_t kSizeClassCount = 40;
constexpr uint32_t kLargestSmallObject = 1968;   // larger requests are large objects
constexpr uint32_t kKindIndexCount = 4;
constexpr uint32_t kAllocatorKindCount = 5;      // opaque, traced, finalized opaque, finalized traced, rc

constexpr std::array<uint32_t, kSizeClassCount> kSizeClasses {
    8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128, 144, 160, 168, 176,
    184, 192, 200, 216, 224, 240, 256, 280, 296, 328, 352, 392, 432, 488, 560, 656, 784, 984, 1312, 1968 };

// Heap partition of each kind index.
constexpr std::array<uint32_t, kKindIndexCount> kKindIndexPartitions { 0, 2, 3, 8 };

// Entry (n - 1) >> 3 gives the smallest class of at least n bytes.
struct SizeClassIndex {
    static constexpr size_t kEntries = kLargestSmallObject / 8;   // 246
    std::array<uint8_t, kEntries> entries {};
    constexpr SizeClassIndex()
    {
        uint32_t cls = 0;
        for (size_t e = 0; e < kEntries; ++e) {
            uint32_t bytes = uint32_t(e * 8 + 8);
            while (kSizeClasses[cls] < bytes)
                ++cls;
            entries[e] = uint8_t(cls);
        }
    }
};

inline constexpr SizeClassIndex kSizeClassIndex {};

constexpr uint32_t sizeClassFor(uint32_t size) { return kSizeClassIndex.entries[(size - 1) >> 3]; }

} // namespace KKgc
