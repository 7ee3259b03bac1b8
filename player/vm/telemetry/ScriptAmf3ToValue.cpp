// Script values towards telemetry's AMF3 values.

#include "player/vm/telemetry/ScriptAmf3.h"

#include "player/vm/telemetry/QuietScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3BytesWriter.h"
#include "services/telemetry/amf3/Amf3Dictionary.h"
#include "services/telemetry/amf3/Amf3Kinds.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "scriptblocks/player/ids/DisplayObjectIds.h"
#include "scriptblocks/player/ids/XMLDocumentIds.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/builtins/amf3/ObjectEncodingClass.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/date/DateObject.h"
#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/builtins/typedesc/SealedMembers.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/heaptable/HeapHashtable.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"

namespace coreplayer {

using namespace qorex;
using namespace services::telemetry;
namespace classes = scriptblocks::player::classes;

namespace {

// The hash table's first size: room for 127 objects before it grows.
constexpr uint32_t kObjectTableWords = 256;

// Copies the converted text out of the temporary StringUtf8Copy, which ends with this function.
// The explicit length keeps zero characters inside the string.
std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

bool isInstanceOf(PlayerToplevel* top, OxmObject* object, uint32_t playerClassId)
{
    // Subclasses count as well. When the player class has no traits the answer is false and the
    // object is tested for the next kind.
    Traits* type = top->playerClassTraits(playerClassId);
    return type && object->traits()->isSubtypeOf(type);
}

// A class's sealed members as the AMF3 serialiser describes them.
class AmfTraits {
public:
    // The class registered under 'alias' (Object when the lookup throws).
    AmfTraits(PlayerToplevel* top, String* alias) : m_top(top), m_alias(utf8(alias))
    {
        // Stays null for an empty alias or a failed lookup, and both then fall back to Object.
        ClassClosure* cls = nullptr;
        if (!alias->isEmpty())
            quietly(top->core(), [&] { cls = top->getClassByAlias(alias); });
        if (!cls)
            cls = top->getBuiltinClass(BuiltinClassId::Object);
        // Members are listed from the class closure, while the dynamic flag is read from the
        // instance traits behind ivtable().
        fillMembers(cls->atom(), cls->ivtable()->traits(), true);
    }
    // Anonymous traits of the object's own class.
    AmfTraits(PlayerToplevel* top, OxmObject* object) : m_top(top) { fillMembers(object->atom(), object->traits(), false); }

    // Builds the telemetry form of the description. Names are added in the order of m_members, and
    // that order fixes the index under which each sealed value is later set. For traits made from
    // an object m_alias is empty.
    std::unique_ptr<Amf3Traits> make() const
    {
        auto traits = std::make_unique<Amf3AnonymousTraits>(m_alias, uint32_t(m_members.size()), m_dynamic);
        for (const std::string& member : m_members)
            traits->addMemberName(member);
        return traits;
    }

private:
    void fillMembers(Atom described, Traits* instanceType, bool isClass)
    {
        ArrayObject* names = newAmf3Array(m_top, 0);
        const uint32_t count = isClass ? appendSealedMembersOfClass(m_top, described, MemberAccess::ReadWrite, names)
                                       : appendSealedMembers(m_top, described, MemberAccess::ReadWrite, names);
        // Taken from the instance traits, this later decides whether dynamic members are looked
        // for at all.
        m_dynamic = instanceType->isDynamic();
        m_members.reserve(count);
        // The names array was new and empty, so the first count positions are exactly the names
        // just appended.
        for (uint32_t i = 0; i < count; ++i)
            m_members.push_back(utf8(atomPointer<String>(names->getUintProperty(i))));
    }

    PlayerToplevel* m_top;
    std::string m_alias;
    std::vector<std::string> m_members;
    bool m_dynamic = false;
};

// What ObjectEncoding's dynamicPropertyWriter writes, collected into an object.
class DiscardingOutput final : public DataOutput {
public:
    // Satisfies the serialiser's need for an output. The properties are caught one level higher,
    // in writeDynamicProperty(), so the bytes themselves are of no use.
    explicit DiscardingOutput(OxmCore* core) : m_core(core) { }
    OxmCore* core() const override { return m_core; }
    void write(const void*, uint32_t) override { }

private:
    OxmCore* m_core;
};

// Passed to the script's dynamicPropertyWriter as its output. Each named property it writes is
// converted through the shared table and added to the object under construction, so references to
// objects converted earlier still resolve to the same values.
class DynamicMemberCollector final : public ObjectSerializer {
public:
    DynamicMemberCollector(ToAmfTable& table, Amf3AnonymousObject* object, DataOutput& discard)
        : ObjectSerializer(table.toplevel(), discard), m_table(table), m_object(object) { }

