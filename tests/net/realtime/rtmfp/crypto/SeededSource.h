#pragma once
// A random source for deterministic runs: the low bytes of the Park-Miller
// generator from a given seed, so that two runs with one seed make the same
// keys, certificates and components.

#include "net/realtime/rtmfp/RtmfpRandomSource.h"
#include "net/realtime/rtmfp/base/RtmfpRandom.h"

#include <cstdint>

class SeededSource final : public RtmfpRandomSource {
public:
    explicit SeededSource(uint32_t seed) : m_generator(seed) {}
    bool fill(void* buffer, size_t length) override
    {
        auto* out = static_cast<uint8_t*>(buffer);
        for (size_t i = 0; i < length; ++i)
            out[i] = uint8_t(m_generator.next() >> 7);
        return true;
    }

private:
    RtmfpMinStdRandom m_generator;
};
