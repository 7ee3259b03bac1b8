#pragma once
// The one printer of the VM's texts for people: error messages, traces,
// debug formats. Output goes to the stream given, or nowhere without one.
// StringBuffer prints into its own TextBuffer and makes a String of it.

#include "vm/core/atoms/Atom.h"
#include "vm/core/printer/TextBuffer.h"

#include <cstdint>

namespace qorex {

class OxmCore;
class String;

class ValuePrinter {
public:
    explicit ValuePrinter(OutputStream* stream = nullptr) : m_stream(stream) { }
    ValuePrinter(const ValuePrinter&) = delete;
    ValuePrinter& operator=(const ValuePrinter&) = delete;

    OutputStream* stream() const { return m_stream; }
    void setStream(OutputStream* stream) { m_stream = stream; }

    ValuePrinter& writeCString(const char* text);
    ValuePrinter& writeBytes(const char* bytes, int32_t length);
    ValuePrinter& writeChar(char c);                // 0 writes nothing
    ValuePrinter& writeCodePoint(char16_t unit);    // UTF-8 of one unit, surrogates unpaired
    ValuePrinter& writeUTF16(const char16_t* units, int32_t count);
    ValuePrinter& writeInt(int32_t value);
    ValuePrinter& writeUint(uint32_t value);
    ValuePrinter& writeInt64(int64_t value);
    ValuePrinter& writeUint64(uint64_t value);
    ValuePrinter& writeHexDigit(uint32_t digit);
    ValuePrinter& writeHexByte(uint8_t value);
    ValuePrinter& writeHex16(uint16_t value);
    ValuePrinter& writeHex32(uint32_t value);
    ValuePrinter& writeHexAddress(uintptr_t value);
    ValuePrinter& writeString(const String* s);     // "(null)" for none
    ValuePrinter& writeDouble(double value);
    // Strings quoted; objects and namespaces print through their own printers once they exist.
    ValuePrinter& writeAtom(Atom atom);

private:
    OutputStream* m_stream;
};

// Writes an error template: "%1"-"%3" write the argument (nothing for null),
// '%' with anything else writes neither byte, a final '%' ends the text.
void formatErrorTemplate(ValuePrinter& printer, const char* text, const String* a1, const String* a2, const String* a3);

class StringBuffer final : public ValuePrinter {
public:
    explicit StringBuffer(OxmCore* core);
    const char* c_str() const { return m_buffer.data(); }
    int32_t length() const { return m_buffer.length(); }
    String* toString();   // the text as a new String (UTF-8)

private:
    TextBuffer m_buffer;
    OxmCore* m_core;
};

} // namespace qorex