    void writeDynamicProperty(String* name, Atom value) override
    {
        // The base class raises the error for a null name, and quietly() around the writer call
        // ends it there. Properties added before that point remain on the object.
        if (!name) {
            ObjectSerializer::writeDynamicProperty(name, value);   // TypeError 2007
            return;
        }
        if (!name->isEmpty())
            m_object->addDynamic(utf8(name), toAmf(value, m_table));
    }

private:
    ToAmfTable& m_table;
    Amf3AnonymousObject* m_object;
};

// One object as an AMF3 object: its traits (one per class in a
// conversion), sealed members and dynamic members.
class AmfObject {
public:
    AmfObject(ToAmfTable& table, OxmObject* source) : m_table(table), m_source(source) { }

    // The object, entered in the table before its members, which may lead back to it.
    void make()
    {
        // The order matters: traits first, because the object is built on them; then the table
        // entry; then sealed members; and dynamic members last, if the traits allow them.
        PlayerToplevel* top = m_table.toplevel();
        String* alias = top->getAliasFromTraits(m_source->traits());
        // Traits are looked up by a text key, and the lambda builds them when needed. The first
        // character keeps the two key spaces apart: a class without an alias whose traits lie at
        // address 123 gives "#123", while an alias "123" gives "=123". Objects of one class can
        // thus share one description.
        const Amf3Traits* traits = alias->isEmpty()
            ? m_table.traits("#" + std::to_string(reinterpret_cast<uintptr_t>(m_source->traits())), [&] { return AmfTraits(top, m_source).make(); })
            : m_table.traits("=" + utf8(alias), [&] { return AmfTraits(top, alias).make(); });
        auto* object = new Amf3AnonymousObject(traits);
        // The new object goes straight into an Amf3Value held by the table. The local pointer is
        // used to fill it in, and objectToAmf() later fetches the value from the table.
        m_table.enter(m_source->atom(), Amf3Value::object(object));
        writeSealedMembers(object);
        if (traits->isDynamic())
            writeDynamicMembers(object);
    }

private:
    void writeSealedMembers(Amf3AnonymousObject* object)
    {
        PlayerToplevel* top = m_table.toplevel();
        OxmCore* core = top->core();
        const Amf3Traits* traits = object->traits();
        for (uint32_t i = 0; i < traits->memberCount(); ++i) {
            const std::string& member = *traits->memberName(i);
            // A getter that throws, or a member the object lacks although its alias class lists
            // it, leaves this null. Slot i is then null and the following members keep their
            // places.
            Atom value = kNullObjectAtom;
            quietly(core, [&] {
                String* name = core->strings().internStringUTF8(member.data(), int32_t(member.size()));
                value = getPropertyByBinding(m_source, Multiname(core->namespaces().getPublicNamespace(kMaxApiVersion), name));
            });
            // Slot i belongs to memberName(i), so the values must be set with the index used to
            // read the name.
            object->setSealedValue(i, toAmf(value, m_table));
        }
    }

    void writeDynamicMembers(Amf3AnonymousObject* object)
    {
        PlayerToplevel* top = m_table.toplevel();
        OxmCore* core = top->core();
        // When script has installed a writer, it alone decides which dynamic members are sent, and
        // the enumeration below is not reached.
        if (OxmObject* writer = ObjectEncodingClass::dynamicPropertyWriterOf(top)) {
            DiscardingOutput discard(core);
            DynamicMemberCollector collector(m_table, object, discard);
            quietly(core, [&] { callDynamicPropertyWriter(&collector, writer, m_source); });
            return;
        }
        // Functions and empty names are passed over. A name reaches addDynamic() as UTF-8 text,
        // even if the enumeration gave it in another form such as a number.
        for (int32_t index = m_source->nextNameIndex(0); index > 0; index = m_source->nextNameIndex(index)) {
            Atom value = m_source->nextValue(index);
            if (isFunctionValue(value))
                continue;
            String* name = enumeratedNameString(core, m_source->nextName(index));
            if (!name->isEmpty())
                object->addDynamic(utf8(name), toAmf(value, m_table));
        }
    }

