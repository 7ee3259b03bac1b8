/*
 * Serves random bytes from one of two streams, chosen by g_deterministic. In the seeded mode
 * g_sequence advances under g_seedLock, which is held for the whole fill, so one call's values are
 * consecutive. Otherwise the generator state lives in locals, outside the lock.
 */
#include "platform/utilities/PlatformRandomBytes.h"

#include "base/fixedmath/FastRandom.h"
#include "base/fixedmath/PlatformTimer.h"

#include <mutex>
#include <sys/statvfs.h>

namespace platform {

namespace {

// Two words mixed through this mask keep complementary nibbles: a = 0x12345678 and b = 0x9abcdef0
// give 0x92b4d6f8, and with the roles swapped 0x1a3c5e70.
constexpr uint32_t kEvenNibbles = 0x0f0f0f0fu;

std::mutex g_seedLock;
bool g_deterministic = false;
uint32_t g_sequence = 0;   // the deterministic sequence's last value

uint32_t noise(uint32_t value)
{
    return uint32_t(base::integerNoise(int32_t(value)));
}

uint32_t step(uint32_t value)
{
    return noise(value * 1664525u + 1013904223u);
}

// Moves the caller's pointer and count along, so the next call continues there; with 6 bytes left,
// a second value gives just its low two.
void putValue(uint8_t*& out, size_t& left, uint32_t value)
{
    for (int i = 0; i < 4 && left; ++i, --left)
        *out++ = uint8_t(value >> (8 * i));
}

} // namespace

void setPlatformRandomSeed(uint32_t seed)
{
    std::lock_guard<std::mutex> hold(g_seedLock);
    g_deterministic = true;
    g_sequence = seed;
}

void clearPlatformRandomSeed()
{
    std::lock_guard<std::mutex> hold(g_seedLock);
    g_deterministic = false;
}

bool platformRandomSeeded()
{
    std::lock_guard<std::mutex> hold(g_seedLock);
    return g_deterministic;
}

int PlatformGenerateRandomBytes(void* buffer, size_t length)
{
    auto* out = static_cast<uint8_t*>(buffer);
    // A null buffer counts as length 0, so nothing is written.
    size_t left = out ? length : 0;
    {
        std::lock_guard<std::mutex> hold(g_seedLock);
        if (g_deterministic) {
            while (left) {
                // Unused bytes of a last partial value are dropped; the next call starts with a
                // new step.
                g_sequence = step(g_sequence);
                putValue(out, left, g_sequence);
            }
            return 1;
        }
    }
    // 1. Seeds: the clock, and the root file system's free bytes when known.
    uint32_t a = uint32_t(base::PlatformGetMonotonicMicros());
    struct statvfs disk;
    uint32_t value;
    if (statvfs("/", &disk) == 0) {
        uint32_t b = uint32_t(disk.f_bsize) * uint32_t(disk.f_bfree);
        value = noise((a & kEvenNibbles) | (b & ~kEvenNibbles));
        putValue(out, left, value);
        value = noise((b & kEvenNibbles) | (a & ~kEvenNibbles));
    } else {
        value = noise(a);
    }
    // 2. The values, each from the one before.
    putValue(out, left, value);
    while (left) {
        value = step(value);
        putValue(out, left, value);
    }
    return 1;
}

} // namespace platform
