// Script values towards AMF3 value trees.

#include "player/vm/telemetry/ScriptAmf3.h"

#include "player/vm/telemetry/QuietScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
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
namespace classes = scriptblocks::player::classes;

namespace {

// The hash table's first size: room for 127 objects before it grows.
constexpr uint32_t kObjectTableWords = 256;

// The string is built from pointer and length, so a zero character inside the text does not cut it
// short.
std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

bool isInstanceOf(PlayerToplevel* top, OxmObject* object, uint32_t playerClassId)
{
    // The player class may have no traits here, and then no object counts as an instance of it.
    Traits* type = top->playerClassTraits(playerClassId);
    return type && object->traits()->isSubtypeOf(type);
}

// A class's sealed members as the AMF3 serialiser describes them.
class AmfTraits {
public:
    // The class registered under 'alias' (Object when the lookup throws).
    AmfTraits(PlayerToplevel* top, String* alias) : m_top(top)
    {
        // The alias is kept even if its class cannot be found, so the node still carries the name
        // while its members are those of Object.
        m_traits.alias = utf8(alias);
        ClassClosure* cls = nullptr;
        if (!alias->isEmpty())
            quietly(top->core(), [&] { cls = top->getClassByAlias(alias); });
        if (!cls)
            cls = top->getBuiltinClass(BuiltinClassId::Object);
        // The member list comes from the class, and the dynamic flag from the traits of its
        // instances, reached through ivtable(). The class object's own traits would describe
        // statics instead.
        fillMembers(cls->atom(), cls->ivtable()->traits(), true);
    }
    // Anonymous traits of the object's own class.
    AmfTraits(PlayerToplevel* top, OxmObject* object) : m_top(top) { fillMembers(object->atom(), object->traits(), false); }

    const Amf3Traits& traits() const { return m_traits; }

private:
    // Two callers share this: one describes a class closure, the other a live object, and isClass
    // picks the matching listing call. The listing is asked for members with read and write
    // access.
    void fillMembers(Atom described, Traits* instanceType, bool isClass)
    {
        // The array starts empty, so the count returned by the append call is also the range of
        // valid indexes, 0 to count - 1.
        ArrayObject* names = newAmf3Array(m_top, 0);
        const uint32_t count = isClass ? appendSealedMembersOfClass(m_top, described, MemberAccess::ReadWrite, names)
                                       : appendSealedMembers(m_top, described, MemberAccess::ReadWrite, names);
        m_traits.dynamic = instanceType->isDynamic();
        m_traits.members.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            m_traits.members.push_back(utf8(atomPointer<String>(names->getUintProperty(i))));
    }

    PlayerToplevel* m_top;
    Amf3Traits m_traits;
};

// What ObjectEncoding's dynamicPropertyWriter writes, collected into a node.
class DiscardingOutput final : public DataOutput {
public:
    // The serialiser base class requires an output to write to. The collector overrides the
    // property call, so bytes that reach this output are not needed and write() drops them.
    explicit DiscardingOutput(OxmCore* core) : m_core(core) { }
    OxmCore* core() const override { return m_core; }
    void write(const void*, uint32_t) override { }

private:
    OxmCore* m_core;
};

// Stands in for the serialiser that a script's dynamicPropertyWriter expects. Instead of encoding
// a property it converts the value and appends it to the node, using the same table as the rest of
// the conversion so that shared objects stay shared.
class DynamicMemberCollector final : public ObjectSerializer {
public:
    DynamicMemberCollector(ToAmfTable& table, Amf3Node* node, DataOutput& discard)
        : ObjectSerializer(table.toplevel(), discard), m_table(table), m_node(node) { }

    void writeDynamicProperty(String* name, Atom value) override
    {
        // A null name is left to the base class, whose error is raised into the script writer that
        // made the call. An empty name is dropped without an error, as in the enumeration used
        // when there is no writer.
        if (!name) {
            ObjectSerializer::writeDynamicProperty(name, value);   // TypeError 2007
            return;
        }
        if (!name->isEmpty())
            m_node->named.emplace_back(utf8(name), toAmf(value, m_table));
    }

private:
    ToAmfTable& m_table;
    Amf3Node* m_node;
};

// One object as an object node: its traits, sealed members and dynamic members.
class AmfObject {
public:
    AmfObject(ToAmfTable& table, OxmObject* source) : m_table(table), m_source(source) { }

