/*
 * Decodes AMF0 bytes into VM values by recursive descent. readAtom takes a marker and hands it to
 * readValue, whose container readers call readAtom again for their contents. All of them share one
 * list of decoded objects, and a reference is an index into it, so objects must be recorded in the
 * order in which their markers arrive. The list belongs to one message: resetReferences must run
 * before the next one, or its indices would point at old objects.
 */
#include "net/amfvalues/Amf0AtomReader.h"

#include "legacy/formats/Amf0Markers.h"
#include "net/amfvalues/AmfValueClasses.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace qorex {

using namespace legacy;

namespace {

constexpr double kMaxTime = 8.64e15;

// The slot is covered by m_root, so the list, and through it each decoded object, stays reachable
// for the collector while reading goes on.
ArrayObject*& decodedOf(void** rooted) { return reinterpret_cast<ArrayObject*&>(rooted[0]); }

// One level of nesting for as long as it lives.
class NestingLevel {
public:
    NestingLevel(int32_t& depth, const DataInput& input) : m_depth(depth)
    {
        if (++m_depth > Amf0AtomReader::kMaxNesting) {
            // A constructor that throws gets no destructor call, so the count is taken back by
            // hand. Level 512 still passes and level 513 raises the error.
            --m_depth;
            input.throwEOFError();
        }
    }
    ~NestingLevel() { --m_depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    int32_t& m_depth;
};

} // namespace

Amf0AtomReader::Amf0AtomReader(Toplevel* toplevel, Amf0Stream& stream, const AmfValueClasses* classes)
    : m_toplevel(toplevel), m_input(toplevel->core(), stream), m_classes(classes), m_root(toplevel->gc(), m_rooted, sizeof(m_rooted))
{
    resetReferences();
}

void Amf0AtomReader::resetReferences() { decodedOf(m_rooted) = newAmf3Array(m_toplevel, 0); }

uint32_t Amf0AtomReader::decodedCount() const { return decodedOf(const_cast<void**>(m_rooted))->getLength(); }

void Amf0AtomReader::record(Atom object) { decodedOf(m_rooted)->push(&object, 1); }

String* Amf0AtomReader::readText(uint32_t length)
{
    // Checked before allocating, so a length larger than the remaining input raises the EOF error
    // instead of reserving that much memory.
    m_input.checkEOF(length);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(length) + 1]);
    if (!buffer)
        m_input.throwMemoryError();
    m_input.read(buffer.get(), length);
    buffer[length] = 0;
    String* text = m_toplevel->core()->strings().newStringUTF8(buffer.get(), int32_t(length));
    return text ? text : m_toplevel->core()->strings().internConstantString("");
}

String* Amf0AtomReader::readUtf() { return readText(m_input.readUnsignedShort()); }

Atom Amf0AtomReader::readAtom(uint8_t* markerOut)
{
    NestingLevel level(m_depth, m_input);
    m_toplevel->core()->stackOverflowCheck();
    const uint8_t marker = uint8_t(m_input.readUnsignedByte());
    // Handed out before the value is read. readObject needs it to tell the object end from a real
    // undefined, since both come back as kUndefinedAtom.
    if (markerOut)
        *markerOut = marker;
    return readValue(marker);
}

Atom Amf0AtomReader::readValue(uint8_t marker)
{
    OxmCore* core = m_toplevel->core();
    switch (marker) {
    case kAmf0Number:
        return core->doubleToAtom(m_input.readDouble());
    case kAmf0Boolean:
        return m_input.readUnsignedByte() ? kTrueAtom : kFalseAtom;
    case kAmf0String:
        return readUtf()->toAtom();
    case kAmf0LongString:
        return readText(m_input.readUnsignedInt())->toAtom();
    case kAmf0Null:
        return kNullObjectAtom;
    case kAmf0Reference: {
        const uint32_t index = m_input.readUnsignedShort();
        ArrayObject* decoded = decodedOf(m_rooted);
        return index < decoded->getLength() ? decoded->getUintProperty(index) : kUndefinedAtom;
    }
    case kAmf0Object:
    case kAmf0EcmaArray:
    case kAmf0TypedObject:
        return readObject(marker);
    case kAmf0StrictArray:
        return readStrictArray();
    case kAmf0Date:
        return readDate();
    case kAmf0XmlDocument:
        return readXmlDocument();
    // No payload is consumed here; reading resumes at the byte right after the marker.
    default:
        return kUndefinedAtom;
    }
}

