// Telemetry's AMF3 values back to script values.

#include "player/vm/telemetry/ScriptAmf3.h"

#include "player/vm/telemetry/QuietScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Dictionary.h"
#include "services/telemetry/amf3/Amf3Kinds.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "scriptblocks/player/ids/XMLDocumentIds.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/date/Date.h"
#include "vm/builtins/dictionary/DictionaryClass.h"
#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

using namespace qorex;
using namespace services::telemetry;
namespace classes = scriptblocks::player::classes;

namespace {

// The bytes are tried as UTF-8 first, and when that gives no string the same bytes are read as
// Latin-1. A lone byte 0xE9, for example, is not valid UTF-8 but is é in Latin-1, so the text
// still becomes a string instead of a null pointer that the callers would go on to use with
// toAtom().
String* internedText(OxmCore* core, std::string_view text)
{
    String* s = core->strings().internStringUTF8(text.data(), int32_t(text.size()));
    return s ? s : core->strings().internStringLatin1(text.data(), int32_t(text.size()));
}

// A new instance of 'cls' with one argument; null when construction throws.
Atom constructWith(OxmCore* core, ClassClosure* cls, Atom argument)
{
    // Null is set beforehand, so it is what remains if the constructor throws inside quietly() and
    // the assignment is never reached.
    Atom made = kNullObjectAtom;
    quietly(core, [&] {
        // Slot 0 carries the class itself as receiver and is not counted, so construct() is told 1
        // although the array holds two atoms.
        Atom argv[2] = {cls->atom(), argument};
        made = cls->construct(1, argv);
    });
    return made;
}

// Walks an Amf3Value recursively: value() answers simple kinds directly and looks complex ones up
// in the table, and object() sends the new ones to the method for their kind. Those methods enter
// their result in the table themselves. The converter keeps no state of its own beyond pointers
// taken from the table, so several converters can share one table and then agree on object
// identity.
class FromValue {
public:
    explicit FromValue(FromAmfTable& table) : m_table(table), m_top(table.toplevel()), m_core(m_top->core()) { }

    Atom value(const Amf3Value& value);

private:
    Atom object(const Amf3Value& value);
    Atom date(double time);
    Atom array(Amf3Array* array);
    Atom plainObject(Amf3Object* object);
    Atom byteArray(Amf3ByteArray* bytes);
    Atom vector(const Amf3Value& value);
    Atom dictionary(Amf3Dictionary* dictionary);
    // A setter or a sealed target may throw here. Wrapping the single assignment means that one
    // refused property is lost while the caller's loop goes on with the next.
    void setNamed(OxmObject* target, std::string_view name, Atom value)
    {
        quietly(m_core, [&] { target->setAtomProperty(internedText(m_core, name)->toAtom(), value); });
    }
    // Records the result and hands it back, so that a case can enter and return in one expression.
    // A null from a failed construction is recorded too, and later references to the same source
    // then give null without running the constructor again.
    Atom enter(const Amf3Counted* object, Atom made)
    {
        m_table.enter(object, made);
        return made;
    }

