#include "player/vm/debugger/ValueRecords.h"

#include "player/vm/debugger/ExportedObjects.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/StringUtf8Text.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/helpers/ExecHelpers.h"

#include <cstdio>

namespace coreplayer {

using namespace qorex;

namespace {

constexpr size_t kMaxObjectIdLength = 32;

std::string hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

ValueType typeCodeOf(Atom value)
{
    if (isNullAtom(value))
        return ValueType::Null;
    switch (atomTag(value)) {
    case AtomTag::kInteger:
    case AtomTag::kDouble:
        return ValueType::Number;
    case AtomTag::kBoolean:
        return ValueType::Boolean;
    case AtomTag::kString:
        return ValueType::String;
    case AtomTag::kObject:
        return ValueType::Object;
    case AtomTag::kNamespace:
        return ValueType::Namespace;
    default:
        return ValueType::Undefined;
    }
}

uint32_t RecordWriter::idOf(Atom value) { return m_ids.exportValue(m_owner, value); }

void RecordWriter::header(uint32_t parent, std::string_view name, ValueType type, uint32_t flags)
{
    m_out.writeU32LE(parent);
    m_out.writeCString(name);
    m_out.writeU16LE(uint16_t(type));
    m_out.writeU32LE(flags);
}

void RecordWriter::value(uint32_t parent, std::string_view name, uint32_t flags, Atom value)
{
    ValueType type = typeCodeOf(value);
    header(parent, name, type, flags);
    switch (type) {
    case ValueType::Number:
    case ValueType::String:
        m_out.writeCString(utf8Text(m_core->atomToString(value)));
        break;
    case ValueType::Boolean:
        m_out.writeU8(value == kTrueAtom ? 1 : 0);
        break;
    case ValueType::Object:
        objectValue(value);
        break;
    case ValueType::Namespace: {
        uint32_t id = idOf(value);
        m_out.writeU32LE(id);
        m_out.writeU32LE(0);
        m_out.writeU16LE(0);
        m_out.writeU16LE(0);
        m_out.writeCString("Namespace@" + std::to_string(id));
        break;
    }
    default:
        break;
    }
}

void RecordWriter::objectValue(Atom value)
{
    OxmObject* object = atomPointer<OxmObject>(value);
    bool function = ExecHelpers::isBuiltin112Instance(object);
    m_out.writeU32LE(idOf(value));
    m_out.writeU32LE(0);
    m_out.writeU16LE(function ? 1 : 0);
    m_out.writeU16LE(0);
    if (function)
        m_out.writeCString(object->traits() ? utf8Text(object->traits()->printedName()) : std::string());
    else
        m_out.writeCString(objectDebugText(m_core, m_ids, m_owner, value));
}

std::string objectDebugText(PlayerOxmCore* core, ExportedObjects& ids, const void* owner, Atom value)
{
    if (XMLObject::fromAtom(value))
        return utf8Text(core->atomToString(value));
    OxmObject* object = atomPointer<OxmObject>(value);
    StringBuffer printer(core);
    object->debugFormat(printer);
    std::string text(printer.c_str(), size_t(printer.length()));
    std::string address = "@" + hex(reinterpret_cast<uintptr_t>(object));
    if (text.size() >= address.size() && text.compare(text.size() - address.size(), address.size(), address) == 0)
        text.replace(text.size() - address.size(), address.size(), "@" + hex(ids.exportValue(owner, value)));
    return text;
}

void RecordWriter::method(uint32_t parent, std::string_view name, uint32_t flags, MethodInfo* method)
{
    header(parent, name, ValueType::Object, flags);
    m_out.writeU32LE(uint32_t(method->methodId()));
    m_out.writeU32LE(0);
    m_out.writeU16LE(1);
    m_out.writeU16LE(0);
    m_out.writeCString(utf8Text(method->getMethodName()));
}

void RecordWriter::accessor(uint32_t parent, std::string_view name, uint32_t flags, Binding binding)
{
    header(parent, name, ValueType::Object, flags);
    m_out.writeU32LE(uint32_t(binding));
    m_out.writeU32LE(0);
    m_out.writeU16LE(1);
    m_out.writeU16LE(0);
    m_out.writeCString(name);
}

void RecordWriter::classMarker(uint32_t parent, std::string_view name)
{
    header(parent, name, ValueType::ClassMarker, 0);
}

std::optional<uint64_t> parseObjectId(std::string_view text, int radix)
{
    if (text.size() > kMaxObjectIdLength)
        return std::nullopt;
    size_t start = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        start = 2;
    }
    uint64_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * uint64_t(radix) + uint64_t(digit);
    }
    if ((value & AtomTag::kMask) == 0)
        return std::nullopt;
    return value;
}

} // namespace coreplayer
