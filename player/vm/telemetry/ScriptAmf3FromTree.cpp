// AMF3 value trees back to script values.

#include "player/vm/telemetry/ScriptAmf3.h"

#include "player/vm/telemetry/QuietScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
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
namespace classes = scriptblocks::player::classes;

namespace {

// Turns a tree of Amf3Node back into script values by walking it recursively. fromAmf starts a
// FromTree, whose value() answers simple markers itself and sends the rest through the
// FromAmfTable to a builder for their marker. The table maps node addresses to the objects made
// for them, so a node with two parents becomes one script object. Builders that have children
// enter their object before converting them, which is what lets a cycle end. Script failures fall
// back member by member through quietly.
String* internedText(OxmCore* core, const std::string& text)
{
    String* s = core->strings().internStringUTF8(text.data(), int32_t(text.size()));
    // When the UTF-8 attempt gives null, the same bytes are taken as Latin-1, one character per
    // byte.
    return s ? s : core->strings().internStringLatin1(text.data(), int32_t(text.size()));
}

// A new instance of 'cls' with one argument; null when construction throws.
Atom constructWith(OxmCore* core, ClassClosure* cls, Atom argument)
{
    Atom made = kNullObjectAtom;
    quietly(core, [&] {
        // Slot 0 carries the class itself and is not counted, hence construct(1, ...) for two
        // atoms. plainObject passes 0 with a single slot for the same reason.
        Atom argv[2] = {cls->atom(), argument};
        made = cls->construct(1, argv);
    });
    return made;
}

// One walk over a tree. It holds the table by reference, so the table must outlive it.
class FromTree {
public:
    explicit FromTree(FromAmfTable& table) : m_table(table), m_top(table.toplevel()), m_core(m_top->core()) { }

    Atom value(const Amf3Node* node);

private:
    Atom object(const Amf3Node* node);
    Atom date(double time);
    Atom array(const Amf3Node* node);
    Atom plainObject(const Amf3Node* node);
    Atom byteArray(const Amf3Node* node);
    Atom vector(const Amf3Node* node);
    Atom dictionary(const Amf3Node* node);
    // The value arrives already converted, so a throw here loses this one member and not the rest
    // of its parent.
    void setNamed(OxmObject* target, const std::string& name, Atom value)
    {
        quietly(m_core, [&] { target->setAtomProperty(internedText(m_core, name)->toAtom(), value); });
    }
    Atom enter(const Amf3Node* node, Atom made)
    {
        m_table.enter(node, made);
        return made;
    }