    ToAmfTable& m_table;
    OxmObject* m_source;
};

void fillArray(ArrayObject* array, Amf3Array* node, ToAmfTable& table)
{
    OxmCore* core = table.toplevel()->core();
    // Finds how many elements stand before the first hole. With [a, hole, c] the length is 3 and
    // present is 1: a is appended as dense, and c is stored under the associative key "2".
    const uint32_t length = array->getLength();
    uint32_t present = 0;
    while (present < length && array->hasUintProperty(present))
        ++present;
    // Steps the enumeration over the leading elements, counting them in dense, which cannot exceed
    // present. The last loop resumes from the same index, so an element goes either to the dense
    // or to the associative part.
    int32_t index = array->nextNameIndex(0);
    uint32_t dense = 0;
    for (; index > 0 && dense < present; index = array->nextNameIndex(index))
        ++dense;
    // Dense elements are appended without gaps. A function here turns into null instead of being
    // skipped, since leaving it out would shift the elements after it.
    for (uint32_t i = 0; i < dense; ++i)
        node->appendDense(toAmf(array->getUintProperty(i), table));
    for (; index > 0; index = array->nextNameIndex(index)) {
        Atom value = array->nextValue(index);
        if (isFunctionValue(value))
            continue;
        String* name = enumeratedNameString(core, array->nextName(index));
        if (!name->isEmpty())
            node->putAssociative(utf8(name), toAmf(value, table));
    }
}

// The live entries are taken first into a collected array that holds the
// keys strongly while the values are converted.
void fillDictionary(DictionaryObject* dictionary, Amf3Dictionary* node, ToAmfTable& table)
{
    PlayerToplevel* top = table.toplevel();
    OxmCore* core = top->core();
    // Enumeration is completed before conversion starts, because toAmf() may run getters that
    // alter the dictionary. Pair i sits at 2 * i and 2 * i + 1.
    ArrayObject* entries = newAmf3Array(top, 0);
    for (int32_t index = dictionary->nextNameIndex(0); index > 0; index = dictionary->nextNameIndex(index)) {
        Atom pair[2] = {dictionary->nextName(index), dictionary->nextValue(index)};
        // A pair whose key reads as null or undefined is left out, so such a key does not reach
        // put().
        if (!isNullOrUndefinedAtom(pair[0]))
            entries->push(pair, 2);
    }
    const uint32_t count = entries->getLength() / 2;
    for (uint32_t i = 0; i < count; ++i) {
        Atom key = entries->getUintProperty(2 * i);
        // An integer key is turned into its decimal text, so key 7 is sent as "7".
        if (isIntegerAtom(key))
            key = core->intToString(integerAtomValue(key))->toAtom();
        // Converting the key in a separate statement fixes the order. As two arguments of put(),
        // key and value could be converted in either order, and so entered in the table in either
        // order.
        const Amf3Value keyValue = toAmf(key, table);
        node->put(keyValue, toAmf(entries->getUintProperty(2 * i + 1), table));
    }
}

// The vector of 'marker' for 'object', entered before its elements.
void makeVector(OxmObject* object, uint8_t marker, ToAmfTable& table)
{
    switch (marker) {
    case amf3::kIntVector: {
        auto* v = static_cast<IntVectorObject*>(object);
        // The three numeric vectors are filled before they are entered. That is enough for them,
        // since numbers cannot lead back to the vector.
        auto* made = new Amf3IntVector(v->length(), v->isFixed());
        for (uint32_t i = 0; i < v->length(); ++i)
            (*made)[i] = v->getAt(i);
        table.enter(object->atom(), Amf3Value::object(made));
        return;
    }
    case amf3::kUintVector: {
        auto* v = static_cast<UIntVectorObject*>(object);
        auto* made = new Amf3UintVector(v->length(), v->isFixed());
        for (uint32_t i = 0; i < v->length(); ++i)
            (*made)[i] = v->getAt(i);
        table.enter(object->atom(), Amf3Value::object(made));
        return;
    }
    case amf3::kDoubleVector: {
        auto* v = static_cast<DoubleVectorObject*>(object);
        auto* made = new Amf3DoubleVector(v->length(), v->isFixed());
        for (uint32_t i = 0; i < v->length(); ++i)
            (*made)[i] = v->getAt(i);
        table.enter(object->atom(), Amf3Value::object(made));
        return;
    }
    default: {
        auto* v = static_cast<ObjectVectorObject*>(object);
        String* alias = elementAliasOf(table.toplevel(), v);
        auto* made = new Amf3ObjectVector(v->length(), alias && !alias->isEmpty() ? utf8(alias) : std::string(), v->isFixed());
        // Here the entry must come before the loop: an element may be the vector itself or an
        // object that holds it, and has to find this value in the table.
        table.enter(object->atom(), Amf3Value::object(made));
        for (uint32_t i = 0; i < v->length(); ++i)
            (*made)[i] = toAmf(v->getAt(i), table);
        return;
    }
    }
}

// The marker of an object value; 1 (null) for those sent as null.
uint8_t objectMarker(OxmObject* object, ToAmfTable& table)
{
    // Functions and display objects are ruled out before the type tests. The numbers returned here
    // are compared with the amf3 kinds in objectToAmf(), so the two must agree.
    PlayerToplevel* top = table.toplevel();
    if (isFunctionValue(object->atom()) || isInstanceOf(top, object, classes::DisplayObject::id))
        return 1;
    if (isInstanceOf(top, object, classes::XMLDocument::id))
        return 7;
    if (XMLObject::fromAtom(object->atom()))
        return 11;
    if (dynamic_cast<DateObject*>(object))
        return 8;
    if (dynamic_cast<ArrayObject*>(object))
        return 9;
    if (dynamic_cast<ByteArrayObject*>(object))
        return 12;
    // The table's content version must be above kDictionaryContentVersion. Otherwise the object
    // moves on to the tests below like one of unknown type.
    if (dynamic_cast<DictionaryObject*>(object) && table.contentVersion() > kDictionaryContentVersion)
        return 17;
    // A zero answer means no vector. This comes before the final 10, which would send a vector as
    // an ordinary object.
    if (uint8_t marker = vectorMarkerOf(object))
        return marker;
    return 10;
}

Amf3Value objectToAmf(OxmObject* object, ToAmfTable& table)
{
    // Returns a copy of the value, not the table's pointer. Later entries can make the vector
    // behind the table grow and move, which would leave such a pointer dangling.
    if (const Amf3Value* made = table.find(object->atom()))
        return *made;
    const uint8_t marker = objectMarker(object, table);
    // Objects sent as null are not put in the table, and this return comes before the final
    // lookup, which expects an entry.
    if (marker == amf3::kNull)
        return Amf3Value::null();
    OxmCore* core = table.toplevel()->core();
    // Each kind is entered before its children, which may lead back to it.
    switch (marker) {
    case amf3::kXmlDocument: {
        // If the string conversion throws, the text stays empty and the document is still entered
        // and sent as an XML document.
        std::string text;
        quietly(core, [&] { text = utf8(core->atomToString(object->atom())); });
        table.enter(object->atom(), Amf3Value::object(new Amf3Xml(std::move(text), true)));
        break;
    }
    case amf3::kXml:
        table.enter(object->atom(), Amf3Value::object(new Amf3Xml(utf8(XMLObject::fromAtom(object->atom())->toXMLString()), false)));
        break;
    case amf3::kDate:
        table.enter(object->atom(), Amf3Value::object(new Amf3Date(static_cast<DateObject*>(object)->date().getTime())));
        break;
    case amf3::kArray: {
        auto* array = new Amf3Array(nullptr, true);
        table.enter(object->atom(), Amf3Value::object(array));
        fillArray(static_cast<ArrayObject*>(object), array, table);
        break;
    }
    case amf3::kByteArray: {
        const ByteArrayBuffer& buffer = static_cast<ByteArrayObject*>(object)->array()->buffer();
        auto* bytes = new Amf3ByteArray(nullptr);
        // The contents are written into the new object before it is entered. Bytes have no
        // references, so the order is free here.
        bytes->write(buffer.getData(), buffer.getLength());
        table.enter(object->atom(), Amf3Value::object(bytes));
        break;
    }
    case amf3::kDictionary: {
        // The weak-key flag is given at construction, and the pairs are added once the dictionary
        // is in the table, because a key or value may be the dictionary itself.
        auto* dictionary = new Amf3Dictionary(0, static_cast<DictionaryObject*>(object)->hasWeakKeys());
        table.enter(object->atom(), Amf3Value::object(dictionary));
        fillDictionary(static_cast<DictionaryObject*>(object), dictionary, table);
        break;
    }
    case amf3::kObject:
        AmfObject(table, object).make();
        break;
    default:
        makeVector(object, marker, table);
        break;
    }
    // The table is asked again because converting children may have moved its values. The pointer
    // cannot be null: each case above, including make() and the branches of makeVector(), enters
    // the object.
    return *table.find(object->atom());
}

} // namespace

// The hash table belongs to the script heap and is held through m_root, which is given the address
// of m_objects. The converted values are ordinary C++ objects kept in m_values.
ToAmfTable::ToAmfTable(PlayerToplevel* toplevel, int32_t contentVersion)
    : m_toplevel(toplevel),
      m_contentVersion(contentVersion),
      m_objects(HeapHashtable::create(toplevel->gc(), kObjectTableWords)),
      m_root(toplevel->gc(), &m_objects, sizeof(m_objects))
{
}

ToAmfTable::~ToAmfTable()
{
    // Converted objects can hold one another, as when an array contains itself, and counted
    // references in such a ring never fall to zero. Emptying each object breaks the rings. It also
    // means that a value taken from this table must be used before the table is destroyed.
    for (Amf3Value& value : m_values)
        value.asCounted()->releaseContents();
}

// The pointer is good until the next enter(), whose push_back() may move the values. Null means
// the object has not been met.
const Amf3Value* ToAmfTable::find(Atom object)
{
    Atom index = m_objects->get(object);
    return isIntegerAtom(index) ? &m_values[size_t(integerAtomValue(index))] : nullptr;
}

void ToAmfTable::enter(Atom object, const Amf3Value& value)
{
    // The size is read before the push, so the stored number is the position the value is about to
    // take. Swapping the two steps would make each lookup land one place too far.
    m_objects->add(object, m_toplevel->core()->intToAtom(int32_t(m_values.size())));
    m_values.push_back(value);
}

Amf3Value toAmf(Atom value, ToAmfTable& table)
{
    OxmCore* core = table.toplevel()->core();
    // Conversion recurses through objects, arrays, dictionaries and object vectors, and the check
    // here guards each of those levels.
    core->stackOverflowCheck();
    // Undefined and null both end as AMF3 null, so a reader cannot distinguish them afterwards.
    if (isNullOrUndefinedAtom(value))
        return Amf3Value::null();
    switch (atomTag(value)) {
    case AtomTag::kBoolean:
        return Amf3Value::boolean(value == kTrueAtom);
    case AtomTag::kInteger:
        return Amf3Value::integer(integerAtomValue(value));
    case AtomTag::kDouble:
        return Amf3Value::number(boxedDoubleValue(value));
    case AtomTag::kString:
        return Amf3Value::string(utf8(atomPointer<String>(value)));
    case AtomTag::kObject:
        return objectToAmf(atomPointer<OxmObject>(value), table);
    // A value with another tag is sent as null, and the conversion goes on.
    default:
        return Amf3Value::null();
    }
}

void writeAmf(std::vector<uint8_t>& out, PlayerToplevel* toplevel, Atom value, ToAmfTable* table)
{
    // The writing context is new in each call, even when the caller's table carries conversions
    // over from earlier ones.
    Amf3OwnedContext context;
    Amf3BytesWriter writer(&context, out);
    if (table) {
        writer.writeValue(toAmf(value, *table));
        return;
    }
    // The local table must live until writeValue() returns, since its destructor empties the
    // objects that the value refers to.
    ToAmfTable own(toplevel);
    writer.writeValue(toAmf(value, own));
}

} // namespace coreplayer
