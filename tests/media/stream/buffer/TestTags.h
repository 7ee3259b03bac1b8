#pragma once
// A tag of a kind, a time and a payload, for the queue tests.

#include "media/stream/tags/KmxTag.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace media::stream::test {

inline std::unique_ptr<KmxTag> tag(uint8_t kind, uint32_t time, std::vector<uint8_t> payload)
{
    auto t = std::make_unique<KmxTag>(uint32_t(payload.size()));
    t->setKind(kind);
    EXPECT_TRUE(t->append(payload.data(), uint32_t(payload.size())));
    t->setTimestamp(time);
    return t;
}

} // namespace media::stream::test
