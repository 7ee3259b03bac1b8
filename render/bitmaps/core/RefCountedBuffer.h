#pragma once
// The shared holder of one block of movie data: parsers and bitmap
// characters read one buffer through it. The last release frees the holder
// and, when it owns them, the bytes (VMPI_free). Owned bytes reported to a
// collector as external memory (attachCollector) are credited back then.

#include <cstdint>

namespace KKgc { class GC; }

namespace render {

struct RefCountedBuffer {
    // Open lengths: every position counts as present.
    static constexpr int32_t kUnbounded = -1;
    static constexpr int32_t kOpenLength = INT32_MAX;

    const uint8_t* data = nullptr;
    int32_t length = 0;
    uint8_t ownsData = 0;
    KKgc::GC* collector = nullptr;   // where the size of owned data is reported
    int32_t refCount = 1;
    uint32_t reportedBytes = 0;      // what attachCollector reported

    static RefCountedBuffer* create(const uint8_t* data, int32_t length, KKgc::GC* collector);
    static void addRef(RefCountedBuffer* holder);
    // Null is allowed.
    static void release(RefCountedBuffer* holder);

    // 'holder' drops its record and takes a reference to 'other' (or none).
    static void share(RefCountedBuffer*& holder, RefCountedBuffer* other);
    // Makes an empty record when 'holder' has none; a record without a
    // collector gets 'collector' and reports its owned, bounded length to it.
    static void attachCollector(RefCountedBuffer*& holder, KKgc::GC* collector);
    // Credits what attachCollector reported back now (null is allowed):
    // for a holder that may outlive its collector, whose last release then
    // reports nothing.
    static void settleCollector(RefCountedBuffer* holder);
};

} // namespace render
