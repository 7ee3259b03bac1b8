#include "services/process/ProcessPipes.h"

#include "platform/process/ProcessBuffer.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "services/process/NativeProcessObject.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/bytes/ByteStreamHost.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

namespace {

[[noreturn]] void throwNullArgument(OxmObject* self, const char* name)
{
    self->toplevel()->throwArgumentError(kNullParameter, self->core()->strings().internConstantString(name));
}

[[noreturn]] void throwNotRunning(OxmObject* self)
{
    self->toplevel()->throwIllegalOperationError(coreplayer::kProcessNotRunning);
}

String* endianOf(OxmObject* self, const DataStreamBase& stream) { return endianName(self->core(), stream.endian()); }

void setEndian(OxmObject* self, DataStreamBase& stream, String* type)
{
    if (!type)
        throwNullArgument(self, "endian");
    stream.setEndian(endianFromName(self->toplevel(), type));
}

} // namespace

// ---- InboundPipeObject ----

bool InboundPipeObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_process.get());
    return false;
}

void InboundPipeObject::attach(NativeProcessObject* process, std::shared_ptr<platform::ProcessBuffer> buffer)
{
    m_process = process;
    m_buffer = std::move(buffer);
}

uint32_t InboundPipeObject::Input::available()
{
    return m_owner.m_buffer ? uint32_t(m_owner.m_buffer->available()) : 0;
}

void InboundPipeObject::Input::read(void* destination, uint32_t count)
{
    if (!m_owner.m_buffer || !m_owner.m_buffer->read(static_cast<uint8_t*>(destination), count))
        throwEOFError();
}

DataInput& InboundPipeObject::dataInput()
{
    if (m_input.available() == 0 && !(m_process && m_process->get_running()))
        throwNotRunning(this);
    return m_input;
}

uint32_t InboundPipeObject::get_bytesAvailable() { return m_input.available(); }

void InboundPipeObject::readBytes(OxmObject* bytes, uint32_t offset, uint32_t length)
{
    DataInput& input = dataInput();
    auto* array = dynamic_cast<ByteArrayObject*>(bytes);
    if (!array)
        throwNullArgument(this, "bytes");
    input.readBytes(array->array()->buffer(), offset, length == 0 ? input.available() : length);
}

String* InboundPipeObject::readMultiByte(uint32_t length, String* charSet)
{
    DataInput& input = dataInput();
    if (!charSet)
        throwNullArgument(this, "charSet");
    return input.readMultiByte(length, charSet);
}

Atom InboundPipeObject::readObject()
{
    DataInput& input = dataInput();
    return ByteStreamHost::of(toplevel()).readObject(toplevel(), input, input.objectEncoding());
}

void InboundPipeObject::set_objectEncoding(uint32_t version)
{
    m_input.setObjectEncoding(acceptedObjectEncoding(toplevel(), version));
}

String* InboundPipeObject::get_endian() { return endianOf(this, m_input); }
void InboundPipeObject::set_endian(String* type) { setEndian(this, m_input, type); }

// ---- OutboundPipeObject ----

bool OutboundPipeObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_process.get());
    return false;
}

void OutboundPipeObject::Output::write(const void* source, uint32_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(source);
    if (m_owner.m_pending)
        m_owner.m_pending->insert(m_owner.m_pending->end(), bytes, bytes + count);
    else
        m_owner.m_process->writeInput(bytes, count);
}

DataOutput& OutboundPipeObject::dataOutput()
{
    if (!m_process || !m_process->get_running())
        throwNotRunning(this);
    return m_output;
}

template<class Write>
void OutboundPipeObject::writeWhole(Write write)
{
    DataOutput& output = dataOutput();
    // A value that fails half way is dropped whole.
    struct Pending {
        std::unique_ptr<std::vector<uint8_t>>& slot;
        ~Pending() { slot.reset(); }
    } pending {m_pending};
    m_pending = std::make_unique<std::vector<uint8_t>>();
    write(output);
    std::vector<uint8_t> block = std::move(*m_pending);
    m_pending.reset();
    m_process->writeInput(block.data(), uint32_t(block.size()));
}

void OutboundPipeObject::writeBytes(OxmObject* bytes, uint32_t offset, uint32_t length)
{
    DataOutput& output = dataOutput();
    auto* array = dynamic_cast<ByteArrayObject*>(bytes);
    if (!array)
        throwNullArgument(this, "bytes");
    output.writeBytes(array->array()->buffer(), offset, length);
}

void OutboundPipeObject::writeMultiByte(String* value, String* charSet)
{
    DataOutput& output = dataOutput();
    if (!value)
        throwNullArgument(this, "value");
    if (!charSet)
        throwNullArgument(this, "charSet");
    output.writeMultiByte(value, charSet);
}

void OutboundPipeObject::writeUTF(String* value)
{
    if (!value) {
        dataOutput();
        throwNullArgument(this, "value");
    }
    writeWhole([&](DataOutput& output) { output.writeUTF(value); });
}

void OutboundPipeObject::writeUTFBytes(String* value)
{
    DataOutput& output = dataOutput();
    if (!value)
        throwNullArgument(this, "value");
    output.writeUTFBytes(value);
}

void OutboundPipeObject::writeObject(Atom value)
{
    writeWhole([&](DataOutput& output) { ByteStreamHost::of(toplevel()).writeObject(toplevel(), output, output.objectEncoding(), value); });
}

void OutboundPipeObject::set_objectEncoding(uint32_t version)
{
    m_output.setObjectEncoding(acceptedObjectEncoding(toplevel(), version));
}

String* OutboundPipeObject::get_endian() { return endianOf(this, m_output); }
void OutboundPipeObject::set_endian(String* type) { setEndian(this, m_output, type); }

} // namespace qorex
