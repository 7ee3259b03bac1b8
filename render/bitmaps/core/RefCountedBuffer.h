#pragma once
// A data block shared by reference: a movie's bytes, kept alive by every
// parser and bitmap character that reads them. A holder is one pointer to the
// record; the last release frees the record and, when it owns them, the
// bytes (whose size was reported to the attached collector as external
// memory, and is credited back then).

#include <cstdint>

namespace KKgc { class GC; }

namespace coreplayer {

struct RefCountedBuffer {
    static constexpr int32_t kOpenLength = INT32_MAX;   // length not known

    uint8_t* data;
    int32_t length;
    bool ownsData;
    KKgc::GC* collector;
    int32_t references;

    // A new record with one reference. An owned block comes from VMPI_alloc.
    static RefCountedBuffer* create(uint8_t* data, int32_t length, bool ownsData);
    // The holder drops its record and takes a reference to 'other' (or none).
    static void share(RefCountedBuffer*& holder, RefCountedBuffer* other);
    // Makes an empty record when the holder has none; attaches 'collector'
    // to a record without one and reports its owned length to it.
    static void attachCollector(RefCountedBuffer*& holder, KKgc::GC* collector);
    // Drops the holder's reference (if any) and clears the holder.
    static void release(RefCountedBuffer*& holder);

    // Bytes reported to the collector for an owned block.
    uint32_t reportedBytes() const { return ownsData && length != kOpenLength && length > 0 ? uint32_t(length) : 0; }
};

} // namespace coreplayer
