#pragma once
// The AMF0 values a shared object keeps in an encoding-0 file and sends
// over an AMF0 connection: the VM's AMF0 codec (net/amfvalues) over the
// bytes of one section or message. A writer keeps its reference table
// across the values it writes until told to forget it, so an object met
// twice in one message or file section is written once and referred to
// after; a reader keeps the objects it decoded for the references that
// follow. Movie clips and XML documents are not told apart here: they
// travel as the objects they are.

#include "storage/shared/SharedObjectFile.h"
#include "legacy/formats/Amf0Stream.h"
#include "net/amfvalues/Amf0AtomReader.h"
#include "net/amfvalues/Amf0AtomWriter.h"
#include "vm/core/atoms/Atom.h"

#include <cstddef>
#include <cstdint>

namespace qorex {
class String;
class Toplevel;
}

namespace storage {

class Amf0ValueWriter {
public:
    explicit Amf0ValueWriter(qorex::Toplevel* top);
    Amf0ValueWriter(const Amf0ValueWriter&) = delete;
    Amf0ValueWriter& operator=(const Amf0ValueWriter&) = delete;

    // Appends 'value' to 'out'. The VM's errors (a getter that throws,
    // nesting too deep: 1023) propagate; a value past the byte limit
    // raises the out-of-memory error.
    void write(qorex::Atom value, Bytes& out);
    // Appends 'name' as a u16-length UTF-8 text.
    void writeName(qorex::String* name, Bytes& out);
    // Forgets the objects written (the next value starts a table of its own).
    void resetReferences() { m_writer.resetReferences(); }

private:
    void flushTo(Bytes& out);

    qorex::Toplevel* m_top;
    legacy::Amf0Stream m_stream;
    qorex::Amf0AtomWriter m_writer;
};

class Amf0ValueReader {
public:
    // Over the 'size' bytes at 'data', which the caller keeps alive.
    Amf0ValueReader(qorex::Toplevel* top, const uint8_t* data, size_t size);
    Amf0ValueReader(const Amf0ValueReader&) = delete;
    Amf0ValueReader& operator=(const Amf0ValueReader&) = delete;

    // One value and its marker; false (the VM's error cleared) for a value
    // cut short or one the VM refused to make: the reading ends there.
    bool read(qorex::Atom& value, uint8_t* marker = nullptr);
    // A u16-length UTF-8 text as an interned name; false when cut short.
    bool readName(qorex::String*& name);
    // Forgets the objects decoded (the next value starts a list of its own).
    void resetReferences() { m_reader.resetReferences(); }
    size_t position() const { return size_t(m_stream.position()); }
    bool atEnd() const { return m_stream.remaining() == 0; }

private:
    qorex::Toplevel* m_top;
    legacy::Amf0Stream m_stream;
    qorex::Amf0AtomReader m_reader;
};

} // namespace storage
