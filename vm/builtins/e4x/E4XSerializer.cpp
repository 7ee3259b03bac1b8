/*
 * Turns E4X nodes back into text, either as markup or as the plain string value of simple content.
 * Markup is produced by XMLWriter, which appends to one buffer while it recurses through the tree
 * and carries a list of the namespaces declared on the way down. writeElement adds to that list
 * what the element must declare, writes the tag from it, and hands its children a list without the
 * prefixes that were redeclared. The string functions return values unescaped and fall back to
 * markup when the content is not simple.
 */
#include "vm/builtins/e4x/E4XSerializer.h"

#include "vm/builtins/e4x/E4XNamespaces.h"
#include "vm/builtins/e4x/E4XNodeLists.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/xml/XMLTextEscaping.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/builtins/e4x/XMLSettings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <cstdio>
#include <string>

namespace qorex {

namespace {

constexpr uint32_t kAncestorListCapacity = 128;

bool hasPrefixInList(const E4XNamespaceList* list, Atom prefix)
{
    const KKgc::RCList<Namespace>& items = list->items();
    for (uint32_t i = 0, n = items.length(); i < n; ++i) {
        if (prefixesEqual(items.get(i)->prefix(), prefix))
            return true;
    }
    return false;
}

// Truncates 'list' back to 'length' entries.
void truncate(E4XNamespaceList* list, uint32_t length)
{
    while (list->items().length() > length)
        list->items().removeLast();
}

// Collects one result, to which several write calls may add. The settings are held by reference
// and must outlive the writer.
class XMLWriter {
public:
    XMLWriter(OxmCore* core, const XMLSettings& settings, Namespace* publicNamespace)
        : m_core(core)
        , m_settings(settings)
        , m_public(publicNamespace ? publicNamespace : core->namespaces().getPublicNamespace(0))
        , m_scratch(E4XNamespaceList::create(core->gc(), 4))
    {
    }

    void write(const E4XNode* node, bool includeChildren = true)
    {
        // A fresh list for each call makes every node written at the top self-contained: it
        // declares its namespaces again even if the node before it did so.
        E4XNamespaceList* ancestors = E4XNamespaceList::create(m_core->gc(), kAncestorListCapacity);
        m_top = node;
        writeNode(node, ancestors, 0, includeChildren);
    }
    void writeText(String* text)
    {
        appendUnits(m_out, text);
    }
    void lineFeed() { m_out.push_back(u'\n'); }
    String* result() { return m_core->strings().newStringUTF16(m_out.data(), int32_t(m_out.size())); }

private:
    void spaces(int32_t count) { m_out.append(size_t(count), u' '); }
    void writeNode(const E4XNode* node, E4XNamespaceList* ancestors, int32_t indent, bool includeChildren);
    void writeElement(const ElementE4XNode* element, E4XNamespaceList* ancestors, int32_t indent, bool includeChildren);
    void writeQualifiedPrefix(const Namespace* ns);
    Namespace* namespaceOf(const E4XNode* node, E4XNamespaceList* ancestors, bool addGenerated);
    E4XNamespaceList* childAncestors(E4XNamespaceList* ancestors, uint32_t declarationsStart);