    void fill(Amf3Node* node)
    {
        PlayerToplevel* top = m_table.toplevel();
        String* alias = top->getAliasFromTraits(m_source->traits());
        // An object without an alias is described by its own class. With an alias, the registered
        // class supplies the member list, and the values are still read from this object by name.
        node->traits = alias->isEmpty() ? AmfTraits(top, m_source).traits() : AmfTraits(top, alias).traits();
        writeSealedMembers(node);
        if (node->traits.dynamic)
            writeDynamicMembers(node);
    }

private:
    void writeSealedMembers(Amf3Node* node)
    {
        PlayerToplevel* top = m_table.toplevel();
        OxmCore* core = top->core();
        for (const std::string& member : node->traits.members) {
            // Null is the value left when the getter throws or the object lacks the member. An
            // element is pushed regardless, because elements and traits.members are matched by
            // position: if y throws in x, y, z, the elements are x, null, z.
            Atom value = kNullObjectAtom;
            quietly(core, [&] {
                String* name = core->strings().internStringUTF8(member.data(), int32_t(member.size()));
                value = getPropertyByBinding(m_source, Multiname(core->namespaces().getPublicNamespace(kMaxApiVersion), name));
            });
            // The conversion stands outside quietly(), which guards the property read alone.
            node->elements.push_back(toAmf(value, m_table));
        }
    }

    void writeDynamicMembers(Amf3Node* node)
    {
        PlayerToplevel* top = m_table.toplevel();
        OxmCore* core = top->core();
        // A writer registered in ObjectEncoding replaces the enumeration below entirely. If it
        // throws, the properties it had already written stay in the node.
        if (OxmObject* writer = ObjectEncodingClass::dynamicPropertyWriterOf(top)) {
            DiscardingOutput discard(core);
            DynamicMemberCollector collector(m_table, node, discard);
            quietly(core, [&] { callDynamicPropertyWriter(&collector, writer, m_source); });
            return;
        }
        // Enumeration starts from 0, and an index of 0 or less ends it. Function values are
        // skipped with their names, so methods stored on a dynamic object leave no null member
        // behind.
        for (int32_t index = m_source->nextNameIndex(0); index > 0; index = m_source->nextNameIndex(index)) {
            Atom value = m_source->nextValue(index);
            if (isFunctionValue(value))
                continue;
            String* name = enumeratedNameString(core, m_source->nextName(index));
            if (!name->isEmpty())
                node->named.emplace_back(utf8(name), toAmf(value, m_table));
        }
    }

