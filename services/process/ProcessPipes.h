#pragma once
// The script sides of a process's streams. An InboundPipe reads the ring
// buffer of standard output or standard error; an OutboundPipe writes to
// standard input, each block of bytes on the player's background worker so
// that a process that does not read never blocks the main thread. Both
// answer IllegalOperationError 3212 when their process is not running (an
// inbound pipe still reads what is left in its buffer).

#include "gc/barriers/RCPtr.h"
#include "vm/builtins/bytes/DataStreamNatives.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform { class ProcessBuffer; }

namespace qorex {

class NativeProcessObject;

class InboundPipeClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class InboundPipeObject final : public OxmObject, public DataInputNatives<InboundPipeObject> {
public:
    using OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // The process whose stream the pipe shows, and the stream's buffer.
    void attach(NativeProcessObject* process, std::shared_ptr<platform::ProcessBuffer> buffer);

    // ---- Natives ----
    uint32_t get_bytesAvailable();
    // ArgumentError 2007 naming "bytes"; length 0 reads everything available.
    void readBytes(OxmObject* bytes, uint32_t offset, uint32_t length);
    // ArgumentError 2007 naming "charSet".
    String* readMultiByte(uint32_t length, String* charSet);
    Atom readObject();
    uint32_t get_objectEncoding() { return m_input.objectEncoding(); }
    void set_objectEncoding(uint32_t version);
    String* get_endian();
    void set_endian(String* type);

private:
    friend class DataInputNatives<InboundPipeObject>;
    class Input final : public DataInput {
    public:
        explicit Input(InboundPipeObject& owner) : m_owner(owner) { }
        OxmCore* core() const override { return m_owner.core(); }
        uint32_t available() override;
        void read(void* destination, uint32_t count) override;

    private:
        InboundPipeObject& m_owner;
    };
    // The input, after the running check.
    DataInput& dataInput();

    KKgc::RCPtr<NativeProcessObject> m_process;
    std::shared_ptr<platform::ProcessBuffer> m_buffer;
    Input m_input {*this};
};

class OutboundPipeClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class OutboundPipeObject final : public OxmObject, public DataOutputNatives<OutboundPipeObject> {
public:
    using OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    void attach(NativeProcessObject* process) { m_process = process; }

    // ---- Natives ----
    // ArgumentError 2007 naming "bytes"; length 0 writes from the offset to the end.
    void writeBytes(OxmObject* bytes, uint32_t offset, uint32_t length);
    void writeMultiByte(String* value, String* charSet);
    // Serialised whole, then written as one block.
    void writeUTF(String* value);
    void writeUTFBytes(String* value);
    void writeObject(Atom value);
    uint32_t get_objectEncoding() { return m_output.objectEncoding(); }
    void set_objectEncoding(uint32_t version);
    String* get_endian();
    void set_endian(String* type);

private:
    friend class DataOutputNatives<OutboundPipeObject>;
    class Output final : public DataOutput {
    public:
        explicit Output(OutboundPipeObject& owner) : m_owner(owner) { }
        OxmCore* core() const override { return m_owner.core(); }
        void write(const void* source, uint32_t count) override;

    private:
        OutboundPipeObject& m_owner;
    };
    // The output, after the running check.
    DataOutput& dataOutput();
    // Serialises through 'write' into one block, then sends it.
    template<class Write> void writeWhole(Write write);

    KKgc::RCPtr<NativeProcessObject> m_process;
    Output m_output {*this};
    // While a value is serialised whole: its bytes so far.
    std::unique_ptr<std::vector<uint8_t>> m_pending;
};

} // namespace qorex