    OxmCore* m_core;
    const XMLSettings& m_settings;
    Namespace* m_public;
    // Shared by all depths: writeElement clears it on entry and has finished reading it before it
    // recurses into the children.
    E4XNamespaceList* m_scratch;   // the in-scope declarations of one element
    const E4XNode* m_top = nullptr;   // the node written
    std::u16string m_out;
};

// Writes one node at the given indentation. An attribute reached here is the node being written
// itself, so only its escaped value comes out; attributes of an element are written with their
// names by writeElement.
void XMLWriter::writeNode(const E4XNode* node, E4XNamespaceList* ancestors, int32_t indent, bool includeChildren)
{
    // Recursion follows the depth of the tree, so the stack is checked at each node before
    // anything is written.
    m_core->stackOverflowCheck();
    // Indentation grows with the depth: deep trees make long outputs.
    m_core->errors().checkStringLength(int64_t(m_out.size()));
    m_core->pollInterrupts();
    bool pretty = m_settings.pretty();
    if (pretty && indent > 0)
        spaces(indent);
    switch (node->getKind()) {
    case E4XNode::kText:
        appendEscapedText(m_out, node->getValue(), pretty);
        return;
    case E4XNode::kCDATA:
        appendAscii(m_out, "<![CDATA[");
        appendUnits(m_out, node->getValue());
        appendAscii(m_out, "]]>");
        return;
    case E4XNode::kAttribute:
        appendEscapedAttributeValue(m_out, node->getValue());
        return;
    case E4XNode::kComment:
        appendAscii(m_out, "<!--");
        appendUnits(m_out, node->getValue());
        appendAscii(m_out, "-->");
        return;
    case E4XNode::kProcessingInstruction:
        appendAscii(m_out, "<?");
        if (String* target = node->localName()) {
            appendUnits(m_out, target);
            m_out.push_back(u' ');
        }
        appendUnits(m_out, node->getValue());
        appendAscii(m_out, "?>");
        return;
    default:
        writeElement(static_cast<const ElementE4XNode*>(node), ancestors, indent, includeChildren);
    }
}

// Finds the namespace whose prefix the node's name is written with. With addGenerated, a namespace
// that has no prefix yet gets one and joins the list, which makes the current element declare it.
// If no entry had the URI before, a later call with false then finds the new entry by its URI and
// gets the same prefix.
Namespace* XMLWriter::namespaceOf(const E4XNode* node, E4XNamespaceList* ancestors, bool addGenerated)
{
    Multiname name;
    node->fetchName(name, m_public);
    Namespace* ns = namespaceForName(m_core, name, ancestors);
    if (addGenerated && ns->prefix() == kUndefinedAtom) {
        ns = generatePrefixedNamespace(m_core, ns, ancestors);
        ancestors->items().add(ns);
    }
    return ns;
}

void XMLWriter::writeQualifiedPrefix(const Namespace* ns)
{
    if (isStringAtom(ns->prefix()) && !isEmptyPrefix(ns->prefix())) {
        appendUnits(m_out, atomPointer<String>(ns->prefix()));
        m_out.push_back(u':');
    }
}

// Builds the list the children see. Lookup by URI takes the first match, so an outer entry whose
// prefix now means something else has to go. With a=u1, b=u2 outside and a=u3 declared here,
// declarationsStart is 2 and the result is b=u2, a=u3; a child in u1 can then no longer be given
// the prefix a.
E4XNamespaceList* XMLWriter::childAncestors(E4XNamespaceList* ancestors, uint32_t declarationsStart)
{
    KKgc::RCList<Namespace>& items = ancestors->items();
    uint32_t length = items.length();
    // Nothing was declared here, so the children share the caller's list; the truncation after
    // each child keeps that harmless.
    if (length == declarationsStart)
        return ancestors;
    E4XNamespaceList* list = E4XNamespaceList::create(m_core->gc(), length);
    for (uint32_t i = 0; i < declarationsStart; ++i) {
        bool redeclared = false;
        for (uint32_t j = declarationsStart; j < length && !redeclared; ++j)
            redeclared = prefixesEqual(items.get(j)->prefix(), items.get(i)->prefix());
        if (!redeclared)
            list->items().add(items.get(i));
    }
    for (uint32_t j = declarationsStart; j < length; ++j)
        list->items().add(items.get(j));
    return list;
}

// Entries of the list from declarationsStart on are this element's own declarations. They are left
// in the list on return, and the caller cuts it back.
void XMLWriter::writeElement(const ElementE4XNode* element, E4XNamespaceList* ancestors, int32_t indent,
                             bool includeChildren)
{
    // The element's in-scope namespaces its ancestors did not declare yet.
    KKgc::RCList<Namespace>& list = ancestors->items();
    uint32_t declarationsStart = list.length();
    m_scratch->items().clear();
    // Below the node written, what the ancestors declare is already held in
    // the list: only the element's own declarations can add to it, and
    // walking every ancestor again would make deep trees quadratic.
    element->collectInScopeNamespaces(m_scratch, element == m_top);
    for (uint32_t i = 0, n = m_scratch->items().length(); i < n; ++i) {
        Namespace* ns = m_scratch->items().get(i);
        bool held = false;
        // Both URI and prefix must match. The same URI under a second prefix is declared as well,
        // and so is a known prefix bound to a new URI. The list's length is read afresh each time,
        // so a duplicate within m_scratch is caught too.
        for (uint32_t j = 0; j < list.length() && !held; ++j)
            held = urisEqual(list.get(j), ns) && prefixesEqual(list.get(j)->prefix(), ns->prefix());
        if (!held)
            list.add(ns);
    }
    // The namespaces of the element's name and of its attributes' names.
    Namespace* ns = namespaceOf(element, ancestors, true);
    // Called for its effect on the list alone: prefixes generated for attribute names must be in
    // it before the declarations are written.
    for (uint32_t i = 0, n = element->attributeCount(); i < n; ++i) {
        if (element->attributeAt(i)->localName())
            namespaceOf(element->attributeAt(i), ancestors, true);
    }
    m_out.push_back(u'<');
    writeQualifiedPrefix(ns);
    appendUnits(m_out, element->localName());
    // The attributes, then the namespace declarations.
    for (uint32_t i = 0, n = element->attributeCount(); i < n; ++i) {
        const E4XNode* attribute = element->attributeAt(i);
        if (!attribute->localName())
            continue;
        m_out.push_back(u' ');
        // The list already has what it needs by now, so nothing is generated while the attributes
        // are being written.
        writeQualifiedPrefix(namespaceOf(attribute, ancestors, false));
        appendUnits(m_out, attribute->localName());
        appendAscii(m_out, "=\"");
        appendEscapedAttributeValue(m_out, attribute->getValue());
        m_out.push_back(u'"');
    }
    for (uint32_t i = declarationsStart, n = list.length(); i < n; ++i) {
        Namespace* declared = list.get(i);
        if (hasEmptyURI(declared))
            continue;
        appendAscii(m_out, " xmlns");
        if (!isEmptyPrefix(declared->prefix())) {
            m_out.push_back(u':');
            if (isStringAtom(declared->prefix()))
                appendUnits(m_out, atomPointer<String>(declared->prefix()));
        }
        appendAscii(m_out, "=\"");
        appendUnits(m_out, declared->uri());
        m_out.push_back(u'"');
    }
    // No children: an empty-element tag.
    uint32_t children = element->childCount();
    if (children == 0) {
        appendAscii(m_out, "/>");
        return;
    }
    m_out.push_back(u'>');
    // Only the start tag is wanted, as for the debug text; no end tag follows.
    if (!includeChildren)
        return;
    bool pretty = m_settings.pretty();
    // A single text or CDATA child stays on the line of its tags, without line feeds or
    // indentation, so pretty printing adds no whitespace around it. Otherwise, with a prettyIndent
    // of 2, an element at indent 2 puts its children at 4 and its end tag back at 2.
    bool flat = children == 1 && element->childAt(0)->isKind(E4XNode::kTextOrCDATA);
    int32_t childIndent = (!flat && m_settings.prettyPrinting) ? m_settings.prettyIndent + indent : 0;
    E4XNamespaceList* inner = childAncestors(ancestors, declarationsStart);
    for (uint32_t i = 0; i < children; ++i) {
        if (pretty && !flat)
            lineFeed();
        uint32_t before = inner->items().length();
        writeNode(element->childAt(i), inner, childIndent, true);
        // Drops what this child declared, since its declarations are not in force for the next
        // sibling.
        truncate(inner, before);
    }
    if (pretty && !flat) {
        lineFeed();
        if (indent > 0)
            spaces(indent);
    }
    appendAscii(m_out, "</");
    writeQualifiedPrefix(ns);
    appendUnits(m_out, element->localName());
    m_out.push_back(u'>');
}

// A single node answers for itself. Of several, one element is enough to make the list not simple,
// even if that element holds nothing but text. An empty list is simple, so its string value is the
// empty string.
bool listHasSimpleContent(const E4XNode* const* items, uint32_t count)
{
    if (count == 1)
        return items[0]->hasSimpleContent();
    for (uint32_t i = 0; i < count; ++i) {
        if (items[i]->getKind() == E4XNode::kElement)
            return false;
    }
    return true;
}

// The concatenated string values of the nodes that are neither comments nor processing instructions.
template<class NodeAt>
String* joinedStringValues(OxmCore* core, uint32_t count, NodeAt nodeAt, const XMLSettings& settings,
                           Namespace* publicNamespace)
{
    // The values come from e4xToString, which calls back here for nodes with simple content. With
    // no nodes to join, the empty string is returned.
    String* result = core->strings().emptyString();
    for (uint32_t i = 0; i < count; ++i) {
        const E4XNode* node = nodeAt(i);
        if (!node->isKind(E4XNode::kCommentOrPI))
            result = String::concat(core, result, e4xToString(core, node, settings, publicNamespace));
    }
    return result;
}

} // namespace

// Picks the first entry with the name's URI, whatever its prefix, so the order of the list decides
// which prefix is used. Without a match, an empty URI yields a namespace with the empty prefix,
// and any other URI one with an undefined prefix, the sign for namespaceOf that a prefix must be
// generated.
Namespace* namespaceForName(OxmCore* core, const Multiname& name, const E4XNamespaceList* list)
{
    Namespace* ns = name.getNamespace(0);
    const KKgc::RCList<Namespace>& items = list->items();
    for (uint32_t i = 0, n = items.length(); i < n; ++i) {
        if (urisEqual(items.get(i), ns))
            return items.get(i);
    }
    if (hasEmptyURI(ns))
        return isEmptyPrefix(ns->prefix()) ? ns : newE4XNamespace(core, core->strings().emptyString()->toAtom(), ns->uri());
    return newE4XNamespace(core, kUndefinedAtom, ns->uri());
}

// Returns a new namespace with the same URI and a prefix that no entry of the list uses. The list
// itself is not changed: the caller must add the result, or the next call may choose the same
// prefix again.
Namespace* generatePrefixedNamespace(OxmCore* core, const Namespace* ns, const E4XNamespaceList* list)
{
    // The empty prefix while no namespace in scope has it.
    if (!hasPrefixInList(list, core->strings().emptyString()->toAtom()))
        return newE4XNamespace(core, core->strings().emptyString()->toAtom(), ns->uri());
    // Then "aaa" to "zzz", the first not taken; past "zzz" the prefixes go on as "ns0", "ns1", ...
    char prefix[16] = {'a', 'a', 'a', 0};
    for (;;) {
        // The last letter changes fastest: with the empty prefix and "aaa" taken, the result is
        // "aab". There are 26 * 26 * 26 = 17576 such candidates.
        for (char a = 'a'; a <= 'z'; ++a)
            for (char b = 'a'; b <= 'z'; ++b)
                for (char c = 'a'; c <= 'z'; ++c) {
                    prefix[0] = a, prefix[1] = b, prefix[2] = c;
                    String* candidate = core->strings().internStringLatin1(prefix, 3);
                    if (!hasPrefixInList(list, candidate->toAtom()))
                        return newE4XNamespace(core, candidate->toAtom(), ns->uri());
                }
        for (uint32_t i = 0;; ++i) {
            // The buffer of 16 is large enough: "ns", at most ten digits of a 32-bit number and
            // the terminator take 13.
            int length = std::snprintf(prefix, sizeof prefix, "ns%u", i);
            String* candidate = core->strings().internStringLatin1(prefix, length);
            if (!hasPrefixInList(list, candidate->toAtom()))
                return newE4XNamespace(core, candidate->toAtom(), ns->uri());
        }
    }
}

String* e4xToXMLString(OxmCore* core, const E4XNode* node, const XMLSettings& settings, Namespace* publicNamespace)
{
    XMLWriter writer(core, settings, publicNamespace);
    writer.write(node);
    return writer.result();
}

// Gives the node's kind, a space and the node's markup without its children.
String* e4xDebugText(OxmCore* core, const E4XNode* node, const XMLSettings& settings, Namespace* publicNamespace)
{
    XMLWriter writer(core, settings, publicNamespace);
    writer.writeText(node->kindName(core));
    writer.writeText(core->strings().oneCharString(u' '));
    writer.write(node, false);
    return writer.result();
}

// Attributes, text and CDATA give their value as it is, without escaping. Other nodes give markup
// unless their content is simple, in which case the values of their children are joined: "x", a
// comment and "y" become "xy".
String* e4xToString(OxmCore* core, const E4XNode* node, const XMLSettings& settings, Namespace* publicNamespace)
{
    if (node->isKind(E4XNode::kAttribute | E4XNode::kTextOrCDATA))
        return node->getValue();
    if (!node->hasSimpleContent())
        return e4xToXMLString(core, node, settings, publicNamespace);
    return joinedStringValues(
        core, node->childCount(), [node](uint32_t i) { return node->childAt(i); }, settings, publicNamespace);
}

// The items are separated by a line feed whether or not pretty printing is on, with none after the
// last.
String* e4xListToXMLString(OxmCore* core, const E4XNode* const* items, uint32_t count, const XMLSettings& settings,
                           Namespace* publicNamespace)
{
    XMLWriter writer(core, settings, publicNamespace);
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0)
            writer.lineFeed();
        writer.write(items[i]);
    }
    return writer.result();
}

String* e4xListToString(OxmCore* core, const E4XNode* const* items, uint32_t count, const XMLSettings& settings,
                        Namespace* publicNamespace)
{
    // The choice is made for the list as a whole: one element among several items turns all of
    // them into markup, including text that would otherwise be returned unescaped.
    if (!listHasSimpleContent(items, count))
        return e4xListToXMLString(core, items, count, settings, publicNamespace);
    return joinedStringValues(
        core, count, [items](uint32_t i) { return items[i]; }, settings, publicNamespace);
}

} // namespace qorex