    FromAmfTable& m_table;
    PlayerToplevel* m_top;
    OxmCore* m_core;
};

Atom FromValue::value(const Amf3Value& value)
{
    // Nested values recurse through this method, so the check on entry covers each level of depth.
    m_core->stackOverflowCheck();
    switch (value.kind()) {
    case amf3::kUndefined:
        return kUndefinedAtom;
    case amf3::kFalse:
        return kFalseAtom;
    case amf3::kTrue:
        return kTrueAtom;
    case amf3::kInteger:
        return m_core->intToAtom(value.asInt());
    case amf3::kDouble:
        return m_core->doubleToAtom(value.asDouble());
    case amf3::kString:
        return internedText(m_core, value.asString())->toAtom();
    default:
        break;
    }
    // What is neither a simple kind handled above nor a complex one, such as null, becomes script
    // null.
    if (!value.isComplex())
        return kNullObjectAtom;
    // Undefined serves as the "not yet converted" answer. That is unambiguous because the methods
    // below enter objects or null, never undefined. Finding the earlier result keeps shared
    // references shared and ends cycles: an array that holds itself gets its own script array back
    // here.
    Atom earlier = m_table.find(value.asCounted());
    return earlier != kUndefinedAtom ? earlier : object(value);
}

Atom FromValue::object(const Amf3Value& value)
{
    Amf3Counted* made = value.asCounted();
    switch (value.kind()) {
    case amf3::kXmlDocument:
        // XML text and dates contain no values that could lead back to them, so entering them
        // after construction is soon enough.
        return enter(made, constructWith(m_core, m_top->playerClass(classes::XMLDocument::id), internedText(m_core, value.asXml()->text())->toAtom()));
    case amf3::kXml:
        return enter(made, constructWith(m_core, m_top->getBuiltinClass(BuiltinClassId::XML), internedText(m_core, value.asXml()->text())->toAtom()));
    case amf3::kDate:
        return enter(made, date(value.asDate()->milliseconds()));
    case amf3::kArray:
        return array(value.asArray());
    case amf3::kObject:
        return plainObject(value.asObject());
    case amf3::kByteArray:
        return byteArray(value.asByteArray());
    case amf3::kDictionary:
        return dictionary(value.asDictionary());
    // The remaining complex kinds are taken to be vectors, so a new kind needs its own case above
    // or it will be read as an object vector.
    default:
        return vector(value);
    }
}

Atom FromValue::date(double time)
{
    // The time is clipped before it is boxed, and goes to the Date constructor as its one numeric
    // argument.
    return constructWith(m_core, m_top->getBuiltinClass(BuiltinClassId::Date), m_core->doubleToAtom(Date::timeClip(time)));
}

// Filling stops at a dense element that cannot be read, and the
// associative pairs are then left out.
Atom FromValue::array(Amf3Array* array)
{
    const uint32_t dense = array->denseCount();
    ArrayObject* made = newAmf3Array(m_top, dense);
    // Entered while still empty, because an element may refer back to this array. It also protects
    // the read position, which lives in the source: a nested reference is answered from the table
    // and does not start a second read of the same source.
    enter(array, made->atom());
    // Reading moves a position inside the source array, so it is rewound before the loop and again
    // on both ways out, leaving the source ready to be read from the start.
    array->rewindDense();
    for (uint32_t i = 0; i < dense; ++i) {
        Amf3Value element;
        if (!array->readDense(element)) {
            array->rewindDense();
            return made->atom();
        }
        made->setUintProperty(i, value(element));
    }
    array->rewindDense();
    while (const std::string* key = array->nextKey()) {
        // The key is copied because the pointer comes from the array, which is read again, and
        // possibly converts nested values, before the name is used.
        const std::string name = *key;
        Amf3Value element;
        array->readAssociativeValue(element);
        setNamed(made, name, value(element));
    }
    return made->atom();
}

Atom FromValue::plainObject(Amf3Object* source)
{
    const Amf3Traits* traits = source->traits();
    ClassClosure* cls = nullptr;
    // An unregistered alias makes the lookup throw, which leaves cls null, and the object is then
    // built as a plain Object with its members still filled in.
    if (!traits->className().empty())
        quietly(m_core, [&] { cls = m_top->getClassByAlias(internedText(m_core, traits->className())); });
    if (!cls)
        cls = m_top->getBuiltinClass(BuiltinClassId::Object);
    Atom made = kNullObjectAtom;
    quietly(m_core, [&] {
        // No arguments are passed: the count is 0 and the array holds just the receiver.
        Atom argv[1] = {cls->atom()};
        made = cls->construct(0, argv);
    });
    // Entered before the members are converted, since a member may refer to this object. If
    // construction failed, null is entered and the members are skipped below.
    enter(source, made);
    // Sealed and dynamic values are read through Amf3AnonymousObject. For another kind of source
    // the freshly constructed instance is returned as it is.
    auto* anonymous = dynamic_cast<Amf3AnonymousObject*>(source);
    if (!isObjectAtom(made) || !anonymous)
        return made;
    OxmObject* target = atomPointer<OxmObject>(made);
    for (uint32_t i = 0; i < traits->memberCount(); ++i) {
        // The value is converted outside quietly(), so just the assignment is guarded. A setter
        // that throws costs its own member and the loop continues.
        Atom member = value(anonymous->sealedValue(i));
        const std::string& memberName = *traits->memberName(i);
        quietly(m_core, [&] {
            String* name = internedText(m_core, memberName);
            // Sealed members are set through their public binding, unlike the dynamic ones, which
            // go through setNamed() as ordinary properties.
            setPropertyByBinding(target, Multiname(m_core->namespaces().getPublicNamespace(kMaxApiVersion), name), member);
        });
    }
    if (traits->isDynamic())
        for (uint32_t i = 0; i < anonymous->dynamicCount(); ++i)
            setNamed(target, anonymous->dynamicName(i), value(anonymous->dynamicValue(i)));
    return made;
}

Atom FromValue::byteArray(Amf3ByteArray* source)
{
    ByteArrayObject* bytes = ByteArrayObject::create(m_top->getBuiltinClass(BuiltinClassId::ByteArray));
    enter(source, bytes->atom());
    ByteArrayBuffer& buffer = bytes->array()->buffer();
    // The length is set before getWritableData() is asked for, so the destination has room for the
    // whole copy. An empty source skips the copy and leaves a ByteArray of length 0.
    buffer.setLength(source->size());
    if (source->size())
        std::copy(source->data(), source->data() + source->size(), buffer.getWritableData());
    return bytes->atom();
}

Atom FromValue::vector(const Amf3Value& value)
{
    switch (value.kind()) {
    case amf3::kIntVector: {
        Amf3IntVector* source = value.asIntVector();
        // The vector is created at its full length, so each index in the loop already exists.
        // Numbers cannot refer back to the vector, and the fixed flag is carried over once the
        // elements are in.
        auto* v = newIntVector(m_top, source->count());
        enter(source, v->atom());
        for (uint32_t i = 0; i < source->count(); ++i)
            v->setAt(i, source->at(i));
        v->setFixed(source->isFixed());
        return v->atom();
    }
    case amf3::kUintVector: {
        Amf3UintVector* source = value.asUintVector();
        auto* v = newUIntVector(m_top, source->count());
        enter(source, v->atom());
        for (uint32_t i = 0; i < source->count(); ++i)
            v->setAt(i, source->at(i));
        v->setFixed(source->isFixed());
        return v->atom();
    }
    case amf3::kDoubleVector: {
        Amf3DoubleVector* source = value.asDoubleVector();
        auto* v = newDoubleVector(m_top, source->count());
        enter(source, v->atom());
        for (uint32_t i = 0; i < source->count(); ++i)
            v->setAt(i, source->at(i));
        v->setFixed(source->isFixed());
        return v->atom();
    }
    default: {
        Amf3ObjectVector* source = value.asObjectVector();
        // A null element class stands for an untyped vector. It is used when the type name is
        // empty or "*", and no alias lookup is made then.
        ClassClosure* element = nullptr;
        if (!source->typeName().empty() && source->typeName() != "*")
            element = m_top->classForAlias(internedText(m_core, source->typeName()));
        auto* vectors = static_cast<VectorClass*>(m_top->getBuiltinClass(BuiltinClassId::Vector));
        OxmObject* v = nullptr;
        // Creation may throw or give nothing. Null is then entered for the source, so other
        // references to it agree with this one.
        if (!quietly(m_core, [&] { v = vectors->newVector(element, source->count()); }) || !v)
            return enter(source, kNullObjectAtom);
        enter(source, v->atom());
        for (uint32_t i = 0; i < source->count(); ++i) {
            // The parameter named value hides the method, hence this->. The element is converted
            // first and stored under quietly(), so one that the element type refuses leaves its
            // slot as newVector() made it.
            Atom made = this->value((*source)[i]);
            quietly(m_core, [&] { v->setUintProperty(i, made); });
        }
        // The fixed flag can be set just when the vector created really is an ObjectVectorObject,
        // so the cast is checked.
        if (auto* typed = dynamic_cast<ObjectVectorObject*>(v))
            typed->setFixed(source->isFixed());
        return v->atom();
    }
    }
}

// Weak keys off; String keys are interned, object keys kept, others dropped.
Atom FromValue::dictionary(Amf3Dictionary* source)
{
    ClassClosure* cls = m_top->getBuiltinClass(BuiltinClassId::Dictionary);
    auto* made = static_cast<DictionaryObject*>(DictionaryClass::createInstance(cls));
    made->init(false);
    enter(source, made->atom());
    // The pairs are copied out first, so forEach() has finished before value() runs constructors
    // and setters that belong to script.
    std::vector<std::pair<Amf3Value, Amf3Value>> entries;
    source->forEach([&](const Amf3Value& key, const Amf3Value& entry) { entries.emplace_back(key, entry); });
    for (const auto& [keyValue, entryValue] : entries) {
        Atom key = value(keyValue);
        Atom entry = value(entryValue);
        // A string key "5" is interned and kept, whereas an integer key 5 is neither string nor
        // object and its pair is skipped. The entry has been converted by then, so objects inside
        // it are in the table even when the pair is dropped.
        if (isStringAtom(key))
            key = m_core->strings().internString(atomPointer<String>(key))->toAtom();
        else if (!isObjectAtom(key))
            continue;
        quietly(m_core, [&] { made->setAtomProperty(key, entry); });
    }
    return made->atom();
}

} // namespace

