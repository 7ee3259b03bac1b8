#include "vm/builtins/json/JSONOutput.h"

#include "gc/heap/FixedMalloc.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <cstring>

namespace qorex {

namespace {

// UTF-8 bytes: at least one per unit of the String they make.
constexpr uint64_t kMaxTotal = uint64_t(String::kMaxLength);

// Copies UTF-8 bytes of characters below 0x100 as Latin-1 units; answers
// the end of the units written.
uint8_t* decodeLatin1(const char* in, const char* end, uint8_t* out)
{
    while (in < end) {
        // Eight ASCII bytes at a time.
        while (end - in >= 8) {
            uint64_t word;
            std::memcpy(&word, in, 8);
            if (word & 0x8080808080808080ull)
                break;
            std::memcpy(out, in, 8);
            in += 8;
            out += 8;
        }
        if (in == end)
            break;
        auto b = static_cast<uint8_t>(*in);
        if (b < 0x80) {
            *out++ = b;
            ++in;
            continue;
        }
        *out++ = uint8_t((b & 0x1F) << 6 | (static_cast<uint8_t>(in[1]) & 0x3F));
        in += 2;
    }
    return out;
}

} // namespace

JSONOutput::~JSONOutput()
{
    for (Chunk* c = m_first; c;) {
        Chunk* next = c->next;
        KKgc::FixedMalloc::slice(0)->free(c);
        c = next;
    }
}

void JSONOutput::closeChunk()
{
    if (!m_last)
        return;
    m_last->fill = uint32_t(m_cursor - m_last->data);
    m_closedTotal += m_last->fill;
}

uint64_t JSONOutput::length() const { return m_closedTotal + (m_last ? uint64_t(m_cursor - m_last->data) : 0); }

void JSONOutput::addChunk()
{
    closeChunk();
    // A chunk is only added when it cannot carry the total past the limit.
    if (m_closedTotal + kDataBytes > kMaxTotal)
        m_core->errors().checkStringLength(int64_t(m_closedTotal + kDataBytes));
    auto* chunk = static_cast<Chunk*>(KKgc::FixedMalloc::slice(0)->alloc(kChunkBytes));
    chunk->next = nullptr;
    chunk->fill = 0;
    if (m_last)
        m_last->next = chunk;
    else
        m_first = chunk;
    m_last = chunk;
    m_cursor = chunk->data;
    m_limit = chunk->data + kDataBytes;
}

void JSONOutput::appendAcross(const char* bytes, size_t count)
{
    while (count > 0) {
        if (m_cursor == m_limit)
            addChunk();
        size_t n = std::min(count, size_t(m_limit - m_cursor));
        std::memcpy(m_cursor, bytes, n);
        m_cursor += n;
        bytes += n;
        count -= n;
    }
}

String* JSONOutput::toString(OxmCore* core)
{
    const uint64_t total = length();
    if (m_last)
        m_last->fill = uint32_t(m_cursor - m_last->data);
    if (!m_first)
        return core->strings().newStringUTF8("", 0);
    if (!m_first->next)
        return core->strings().newStringUTF8(m_first->data, int32_t(m_first->fill));
    if (!m_wide) {
        // Straight into an 8-bit String: what the UTF-8 decoding makes of
        // text without characters above 0xFF.
        const auto units = int32_t(total - m_latin1Count);
        String* s = String::createDynamic(core->gc(), nullptr, units, String::kWidth8, m_latin1Count == 0);
        auto* out = const_cast<uint8_t*>(s->chars8());
        for (const Chunk* c = m_first; c; c = c->next) {
            if (m_latin1Count == 0) {
                std::memcpy(out, c->data, c->fill);
                out += c->fill;
            } else {
                out = decodeLatin1(c->data, c->data + c->fill, out);
            }
        }
        return s;
    }
    // One contiguous copy for the general decoding.
    KKgc::FixedMalloc* fixed = KKgc::FixedMalloc::slice(0);
    auto* all = static_cast<char*>(fixed->alloc(size_t(total)));
    size_t at = 0;
    for (const Chunk* c = m_first; c; c = c->next) {
        std::memcpy(all + at, c->data, c->fill);
        at += c->fill;
    }
    String* s = core->strings().newStringUTF8(all, int32_t(total));
    fixed->free(all);
    return s;
}

} // namespace qorex
