/*
 * Wraps the VM's AMF0 writer and reader for runs of values that share one reference table. The
 * writer encodes into its own stream and then moves the bytes to the caller's buffer, while the
 * reader decodes in sequence from one block. Reading stops at the first failure.
 */
#include "storage/shared/Amf0Values.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <limits>
#include <string>

namespace storage {

using namespace qorex;

Amf0ValueWriter::Amf0ValueWriter(Toplevel* top)
    : m_top(top)
    , m_writer(top, m_stream, nullptr, false)
{
}

void Amf0ValueWriter::flushTo(Bytes& out)
{
    // Only a value past the stream's buffer limit fails it.
    if (m_stream.failed())
        m_top->throwError(kOutOfMemory);
    // Appended only after the failure check, so an oversized value adds nothing to the caller's
    // bytes.
    out.insert(out.end(), m_stream.data(), m_stream.data() + m_stream.position());
    // The references stay: they name objects, not positions.
    m_stream.truncate(0);
}

void Amf0ValueWriter::write(Atom value, Bytes& out)
{
    m_writer.writeAtom(value);
    flushTo(out);
}

void Amf0ValueWriter::writeName(String* name, Bytes& out)
{
    // Written without a marker byte, so it must be read back with readName, not read.
    m_writer.writeUtf(name);
    flushTo(out);
}

Amf0ValueReader::Amf0ValueReader(Toplevel* top, const uint8_t* data, size_t size)
    : m_top(top)
    , m_stream(data, size)
    , m_reader(top, m_stream, nullptr)
{
}

bool Amf0ValueReader::read(Atom& value, uint8_t* marker)
{
    if (atEnd())
        return false;
    OxmCore* core = m_top->core();
    ExceptionFrame frame(core);
    try {
        value = m_reader.readAtom(marker);
    } catch (const ScriptException&) {
        // A script error while decoding ends here: the frame enters its catch state and the
        // pending exception is cleared, so the VM can go on. Other C++ exceptions still pass
        // through.
        frame.beginCatch();
        CoreErrors::of(core).clearPendingException();
        return false;
    }
    // The value may have been assigned even when this is false, so callers should use it only on
    // true.
    return !m_stream.failed();
}

bool Amf0ValueReader::readName(String*& name)
{
    const std::string text = m_stream.readString(legacy::Amf0StringKind::Short);
    if (m_stream.failed())
        return false;
    // The 16-bit length caps the text at 65535 bytes, so the cast can't overflow.
    String* made = CoreStrings::of(m_top->core()).newStringUTF8(text.data(), int32_t(text.size()));
    if (!made)
        return false;
    name = m_top->core()->strings().internString(made);
    return true;
}

} // namespace storage
