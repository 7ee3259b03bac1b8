#pragma once
// A peer session's multicast tuning, by setting index: 0 the push
// neighbour limit (a count), 1 to 4 the window, relay margin,
// availability update period and fetch period (given in seconds, kept in
// whole milliseconds), 5 whether availability goes to every neighbour.
// What script gives is clamped to the unsigned 32-bit range (negative or
// not a number: 0) and read back in the unit it was given in.

#include <array>
#include <cmath>
#include <cstdint>

namespace coreplayer {

class MulticastSettings {
public:
    static constexpr int kPushNeighborLimit = 0;
    static constexpr int kWindowDuration = 1;
    static constexpr int kRelayMarginDuration = 2;
    static constexpr int kAvailabilityUpdatePeriod = 3;
    static constexpr int kFetchPeriod = 4;
    static constexpr int kAvailabilitySendToAll = 5;
    static constexpr int kCount = 6;

    void set(int index, double value)
    {
        if (index < 0 || index >= kCount)
            return;
        m_given |= 1u << index;
        if (index == kAvailabilitySendToAll) {
            m_values[size_t(index)] = value != 0;
            return;
        }
        m_values[size_t(index)] = clamped(index == kPushNeighborLimit ? value : value * 1000);
    }
    double get(int index) const { return index < 0 || index >= kCount ? 0 : fromStored(index, m_values[size_t(index)]); }
    // Whether script gave the setting (the others keep their defaults
    // where they are applied).
    bool given(int index) const { return index >= 0 && index < kCount && (m_given >> index & 1u); }
    // The kept value (whole milliseconds for the durations).
    uint32_t stored(int index) const { return index < 0 || index >= kCount ? 0 : m_values[size_t(index)]; }
    // A kept value in the unit script reads.
    static double fromStored(int index, uint32_t value)
    {
        return index == kPushNeighborLimit || index == kAvailabilitySendToAll ? double(value) : double(value) / 1000;
    }

private:
    static uint32_t clamped(double value)
    {
        if (!(value > 0))
            return 0;
        return value >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(std::floor(value));
    }

    std::array<uint32_t, kCount> m_values {};
    uint32_t m_given = 0;
};

} // namespace coreplayer
