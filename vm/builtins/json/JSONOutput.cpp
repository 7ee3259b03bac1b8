#include "vm/builtins/json/JSONOutput.h"

#include "gc/fixed/FixedMalloc.h"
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

} // namespace

JSONOutput::~JSONOutput()
{
    for (Chunk* c = m_first; c;) {
        Chunk* next = c->next;
        KKgc::FixedMalloc::slice(0)->free(c);
        c = next;
    }
}

void JSONOutput::addChunk()
{
    // A chunk is only added when it cannot carry the total past the limit.
    if (m_total + kDataBytes > kMaxTotal)
        m_core->errors().checkStringLength(int64_t(m_total + kDataBytes));
    auto* chunk = static_cast<Chunk*>(KKgc::FixedMalloc::slice(0)->alloc(kChunkBytes));
    chunk->next = nullptr;
    chunk->fill = 0;
    if (m_last)
        m_last->next = chunk;
    else
        m_first = chunk;
    m_last = chunk;
}

void JSONOutput::append(const char* bytes, size_t count)
{
    m_total += count;
    while (count > 0) {
        if (!m_last || m_last->fill == kDataBytes)
            addChunk();
        size_t n = std::min(count, kDataBytes - m_last->fill);
        std::memcpy(m_last->data + m_last->fill, bytes, n);
        m_last->fill += uint32_t(n);
        bytes += n;
        count -= n;
    }
}

String* JSONOutput::toString(OxmCore* core) const
{
    if (!m_first)
        return core->strings().newStringUTF8("", 0);
    if (!m_first->next)
        return core->strings().newStringUTF8(m_first->data, int32_t(m_first->fill));
    // One contiguous copy: a character may straddle two chunks.
    KKgc::FixedMalloc* fixed = KKgc::FixedMalloc::slice(0);
    auto* all = static_cast<char*>(fixed->alloc(size_t(m_total)));
    size_t at = 0;
    for (const Chunk* c = m_first; c; c = c->next) {
        std::memcpy(all + at, c->data, c->fill);
        at += c->fill;
    }
    String* s = core->strings().newStringUTF8(all, int32_t(m_total));
    fixed->free(all);
    return s;
}

} // namespace qorex