// The results are kept in a script array, and m_root is given the address of the m_values pointer
// so that the collector can reach them while conversion runs script. The table therefore has to
// stay at one address during its life.
FromAmfTable::FromAmfTable(PlayerToplevel* toplevel)
    : m_toplevel(toplevel),
      m_values(newAmf3Array(toplevel, 0)),
      m_root(toplevel->gc(), &m_values, sizeof(m_values))
{
}

// The map goes from source address to a position in m_values. Since addresses are the keys, the
// source values must stay alive as long as the table is in use.
Atom FromAmfTable::find(const Amf3Counted* object) const
{
    auto found = m_index.find(object);
    return found == m_index.end() ? kUndefinedAtom : m_values->getUintProperty(found->second);
}

void FromAmfTable::enter(const Amf3Counted* object, Atom value)
{
    // The length before the write is the new position: the first object gets 0, the second 1.
    // Entering a source twice leaves the map at its first position, because emplace() does not
    // replace an existing key.
    const uint32_t index = m_values->getLength();
    m_values->setUintProperty(index, value);
    m_index.emplace(object, index);
}

Atom fromAmf(const Amf3Value& value, PlayerToplevel* toplevel, FromAmfTable* table)
{
    // With a caller's table, objects met in earlier calls give the same script objects again.
    // Without one, identity holds within this single call.
    if (table)
        return FromValue(*table).value(value);
    FromAmfTable own(toplevel);
    return FromValue(own).value(value);
}

} // namespace coreplayer
