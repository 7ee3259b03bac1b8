#include "vm/core/printer/TextBuffer.h"

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"

#include <cstring>

namespace qorex {

TextBuffer::~TextBuffer() { KKgc::GC::free(m_data); }

void TextBuffer::appendCString(const char* text) { append(text, int32_t(std::strlen(text))); }

void TextBuffer::append(const char* bytes, int32_t length)
{
    if (length <= 0)
        return;
    int64_t needed = int64_t(length) + 2 * int64_t(m_length);
    size_t size = m_data ? KKgc::pageHeaderOf(m_data)->itemSize : 0;
    if (!m_data || uint64_t(needed) >= size) {
        int64_t newSize = 2 * needed + 2;
        if (newSize >= INT32_MAX)
            KKgc::GCHeap::instance()->signalObjectTooLarge();
        auto* block = static_cast<char*>(m_gc->alloc(size_t(newSize), 0));
        if (m_data)
            std::memcpy(block, m_data, size_t(m_length));
        KKgc::GC::free(m_data);
        m_data = block;
    }
    std::memcpy(m_data + m_length, bytes, size_t(length));
    m_length += length;
    m_data[m_length] = 0;
}

} // namespace qorex
