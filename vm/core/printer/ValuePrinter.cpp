/*
 * Turns values into text and hands it to the current output stream in pieces. The number,
 * character and string methods end in writeBytes or writeCString, the two places that touch the
 * stream; without a stream these drop the text, so callers need no check. Each write method
 * returns the printer, so calls chain. writeAtom picks the writer by the atom's tag, and an object
 * prints itself back into the same printer. StringBuffer supplies a stream of its own and makes a
 * String from what was collected.
 */
#include "vm/core/printer/ValuePrinter.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorMessageFormat.h"
#include "vm/core/numbers/NumberFormatting.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/unicode/UtfConversion.h"

#include <cstring>
#include <string>

namespace qorex {

ValuePrinter& ValuePrinter::writeCString(const char* text)
{
    if (m_stream && text)
        m_stream->writeText(text);
    return *this;
}

ValuePrinter& ValuePrinter::writeBytes(const char* bytes, int32_t length)
{
    if (m_stream && length > 0)
        m_stream->writeRun(bytes, length);
    return *this;
}

ValuePrinter& ValuePrinter::writeChar(char c)
{
    return c ? writeBytes(&c, 1) : *this;
}

ValuePrinter& ValuePrinter::writeCodePoint(char16_t unit)
{
    if (unit < 128)
        return writeChar(char(unit));
    char bytes[6];
    return writeBytes(bytes, encodeUtf8Char(unit, bytes));
}

ValuePrinter& ValuePrinter::writeUTF16(const char16_t* units, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        writeCodePoint(units[i]);
    return *this;
}

ValuePrinter& ValuePrinter::writeUint64(uint64_t value)
{
    // Digits are filled in from the end, so nothing has to be reversed: 305 stores '5', '0', '3'
    // at falling positions. The largest value has 20 digits, and the do loop makes 0 print as one
    // digit.
    char digits[21];
    int n = sizeof(digits);
    do {
        digits[--n] = char('0' + value % 10);
        value /= 10;
    } while (value);
    return writeBytes(digits + n, int32_t(sizeof(digits)) - n);
}

ValuePrinter& ValuePrinter::writeInt64(int64_t value)
{
    if (value < 0) {
        writeChar('-');
        // Negating as unsigned also works for the smallest value: -9223372036854775808 gives
        // 9223372036854775808, which int64_t cannot hold.
        return writeUint64(0 - uint64_t(value));
    }
    return writeUint64(uint64_t(value));
}

ValuePrinter& ValuePrinter::writeInt(int32_t value) { return writeInt64(value); }
ValuePrinter& ValuePrinter::writeUint(uint32_t value) { return writeUint64(value); }

// The mask keeps the low four bits, so writeHexByte can pass its whole value for the second digit:
// 0xA7 writes 'A', then '7'.
ValuePrinter& ValuePrinter::writeHexDigit(uint32_t digit) { return writeChar("0123456789ABCDEF"[digit & 15]); }

ValuePrinter& ValuePrinter::writeHexByte(uint8_t value) { return writeHexDigit(value >> 4).writeHexDigit(value); }
ValuePrinter& ValuePrinter::writeHex16(uint16_t value) { return writeHexByte(uint8_t(value >> 8)).writeHexByte(uint8_t(value)); }
ValuePrinter& ValuePrinter::writeHex32(uint32_t value) { return writeHex16(uint16_t(value >> 16)).writeHex16(uint16_t(value)); }

ValuePrinter& ValuePrinter::writeHexAddress(uintptr_t value)
{
    char digits[17];
    int n = sizeof(digits);
    do {
        digits[--n] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value);
    return writeBytes(digits + n, int32_t(sizeof(digits)) - n);
}

ValuePrinter& ValuePrinter::writeString(const String* s)
{
    if (!s)
        return writeCString("(null)");
    // Text marked seven-bit is already UTF-8 and goes out as one run; otherwise each unit is
    // encoded by itself.
    if (s->is8Bit() && s->isSevenBit())
        return writeBytes(reinterpret_cast<const char*>(s->chars8()), s->length());
    for (int32_t i = 0; i < s->length(); ++i)
        writeCodePoint(s->codeUnitAt(i));
    return *this;
}

ValuePrinter& ValuePrinter::writeDouble(double value)
{
    NumberText text = MathUtils::convertDoubleToString(value, DoubleToStringMode::Shortest, 15);
    return writeBytes(text.data(), int32_t(text.length()));
}

ValuePrinter& ValuePrinter::writeAtom(Atom atom)
{
    if (atom == 0)
        return *this;
    if (isNullAtom(atom))
        return writeCString("null");
    switch (atomTag(atom)) {
    case AtomTag::kString:
        return writeChar('"').writeString(atomPointer<String>(atom)).writeChar('"');
    case AtomTag::kSpecial:
        return writeCString("undefined");
    case AtomTag::kBoolean:
        return writeCString(atom > 7 ? "true" : "false");
    case AtomTag::kInteger:
        return writeInt(integerAtomValue(atom));
    case AtomTag::kDouble:
        return writeDouble(boxedDoubleValue(atom));
    case AtomTag::kObject:
        atomPointer<OxmObject>(atom)->debugFormat(*this);
        return *this;
    default:
        return writeCString("[namespace]");
    }
}

void formatErrorTemplate(ValuePrinter& printer, const char* text, const String* a1, const String* a2, const String* a3)
{
    // The copies must live until the template is expanded, since the arguments are passed as
    // pointers into them.
    StringUtf8Copy c1(const_cast<String*>(a1)), c2(const_cast<String*>(a2)), c3(const_cast<String*>(a3));
    std::string out;
    formatErrorTemplate(out, text, { c1.data(), size_t(c1.length()) }, { c2.data(), size_t(c2.length()) },
                        { c3.data(), size_t(c3.length()) });
    printer.writeBytes(out.data(), int32_t(out.size()));
}

// The stream is set in the body because the base class is constructed before m_buffer exists.
StringBuffer::StringBuffer(OxmCore* core) : m_buffer(core->gc()), m_core(core) { setStream(&m_buffer); }

String* StringBuffer::toString() { return m_core->strings().newStringUTF8(m_buffer.data(), m_buffer.length()); }

} // namespace qorex
