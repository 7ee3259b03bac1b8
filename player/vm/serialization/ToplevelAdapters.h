#pragma once
// The adapters that make a native byte source or sink look like the data
// streams of the serialisers, for one readObject or writeObject call: every
// read and write forwards to the native side; the stream's core is the
// toplevel's. A read past the source's end is EOFError 2030.

#include "player/vm/serialization/NativeByteStreams.h"
#include "vm/builtins/bytes/DataInput.h"
#include "vm/builtins/bytes/DataOutput.h"

namespace coreplayer {

class ToplevelReadAdapter final : public qorex::DataInput {
public:
    ToplevelReadAdapter(qorex::OxmCore* core, NativeByteSource& source) : m_core(core), m_source(source) { }
    qorex::OxmCore* core() const override { return m_core; }
    uint32_t available() override { return m_source.remaining(); }
    void read(void* destination, uint32_t count) override
    {
        if (!m_source.read(destination, count))
            throwEOFError();
    }

private:
    qorex::OxmCore* m_core;
    NativeByteSource& m_source;
};

class ToplevelWriteAdapter final : public qorex::DataOutput {
public:
    ToplevelWriteAdapter(qorex::OxmCore* core, NativeByteSink& sink) : m_core(core), m_sink(sink) { }
    qorex::OxmCore* core() const override { return m_core; }
    void write(const void* source, uint32_t count) override { m_sink.write(source, count); }

private:
    qorex::OxmCore* m_core;
    NativeByteSink& m_sink;
};

} // namespace coreplayer
