#pragma once
// Where printed text goes: a NUL-terminated text or a byte run.

#include <cstdint>

namespace qorex {

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void writeText(const char* text) = 0;
    virtual void writeRun(const char* bytes, int32_t length) = 0;
};

} // namespace qorex
