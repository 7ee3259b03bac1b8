/*
 * Notes where each string of the body starts, then makes and caches the string values one at a
 * time as they are asked for.
 */
#include "legacy/objects/ConstantPool.h"

#include <cstring>

namespace legacy {

ConstantPool::ConstantPool(ScriptHeap& heap, const uint8_t* body, size_t length)
    : m_heap(heap), m_body(body)
{
    if (!body || length < 2)
        return;
    // Low byte first: bytes 2C 01 announce 300 entries.
    m_announced = uint32_t(body[0]) | uint32_t(body[1]) << 8;
    size_t at = 2;
    for (uint32_t i = 0; i < m_announced && at < length; ++i) {
        const void* end = std::memchr(body + at, 0, length - at);
        // A last string without its zero is dropped, which leaves count() below announced().
        if (!end)
            break;
        m_entries.push_back(Entry { uint32_t(at), false, ScriptAtom() });
        at = size_t(static_cast<const uint8_t*>(end) - body) + 1;
    }
}

ScriptAtom ConstantPool::get(uint32_t i, int32_t version)
{
    if (i >= m_entries.size())
        return ScriptAtom();
    Entry& entry = m_entries[i];
    // Only the first call's version matters; later calls get the cached value whatever version
    // they pass.
    if (!entry.resolved) {
        entry.value.setString(m_heap, reinterpret_cast<const char*>(m_body + entry.offset), version);
        entry.resolved = true;
    }
    return entry.value;
}

void ConstantPool::resolveAll(int32_t version)
{
    for (uint32_t i = 0; i < m_entries.size(); ++i)
        get(i, version);
}

} // namespace legacy
