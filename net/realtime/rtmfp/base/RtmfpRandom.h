#pragma once
// The library's random sources: the system's random device for key
// material (through the random source interface, which the platform's
// secure source also implements), and the Park-Miller generator for
// randomness that needs no secrecy (skip-list levels), seeded by its user
// with the run's seed so that runs repeat.

#include "net/realtime/rtmfp/RtmfpRandomSource.h"
#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstdint>

// Reads /dev/urandom, or /dev/random when the first cannot be opened.
class RtmfpRandomDevice final : public RtmfpRandomSource {
public:
    RtmfpRandomDevice();
    // The device paths, for tests of the fallback.
    RtmfpRandomDevice(const char* first, const char* second);
    ~RtmfpRandomDevice() override;

    bool isOpen() const { return m_descriptor >= 0; }
    // One read of exactly 'length' bytes; a short read fails.
    bool fill(void* buffer, size_t length) override;

private:
    int m_descriptor = -1;
};

// The provider the cryptography hands out: forwards to the source it owns,
// or fails every fill when it has none.
class RtmfpRandom final : public RtmfpObject {
public:
    // The system's random device; without one the provider has no source.
    RtmfpRandom();
    // A given source (a seeded one in deterministic runs); null: none.
    explicit RtmfpRandom(RtmfpRandomSource* source);
    ~RtmfpRandom() override;

    bool fill(void* buffer, size_t length);
    bool hasSource() const { return m_source != nullptr; }

private:
    RtmfpRandomSource* m_source = nullptr;
};

// state = 16807 x state mod (2^31 - 1), in 32-bit arithmetic.
class RtmfpMinStdRandom {
public:
    explicit RtmfpMinStdRandom(uint32_t seed = 1) { this->seed(seed); }
    // A seed that is a multiple of 2^31 - 1 (0 included) would stay 0: it
    // is taken as 1.
    void seed(uint32_t value) { m_state = value % 2147483647u ? value : 1; }
    uint32_t next();
    static constexpr uint32_t max() { return 2147483647u; }

private:
    uint32_t m_state;
};
