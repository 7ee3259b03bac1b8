#pragma once
// A growable text in a pointer-free collected block, always NUL-terminated.
// The buffer is a plain object on the stack (or in other scanned memory),
// which keeps its block alive; the block is freed with it.

#include "vm/core/printer/OutputStream.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class TextBuffer final : public OutputStream {
public:
    explicit TextBuffer(KKgc::GC* gc) : m_gc(gc) { }
    ~TextBuffer() override;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    void append(const char* bytes, int32_t length);
    void appendCString(const char* text);
    void writeText(const char* text) override { appendCString(text); }
    void writeRun(const char* bytes, int32_t length) override { append(bytes, length); }

    const char* data() const { return m_data ? m_data : ""; }
    int32_t length() const { return m_length; }

private:
    KKgc::GC* m_gc;
    char* m_data = nullptr;
    int32_t m_length = 0;
};

} // namespace qorex