    FromAmfTable& m_table;
    PlayerToplevel* m_top;
    OxmCore* m_core;
};

Atom FromTree::value(const Amf3Node* node)
{
    // Nested values come back through here, so this bounds the recursion. Callers run value()
    // outside their quietly bodies; inside one, the overflow error would be swallowed as a failed
    // member.
    m_core->stackOverflowCheck();
    if (!node)
        return kNullObjectAtom;
    switch (node->marker) {
    case 0:
        return kUndefinedAtom;
    case 1:
        return kNullObjectAtom;
    case 2:
        return kFalseAtom;
    case 3:
        return kTrueAtom;
    case 4:
        return m_core->intToAtom(node->integer);
    case 5:
        return m_core->doubleToAtom(node->number);
    case 6:
        return internedText(m_core, node->text)->toAtom();
    default:
        break;
    }
    // Markers 0 to 6 have returned above, so 7 to 17 go on to the table.
    if (node->marker > 17)
        return kNullObjectAtom;
    // Undefined can serve as "not made yet" because the builders enter an object or null. A node
    // whose construction threw is found as null and is not constructed again.
    Atom earlier = m_table.find(node);
    return earlier != kUndefinedAtom ? earlier : object(node);
}

Atom FromTree::object(const Amf3Node* node)
{
    switch (node->marker) {
    case 7:
        // Text and date nodes have no children, so entering them after construction is early
        // enough.
        return enter(node, constructWith(m_core, m_top->playerClass(classes::XMLDocument::id), internedText(m_core, node->text)->toAtom()));
    case 11:
        return enter(node, constructWith(m_core, m_top->getBuiltinClass(BuiltinClassId::XML), internedText(m_core, node->text)->toAtom()));
    case 8:
        return enter(node, date(node->number));
    case 9:
        return array(node);
    case 10:
        return plainObject(node);
    case 12:
        return byteArray(node);
    case 17:
        return dictionary(node);
    default:
        // Only 13 to 16 are left here, the four vector markers.
        return vector(node);
    }
}

Atom FromTree::date(double time)
{
    return constructWith(m_core, m_top->getBuiltinClass(BuiltinClassId::Date), m_core->doubleToAtom(Date::timeClip(time)));
}

// Filling stops at a dense element that cannot be read, and the
// associative pairs are then left out.
Atom FromTree::array(const Amf3Node* node)
{
    const uint32_t dense = uint32_t(node->elements.size());
    ArrayObject* made = newAmf3Array(m_top, dense);
    enter(node, made->atom());
    for (uint32_t i = 0; i < dense; ++i) {
        // This tests for a null pointer, not a null value: a node with marker 1 is stored as null
        // and filling goes on. With three elements and the second pointer null, index 0 is set and
        // the third is never converted.
        if (!node->elements[i])
            return made->atom();
        made->setUintProperty(i, value(node->elements[i]));
    }
    for (const auto& [name, element] : node->named)
        setNamed(made, name, value(element));
    return made->atom();
}

Atom FromTree::plainObject(const Amf3Node* node)
{
    ClassClosure* cls = nullptr;
    // An empty alias, a lookup that throws and one that finds nothing all leave cls null, and the
    // object is then a plain Object.
    if (!node->traits.alias.empty())
        quietly(m_core, [&] { cls = m_top->getClassByAlias(internedText(m_core, node->traits.alias)); });
    if (!cls)
        cls = m_top->getBuiltinClass(BuiltinClassId::Object);
    Atom made = kNullObjectAtom;
    quietly(m_core, [&] {
        Atom argv[1] = {cls->atom()};
        made = cls->construct(0, argv);
    });
    // Entered before any member is read, so a member that refers back to this node gets this
    // object. A null from a failed construction is entered too.
    enter(node, made);
    if (!isObjectAtom(made))
        return made;
    OxmObject* target = atomPointer<OxmObject>(made);
    // Names and values pair by index, and the shorter list decides: three members with two
    // elements set the first two.
    for (size_t i = 0; i < node->traits.members.size() && i < node->elements.size(); ++i) {
        Atom member = value(node->elements[i]);
        quietly(m_core, [&] {
            String* name = internedText(m_core, node->traits.members[i]);
            // Sealed members are set by public name through the class's bindings, unlike the
            // dynamic ones. A throw skips this member and the loop continues.
            setPropertyByBinding(target, Multiname(m_core->namespaces().getPublicNamespace(kMaxApiVersion), name), member);
        });
    }
    // Without the dynamic flag the named pairs are neither converted nor set.
    if (node->traits.dynamic)
        for (const auto& [name, element] : node->named)
            setNamed(target, name, value(element));
    return made;
}

Atom FromTree::byteArray(const Amf3Node* node)
{
    ByteArrayObject* bytes = ByteArrayObject::create(m_top->getBuiltinClass(BuiltinClassId::ByteArray));
    enter(node, bytes->atom());
    ByteArrayBuffer& buffer = bytes->array()->buffer();
    // The length must be set before the copy, which writes that many bytes through the raw
    // pointer.
    buffer.setLength(uint32_t(node->bytes.size()));
    if (!node->bytes.empty())
        std::copy(node->bytes.begin(), node->bytes.end(), buffer.getWritableData());
    return bytes->atom();
}

Atom FromTree::vector(const Amf3Node* node)
{
    switch (node->marker) {
    case 13: {
        auto* v = newIntVector(m_top, uint32_t(node->ints.size()));
        enter(node, v->atom());
        for (uint32_t i = 0; i < node->ints.size(); ++i)
            v->setAt(i, node->ints[i]);
        // The fixed flag goes on after the last element is written, as in the other vector cases.
        v->setFixed(node->flag);
        return v->atom();
    }
    case 14: {
        auto* v = newUIntVector(m_top, uint32_t(node->uints.size()));
        enter(node, v->atom());
        for (uint32_t i = 0; i < node->uints.size(); ++i)
            v->setAt(i, node->uints[i]);
        v->setFixed(node->flag);
        return v->atom();
    }
    case 15: {
        auto* v = newDoubleVector(m_top, uint32_t(node->doubles.size()));
        enter(node, v->atom());
        for (uint32_t i = 0; i < node->doubles.size(); ++i)
            v->setAt(i, node->doubles[i]);
        v->setFixed(node->flag);
        return v->atom();
    }
    default: {
        ClassClosure* element = nullptr;
        // An empty alias or "*" leaves the element class null, and newVector receives that null.
        if (!node->text.empty() && node->text != "*")
            element = m_top->classForAlias(internedText(m_core, node->text));
        auto* vectors = static_cast<VectorClass*>(m_top->getBuiltinClass(BuiltinClassId::Vector));
        OxmObject* v = nullptr;
        // A vector that cannot be made is entered as null, and its elements are not converted.
        if (!quietly(m_core, [&] { v = vectors->newVector(element, uint32_t(node->elements.size())); }) || !v)
            return enter(node, kNullObjectAtom);
        enter(node, v->atom());
        for (uint32_t i = 0; i < node->elements.size(); ++i) {
            Atom element = value(node->elements[i]);
            quietly(m_core, [&] { v->setUintProperty(i, element); });
        }
        if (auto* typed = dynamic_cast<ObjectVectorObject*>(v))
            typed->setFixed(node->flag);
        return v->atom();
    }
    }
}

// Weak keys off; String keys are interned, object keys kept, others dropped.
Atom FromTree::dictionary(const Amf3Node* node)
{
    ClassClosure* cls = m_top->getBuiltinClass(BuiltinClassId::Dictionary);
    auto* made = static_cast<DictionaryObject*>(DictionaryClass::createInstance(cls));
    made->init(false);
    enter(node, made->atom());
    for (const auto& [keyNode, entryNode] : node->entries) {
        Atom key = value(keyNode);
        // The entry is converted before the key is judged, so objects inside a dropped pair are
        // still in the table for later references.
        Atom entry = value(entryNode);
        // An integer node 5 as key is dropped, while the string "5" is kept.
        if (isStringAtom(key))
            key = m_core->strings().internString(atomPointer<String>(key))->toAtom();
        else if (!isObjectAtom(key))
            continue;
        quietly(m_core, [&] { made->setAtomProperty(key, entry); });
    }
    return made->atom();
}

} // namespace

