#pragma once
// A pixel store's pixels as 0xAARRGGBB words, and how two such pictures
// differ.

#include "render/bitmaps/core/LockablePixelStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace coreplayer::test {

inline std::vector<uint32_t> storeWords(render::LockablePixelStore& s)
{
    std::vector<uint32_t> words(size_t(s.width()) * size_t(s.height()));
    s.lock(nullptr, 0);
    for (int32_t y = 0; y < s.height(); ++y)
        std::memcpy(&words[size_t(y) * size_t(s.width())], s.getPixels() + size_t(y) * size_t(s.getRowBytes()),
                    size_t(s.width()) * 4);
    s.unlock(false);
    return words;
}

// Words that differ, a size difference counting as that many.
inline size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// The largest difference of one channel between words at the same place.
inline int maxChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int most = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            most = std::max(most, std::abs(int((a[i] >> shift) & 0xff) - int((b[i] >> shift) & 0xff)));
    return most;
}

} // namespace coreplayer::test
