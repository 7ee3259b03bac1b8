#pragma once
// What the layout engine's tests share: a host over the C heap that counts
// its calls and blocks and can refuse exactly one chosen call, buffers made
// from UTF-16 text, and a check that fails the test with the checker's
// reason.

#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unordered_set>

namespace textlayout::testing {

struct CountingHost {
    LayoutHost host{};
    int64_t refuse = -1;  // the allocating call (from 0) that returns null; -1 none
    int64_t calls = 0;
    std::unordered_set<void*> live;

    CountingHost()
    {
        host.user = this;
        host.allocate = [](LayoutHost* h, size_t bytes) -> void* {
            auto* self = static_cast<CountingHost*>(h->user);
            if (self->calls++ == self->refuse)
                return nullptr;
            void* block = std::malloc(bytes ? bytes : 1);
            self->live.insert(block);
            return block;
        };
        host.reallocate = [](LayoutHost* h, void* block, size_t bytes) -> void* {
            auto* self = static_cast<CountingHost*>(h->user);
            if (self->calls++ == self->refuse)
                return nullptr;
            if (block && !self->live.erase(block))
                ADD_FAILURE() << "reallocating a block the host did not give";
            void* moved = std::realloc(block, bytes ? bytes : 1);
            self->live.insert(moved);
            return moved;
        };
        host.free = [](LayoutHost* h, void* block) {
            auto* self = static_cast<CountingHost*>(h->user);
            if (!self->live.erase(block))
                ADD_FAILURE() << "freeing a block the host did not give (or twice)";
            std::free(block);
        };
        host.queryOption = [](LayoutHost*, int32_t, int32_t) { return int32_t(1); };
    }
    CountingHost(const CountingHost&) = delete;
    ~CountingHost() { EXPECT_TRUE(live.empty()) << live.size() << " blocks still allocated"; }
};

inline std::u16string utf16(const std::u32string& text)
{
    std::u16string out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// A buffer holding the text, appended from offset 0.
inline GlyphBuffer* bufferOf(LayoutHost* host, const std::u32string& text, int32_t paragraphLevel = 0)
{
    uint32_t error = 0;
    GlyphBuffer* b = GlyphBuffer::create(host, &error, paragraphLevel);
    if (!b)
        return nullptr;
    std::u16string units = utf16(text);
    b->appendText(units.data(), 0, int32_t(units.size()), fontengine::UnicodeProps::decodeUtf16, 0);
    return b;
}

inline ::testing::AssertionResult consistent(const GlyphBuffer& b, int32_t textLength = -1)
{
    std::string why;
    if (b.check(&why, textLength))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why;
}

} // namespace textlayout::testing