// m_root covers the address of the m_values field, so the table must stay where it was built. The
// index map holds plain numbers, and the array is what keeps the made objects reachable.
FromAmfTable::FromAmfTable(PlayerToplevel* toplevel)
    : m_toplevel(toplevel),
      m_values(newAmf3Array(toplevel, 0)),
      m_root(toplevel->gc(), &m_values, sizeof(m_values))
{
}

Atom FromAmfTable::find(const Amf3Node* node) const
{
    auto found = m_index.find(node);
    return found == m_index.end() ? kUndefinedAtom : m_values->getUintProperty(found->second);
}

void FromAmfTable::enter(const Amf3Node* node, Atom value)
{
    // The current length is the next free slot: the first node gets 0, the second 1. It must be
    // read before the store, which grows the array.
    const uint32_t index = m_values->getLength();
    m_values->setUintProperty(index, value);
    // emplace keeps an existing index, so entering a node again would not change what find
    // returns.
    m_index.emplace(node, index);
}

Atom fromAmf(const Amf3Node* node, PlayerToplevel* toplevel, FromAmfTable* table)
{
    // Passing one table to several calls keeps shared nodes one object across them. Its keys are
    // node addresses, so the tree must live as long as the table is used.
    if (table)
        return FromTree(*table).value(node);
    FromAmfTable own(toplevel);
    return FromTree(own).value(node);
}

} // namespace coreplayer