    ToAmfTable& m_table;
    OxmObject* m_source;
};

void fillArray(ArrayObject* array, Amf3Node* node, ToAmfTable& table)
{
    // Splits the array into a leading run without holes and the rest. For [a, b, hole, d] the
    // length is 4 and present stops at 2; a and b become elements, and d is written as a named
    // member "3".
    OxmCore* core = table.toplevel()->core();
    const uint32_t length = array->getLength();
    uint32_t present = 0;
    while (present < length && array->hasUintProperty(present))
        ++present;
    // The enumeration is moved past the leading run so that its elements are not written twice.
    // This relies on the run being listed first. The same index then carries on with the remaining
    // names in the last loop.
    int32_t index = array->nextNameIndex(0);
    uint32_t dense = 0;
    for (; index > 0 && dense < present; index = array->nextNameIndex(index))
        ++dense;
    // Functions in the dense part go through toAmf() and become null, which keeps the later
    // elements at their indexes. In the named part below they are left out.
    for (uint32_t i = 0; i < dense; ++i)
        node->elements.push_back(toAmf(array->getUintProperty(i), table));
    for (; index > 0; index = array->nextNameIndex(index)) {
        Atom value = array->nextValue(index);
        if (isFunctionValue(value))
            continue;
        String* name = enumeratedNameString(core, array->nextName(index));
        if (!name->isEmpty())
            node->named.emplace_back(utf8(name), toAmf(value, table));
    }
}

// The live entries are taken first into a collected array that holds the
// keys strongly while the values are converted.
void fillDictionary(DictionaryObject* dictionary, Amf3Node* node, ToAmfTable& table)
{
    PlayerToplevel* top = table.toplevel();
    OxmCore* core = top->core();
    node->flag = dictionary->hasWeakKeys();
    // Converting a value can run script getters, which might change the dictionary, so enumeration
    // finishes before the first conversion. Keys and values lie alternately: three live entries
    // give length 6 and count 3.
    ArrayObject* entries = newAmf3Array(top, 0);
    for (int32_t index = dictionary->nextNameIndex(0); index > 0; index = dictionary->nextNameIndex(index)) {
        Atom pair[2] = {dictionary->nextName(index), dictionary->nextValue(index)};
        if (!isNullOrUndefinedAtom(pair[0]))
            entries->push(pair, 2);
    }
    const uint32_t count = entries->getLength() / 2;
    for (uint32_t i = 0; i < count; ++i) {
        Atom key = entries->getUintProperty(2 * i);
        // Integer keys are sent as text, so key 5 becomes the string "5".
        if (isIntegerAtom(key))
            key = core->intToString(integerAtomValue(key))->toAtom();
        // The key is converted in its own statement because C++ does not fix the order in which
        // function arguments are evaluated. Objects are thus entered in the table key first, then
        // value.
        const Amf3Node* keyNode = toAmf(key, table);
        node->entries.emplace_back(keyNode, toAmf(entries->getUintProperty(2 * i + 1), table));
    }
}

void fillVector(OxmObject* object, Amf3Node* node, ToAmfTable& table)
{
    switch (node->marker) {
    case 13: {
        // The marker was chosen from the object's actual vector type, which is what makes the
        // static casts in this switch valid.
        auto* v = static_cast<IntVectorObject*>(object);
        node->flag = v->isFixed();
        for (uint32_t i = 0; i < v->length(); ++i)
            node->ints.push_back(v->getAt(i));
        return;
    }
    case 14: {
        auto* v = static_cast<UIntVectorObject*>(object);
        node->flag = v->isFixed();
        for (uint32_t i = 0; i < v->length(); ++i)
            node->uints.push_back(v->getAt(i));
        return;
    }
    case 15: {
        auto* v = static_cast<DoubleVectorObject*>(object);
        node->flag = v->isFixed();
        for (uint32_t i = 0; i < v->length(); ++i)
            node->doubles.push_back(v->getAt(i));
        return;
    }
    default: {
        auto* v = static_cast<ObjectVectorObject*>(object);
        node->flag = v->isFixed();
        // The element type name is set if there is a non-empty alias; otherwise node->text keeps
        // the value it was created with.
        String* alias = elementAliasOf(table.toplevel(), v);
        if (alias && !alias->isEmpty())
            node->text = utf8(alias);
        // The length is read again on each pass, since toAmf() can run a getter that resizes the
        // vector.
        for (uint32_t i = 0; i < v->length(); ++i)
            node->elements.push_back(toAmf(v->getAt(i), table));
        return;
    }
    }
}

// The marker of an object value; 1 (null) for those sent as null.
uint8_t objectMarker(OxmObject* object, ToAmfTable& table)
{
    // The tests run in order and the first match wins. Functions and display objects come first so
    // that they end as null whatever else they are.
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
    // At or below kDictionaryContentVersion a dictionary does not match here and goes on to the
    // later tests.
    if (dynamic_cast<DictionaryObject*>(object) && table.contentVersion() > kDictionaryContentVersion)
        return 17;
    // Zero means the object is not a vector. Other values are passed on for fillVector() to switch
    // on.
    if (uint8_t marker = vectorMarkerOf(object))
        return marker;
    return 10;
}

const Amf3Node* objectToAmf(OxmObject* object, ToAmfTable& table)
{
    // A second meeting with the same object returns the node itself, so sharing in the script
    // graph becomes sharing in the tree and a cycle stops here.
    if (Amf3Node* made = table.find(object->atom()))
        return made;
    const uint8_t marker = objectMarker(object, table);
    Amf3Tree& tree = table.tree();
    // Nulls are not entered in the table, so such an object is classified again each time it is
    // met.
    if (marker == 1)
        return tree.make(1);
    Amf3Node* node = tree.make(marker);
    // Entered before the children, which may lead back to it.
    table.enter(object->atom(), node);
    OxmCore* core = table.toplevel()->core();
    switch (marker) {
    case 7:
        // Turning the document into a string may throw, and the node then keeps its marker with
        // empty text.
        if (!quietly(core, [&] { node->text = utf8(core->atomToString(object->atom())); }))
            node->text.clear();
        break;
    case 11:
        node->text = utf8(XMLObject::fromAtom(object->atom())->toXMLString());
        break;
    case 8:
        node->number = static_cast<DateObject*>(object)->date().getTime();
        break;
    case 9:
        fillArray(static_cast<ArrayObject*>(object), node, table);
        break;
    case 12: {
        const ByteArrayBuffer& buffer = static_cast<ByteArrayObject*>(object)->array()->buffer();
        // The bytes are copied, so later changes to the ByteArray do not reach the node.
        node->bytes.assign(buffer.getData(), buffer.getData() + buffer.getLength());
        break;
    }
    case 17:
        fillDictionary(static_cast<DictionaryObject*>(object), node, table);
        break;
    case 10:
        AmfObject(table, object).fill(node);
        break;
    default:
        fillVector(object, node, table);
        break;
    }
    return node;
}

} // namespace

