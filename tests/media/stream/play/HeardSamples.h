#pragma once
// Where decoded audio lies in what a sound sink heard: the sample the
// decoded audio starts at, and the samples that differ from there on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace media::stream::test {

using SampleExpectation = std::function<int16_t(int16_t)>;

inline int16_t sameSample(int16_t s) { return s; }

// Where decoded[0] lies in 'heard', with heard[at + i] == expect(decoded[i])
// for the 4096 samples from 'from' on; -1 when nowhere.
inline long alignment(const std::vector<int16_t>& heard, const std::vector<int16_t>& decoded, size_t from,
                      const SampleExpectation& expect = sameSample)
{
    const size_t window = 4096;
    if (decoded.size() < from + window)
        return -1;
    for (size_t at = 0; at + from + window <= heard.size(); at += 2) {
        bool same = true;
        for (size_t i = from; i < from + window && same; ++i)
            same = heard[at + i] == expect(decoded[i]);
        if (same)
            return long(at);
    }
    return -1;
}

// Samples of decoded[from, end) that 'heard' does not hold at 'at' (the
// first and last of them reported as a failure).
inline size_t differing(const std::vector<int16_t>& heard, const std::vector<int16_t>& decoded, size_t at, size_t from, size_t end,
                        const SampleExpectation& expect = sameSample)
{
    size_t wrong = 0, first = 0, last = 0;
    for (size_t i = from; i < std::min(end, decoded.size()); ++i)
        if (at + i >= heard.size() || heard[at + i] != expect(decoded[i])) {
            if (!wrong++)
                first = i;
            last = i;
        }
    if (wrong)
        ADD_FAILURE() << "samples " << first << " to " << last << " of " << decoded.size() << " differ";
    return wrong;
}

}
