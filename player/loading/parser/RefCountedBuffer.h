#pragma once
// The shared holder of one block of movie data. Several parsers read one
// buffer through it; the last release frees the holder and, when it owns
// them, the bytes (VMPI_free).

#include <cstdint>

namespace KKgc {
class GC;
}

namespace coreplayer {

struct RefCountedBuffer {
    // A length of kUnbounded makes every position present.
    static constexpr int32_t kUnbounded = -1;

    const uint8_t* data = nullptr;
    int32_t length = 0;
    uint8_t ownsData = 0;
    KKgc::GC* collector = nullptr;   // where the size of owned data is reported
    int32_t refCount = 1;

    static RefCountedBuffer* create(const uint8_t* data, int32_t length, KKgc::GC* collector);
    static void addRef(RefCountedBuffer* holder);
    // Null is allowed.
    static void release(RefCountedBuffer* holder);
};

} // namespace coreplayer
