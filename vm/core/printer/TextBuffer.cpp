/*
 * Collects printed text in one collector block whose real size, read from its page header, serves
 * as the capacity, so growing means copying into a larger block and freeing the old one.
 */
#include "vm/core/printer/TextBuffer.h"

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"

#include <algorithm>
#include <cstring>

namespace qorex {

namespace {
constexpr int64_t kMinimumSize = 64;
}

TextBuffer::~TextBuffer() { KKgc::GC::free(m_data); }

void TextBuffer::appendCString(const char* text) { append(text, int32_t(std::strlen(text))); }

void TextBuffer::append(const char* bytes, int32_t length)
{
    if (length <= 0)
        return;
    int64_t needed = int64_t(m_length) + length + 1;   // with the NUL
    int64_t size = m_data ? int64_t(KKgc::pageHeaderOf(m_data)->itemSize) : 0;
    // Ten bytes into an empty buffer need 11 and ask for 64; with a 64-byte block, a need of 70
    // asks for 128.
    if (needed > size) {
        if (needed >= INT32_MAX)
            KKgc::GCHeap::instance()->signalObjectTooLarge();
        // Doubling, but never past what a length can index.
        int64_t newSize = std::min<int64_t>(std::max<int64_t>({needed, 2 * size, kMinimumSize}), INT32_MAX - 1);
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