// Nodes are made by the tree and the table keeps pointers to them, so the tree must outlive the
// table's use. The hash table is a collected object, held through m_root by the address of
// m_objects.
ToAmfTable::ToAmfTable(PlayerToplevel* toplevel, Amf3Tree& tree, int32_t contentVersion)
    : m_toplevel(toplevel),
      m_tree(tree),
      m_contentVersion(contentVersion),
      m_objects(HeapHashtable::create(toplevel->gc(), kObjectTableWords)),
      m_root(toplevel->gc(), &m_objects, sizeof(m_objects))
{
}

Amf3Node* ToAmfTable::find(Atom object)
{
    // The hash table maps an object to a position, not to a node. An answer that is not an integer
    // atom means the object has not been entered.
    Atom index = m_objects->get(object);
    return isIntegerAtom(index) ? m_nodes[size_t(integerAtomValue(index))] : nullptr;
}

void ToAmfTable::enter(Atom object, Amf3Node* node)
{
    // The position is the vector's size before the push, so these two steps must stay together and
    // in this order: the first object is stored as 0 and its node lands at index 0.
    m_objects->add(object, m_toplevel->core()->intToAtom(int32_t(m_nodes.size())));
    m_nodes.push_back(node);
}

const Amf3Node* toAmf(Atom value, ToAmfTable& table)
{
    OxmCore* core = table.toplevel()->core();
    // The fill functions call back into toAmf() for their children, so the depth of the script
    // graph is the depth of the native stack, and it is checked at each level.
    core->stackOverflowCheck();
    Amf3Tree& tree = table.tree();
    // Undefined is written as null as well, so the two cannot be told apart in the tree.
    if (isNullOrUndefinedAtom(value))
        return tree.make(1);
    switch (atomTag(value)) {
    case AtomTag::kBoolean:
        return tree.make(value == kTrueAtom ? 3 : 2);
    case AtomTag::kInteger:
        return tree.makeInteger(integerAtomValue(value));
    case AtomTag::kDouble:
        return tree.makeDouble(boxedDoubleValue(value));
    case AtomTag::kString:
        return tree.makeString(utf8(atomPointer<String>(value)));
    case AtomTag::kObject:
        return objectToAmf(atomPointer<OxmObject>(value), table);
    // Atoms with another tag have no form here and become null.
    default:
        return tree.make(1);
    }
}

bool writeAmf(std::vector<uint8_t>& out, PlayerToplevel* toplevel, Atom value, ToAmfTable* table)
{
    // A caller's table remembers objects from earlier calls, so an object converted before yields
    // its earlier node, not a fresh reading of its present state.
    if (table)
        return writeAmf3Tree(toAmf(value, *table), out);
    // Declared before the table so that it is destroyed after it, and it lives until the bytes are
    // written.
    Amf3Tree tree;
    ToAmfTable own(toplevel, tree);
    return writeAmf3Tree(toAmf(value, own), out);
}

} // namespace coreplayer