Atom Amf0AtomReader::readStrictArray()
{
    const uint32_t count = m_input.readUnsignedInt();
    // Every element takes one byte at least.
    ArrayObject* array = newAmf3Array(m_toplevel, std::min(count, m_input.available()));
    // Recorded before the elements, so that an element can refer to the array itself and nested
    // objects get later indices. In a new message an outermost array is 0 and the first object
    // inside it is 1.
    record(array->atom());
    // Runs to the announced count, not the reserved one. With a count of 1000000 and 10 bytes
    // left, 10 elements are reserved and the loop ends in the EOF error when the bytes run out.
    for (uint32_t i = 0; i < count; ++i)
        array->setUintProperty(i, readAtom());
    return array->atom();
}

Atom Amf0AtomReader::readDate()
{
    double time = m_input.readDouble();
    // The zone is read only to move past its two bytes; the next value starts after them.
    m_input.readUnsignedShort();
    // Adding 0.0 turns a negative zero into a positive one: -0.5 truncates to -0.0 and ends as
    // 0.0. 1234.9 becomes 1234.
    time = std::isfinite(time) && std::fabs(time) <= kMaxTime ? std::trunc(time) + 0.0 : NAN;
    ClassClosure* date = m_toplevel->getBuiltinClass(BuiltinClassId::Date);
    // Slot 0 holds the class itself and is not counted, hence an argument count of 1 for two
    // atoms.
    Atom argv[2] = { date->atom(), m_toplevel->core()->doubleToAtom(time) };
    Atom made = date->construct(1, argv);
    record(made);
    return made;
}

Atom Amf0AtomReader::readXmlDocument()
{
    String* text = readText(m_input.readUnsignedInt());
    Atom made = kUndefinedAtom;
    if (m_classes)
        made = m_classes->newXmlDocument(text);
    // Recorded even when it is undefined for want of m_classes; otherwise the references that
    // follow would be off by one.
    record(made);
    return made;
}

Atom Amf0AtomReader::readObject(uint8_t marker)
{
    OxmCore* core = m_toplevel->core();
    Atom made;
    if (marker == kAmf0TypedObject) {
        String* alias = core->strings().internString(readUtf());
        ClassClosure* cls = m_toplevel->classForAlias(alias);
        Atom argv[1] = { cls->atom() };
        made = cls->construct(0, argv);
    } else if (marker == kAmf0EcmaArray) {
        const uint32_t count = m_input.readUnsignedInt();
        // The length is the announced one; storage only for what can follow.
        ArrayObject* array = newAmf3Array(m_toplevel, std::min(count, m_input.available()));
        array->setLength(count);
        made = array->atom();
    } else {
        made = ClassClosure::newInstanceObject(m_toplevel->getBuiltinClass(BuiltinClassId::Object))->atom();
    }
    // Must come before the member loop: a member may refer back to this object, and objects among
    // the members take the indices after it.
    record(made);
    // If construction gives something other than an object, the members are still read, to keep
    // the position in the stream, and then dropped.
    OxmObject* object = isObjectAtom(made) ? atomPointer<OxmObject>(made) : nullptr;
    for (;;) {
        String* name = readUtf();
        uint8_t valueMarker = 0;
        Atom value = readAtom(&valueMarker);
        // The marker alone ends the object. The name read before it is discarded whatever its
        // text, and an empty name with another marker is an ordinary member.
        if (valueMarker == kAmf0ObjectEnd)
            break;
        if (object)
            setMember(object, core->strings().internString(name), value);
    }
    return made;
}

// A member that cannot be set (a constant, a sealed class without it) is
// left out; the rest of the object is still read.
void Amf0AtomReader::setMember(OxmObject* object, String* name, Atom value)
{
    OxmCore* core = m_toplevel->core();
    ExceptionFrame frame(core);
    try {
        Multiname member(core->namespaces().getPublicNamespace(kMaxApiVersion), name);
        // Declared members are set through their binding; names without one become dynamic
        // properties. The value was read before this call, so errors from reading the stream are
        // not swallowed by the catch below.
        if (bindingKind(findObjectBinding(object, member)) != BindingKind::None)
            setPropertyByBinding(object, member, value);
        else
            object->setAtomProperty(name->toAtom(), value);
    } catch (const ScriptException&) {
        frame.beginCatch();
        core->errors().clearPendingException();
    }
}

} // namespace qorex
