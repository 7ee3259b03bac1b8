#pragma once
// The VM's typed byte streams over the AMF0 codec's stream, so that the
// AMF3 writer and reader and the AMF0 value codec of VM values share one
// position with the legacy codec. A read past the end raises EOFError 2030
// (the data input's end-of-file error) and consumes nothing; a write to a
// stream that has failed (past its buffer limit) drops its bytes, and the
// caller sees the stream failed.

#include "legacy/formats/Amf0Stream.h"
#include "vm/builtins/bytes/DataInput.h"
#include "vm/builtins/bytes/DataOutput.h"

namespace qorex {

class Amf0StreamOutput : public DataOutput {
public:
    Amf0StreamOutput(OxmCore* core, legacy::Amf0Stream& stream);
    OxmCore* core() const override { return m_core; }
    void write(const void* source, uint32_t count) override;
    legacy::Amf0Stream& stream() const { return m_stream; }

private:
    OxmCore* m_core;
    legacy::Amf0Stream& m_stream;
};

class Amf0StreamInput : public DataInput {
public:
    Amf0StreamInput(OxmCore* core, legacy::Amf0Stream& stream);
    OxmCore* core() const override { return m_core; }
    uint32_t available() override;
    void read(void* destination, uint32_t count) override;
    legacy::Amf0Stream& stream() const { return m_stream; }

private:
    OxmCore* m_core;
    legacy::Amf0Stream& m_stream;
};

} // namespace qorex
