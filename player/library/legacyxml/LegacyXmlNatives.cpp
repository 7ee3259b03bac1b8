/*
 * Backs the script-visible XML pull parser: starting a parse builds a scanner over a source
 * string, and a successful getNext pulls one token and copies it into a tag object the script
 * supplies. The tag keeps its value and attributes as atoms, so it traces them for the collector,
 * stores them through the write barrier and releases them on destruction.
 */
#include "player/library/legacyxml/LegacyXmlNatives.h"

#include "gc/collector/GC.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

namespace {
}

XMLTagObject::~XMLTagObject()
{
    // The value and the attributes may die in the same sweep.
    releaseAtomSlot(&m_value);
    releaseAtomSlot(&m_attrs);
}

bool XMLTagObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markAtom(m_value);
    gc->markAtom(m_attrs);
    return false;
}

String* XMLTagObject::get_value() { return isStringAtom(m_value) ? atomPointer<String>(m_value) : nullptr; }

void XMLTagObject::set_value(String* value)
{
    OxmCore::atomWriteBarrier(gc(), this, &m_value, value ? value->toAtom() : kNullObjectAtom);
}

void XMLTagObject::set_attrs(Atom value)
{
    if (value != m_attrs)
        OxmCore::atomWriteBarrier(gc(), this, &m_attrs, value);
}

void XMLParserObject::startParse(String* source, bool ignoreWhite)
{
    if (!source)
        vtable()->toplevel()->throwNullArgumentError("source");
    // The new parser is started in a local and moved into the member last, so a throw while
    // starting leaves the earlier scanner untouched.
    auto parser = std::make_unique<XMLPullParser>(core());
    parser->startParse(source, ignoreWhite);
    m_parser = std::move(parser);
}

// On 0 the tag's fields are written; its attributes become a new plain
// Object, one dynamic property per attribute in source order, or null.
int32_t XMLParserObject::getNext(XMLTagObject* tag)
{
    Toplevel* toplevel = vtable()->toplevel();
    if (!tag)
        toplevel->throwNullArgumentError("tag");
    if (!m_parser)
        toplevel->throwNullArgumentError("parser");
    XMLTag token(gc());
    int32_t result = m_parser->getNext(&token);
    // A nonzero result returns before any setter runs, so a reused tag still shows its previous
    // token.
    if (result != 0)
        return result;
    tag->set_type(token.type);
    tag->set_value(token.value);
    tag->set_empty(token.empty);
    if (!token.hasAttributes) {
        tag->set_attrs(kNullObjectAtom);
        return 0;
    }
    ClassClosure* objectClass = toplevel->objectClass();
    OxmObject* attrs = ClassClosure::newInstanceObject(objectClass);
    // Names and values alternate in the list: a length of 4 gives passes at 0 and 2. Testing i + 1
    // keeps the unsigned bound from wrapping on an empty list.
    for (uint32_t i = 0; i + 1 < token.attributes.length(); i += 2)
        toplevel->setPublicProperty(attrs->atom(), token.attributes.get(i), token.attributes.get(i + 1)->toAtom());
    tag->set_attrs(attrs->atom());
    return 0;
}

String* XMLNodeClass::escapeXML(String* value) { return qorex::escapeXML(core(), value); }

} // namespace qorex
