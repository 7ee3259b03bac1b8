/*
 * Answers reads and writes of the native properties on XML node and document objects. Each of two
 * name lists is registered with its own handler, and the call id carries both property and
 * direction: id / 2 is the place in the list, an even id reads and an odd one writes. A handler
 * first finds the record behind the receiver and does nothing without one. The handlers hold no
 * state of their own; values live in the node or document record, or are worked out by xmltree and
 * xmltext.
 */
#include "legacy/natives/XMLProperties.h"

#include "legacy/natives/Utf16Text.h"
#include "legacy/natives/XMLNode.h"
#include "legacy/natives/XMLText.h"
#include "legacy/natives/XMLTree.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "legacy/objects/ValueConversions.h"

#include <array>
#include <optional>

namespace legacy {

namespace {

// The order must match NodeProperty, as a name's index is cast to it. "nodeName" is at index 5, so
// id 10 reads it and id 11 writes it; a name added in one place only would shift all those after
// it.
constexpr std::array<const char*, 13> kNodeProperties = { "attributes", "childNodes", "firstChild", "lastChild",
    "nextSibling", "nodeName", "nodeType", "nodeValue", "parentNode", "previousSibling", "prefix", "localName",
    "namespaceURI" };
enum NodeProperty : int32_t {
    kAttributes,
    kChildNodes,
    kFirstChild,
    kLastChild,
    kNextSibling,
    kNodeName,
    kNodeType,
    kNodeValue,
    kParentNode,
    kPreviousSibling,
    kPrefix,
    kLocalName,
    kNamespaceURI,
};

// Paired by position with DocumentProperty in the same way: "status" at index 4 has ids 8 and 9.
constexpr std::array<const char*, 6> kDocumentProperties = { "contentType", "docTypeDecl", "ignoreWhite", "loaded",
    "status", "xmlDecl" };
enum DocumentProperty : int32_t { kContentType, kDocTypeDecl, kIgnoreWhite, kLoaded, kStatus, kXmlDecl };

// The caller chooses what absent text reads as: null for node properties, a default atom for
// document ones. Text that is present but empty still gives a string.
ScriptAtom textAtom(ScriptHeap& heap, std::optional<std::u16string_view> text, ScriptAtom absent)
{
    return text ? heap.string(utf8Of(*text)) : absent;
}

ScriptAtom nodeAtom(ScriptHeap& heap, TV2XMLNode* node)
{
    ScriptObject* object = node ? xmltree::scriptObject(heap, node) : nullptr;
    return object ? ScriptAtom::object(object) : ScriptAtom::null();
}

std::u16string stringOf(const NativeCall& call) { return utf16Of(atomToCString(call.arg(0), call.heap.rules())); }

// The name split at its first ":"; kept until the name changes.
TV2XMLNode::NameParts& namePartsOf(ScriptHeap& heap, TV2XMLNode* node, std::u16string_view name)
{
    TV2XMLNode::NameParts& parts = node->nameParts();
    // Prefix and local name are filled together, so testing one is enough. "svg:rect" splits into
    // "svg" and "rect", "a:b:c" into "a" and "b:c", and "rect" has an empty prefix.
    if (!parts.prefix) {
        const size_t colon = name.find(u':');
        parts.prefix = colon == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(0, colon));
        parts.localName = std::u16string(colon == std::u16string_view::npos ? name : name.substr(colon + 1));
    }
    // A prefix with no namespace is kept as an empty URI, so the search is not repeated at the
    // next read.
    if (!parts.namespaceURI)
        parts.namespaceURI = xmltree::namespaceForPrefix(heap, node, *parts.prefix).value_or(std::u16string());
    return parts;
}

class NodeProperties final : public NativeHandler {
public:
    void call(NativeCall& call) override
    {
        TV2XMLNode* node = xmlNodeOf(call.thisObject);
        if (!node)
            return;
        const auto property = NodeProperty(call.id / 2);
        // Writing undefined is ignored, so node.nodeValue = undefined leaves the text as it is.
        if (call.id % 2 == 0)
            get(call, node, property);
        else if (!call.arg(0).isUndefined())
            set(call, node, property);
    }

private:
    static void get(NativeCall& call, TV2XMLNode* node, NodeProperty property)
    {
        ScriptHeap& heap = call.heap;
        switch (property) {
        case kAttributes: call.result = ScriptAtom::object(xmltree::attributesObject(heap, node)); break;
        case kChildNodes: call.result = ScriptAtom::object(xmltree::childNodesArray(heap, node)); break;
        case kFirstChild: call.result = nodeAtom(heap, node->firstChild()); break;
        case kLastChild: call.result = nodeAtom(heap, node->lastChild()); break;
        case kNextSibling: call.result = nodeAtom(heap, node->nextSibling()); break;
        case kPreviousSibling: call.result = nodeAtom(heap, node->previousSibling()); break;
        case kParentNode: call.result = nodeAtom(heap, node->parent()); break;
        case kNodeName: call.result = textAtom(heap, node->name(), ScriptAtom::null()); break;
        case kNodeType: call.result = heap.number(node->type()); break;
        // This read can change the record: the first one on parsed text with references decodes
        // them and stores the result in the node.
        case kNodeValue: call.result = textAtom(heap, node->value(heap.contentVersion()), ScriptAtom::null()); break;
        case kPrefix:
        case kLocalName:
        case kNamespaceURI: {
            const auto name = node->name();
            // Only a node whose text is a name has these parts; a text node, for example, reads
            // null for all three.
            if (!name) {
                call.result = ScriptAtom::null();
                break;
            }
            const TV2XMLNode::NameParts& parts = namePartsOf(heap, node, *name);
            const std::u16string& part = property == kPrefix ? *parts.prefix : property == kLocalName ? *parts.localName : *parts.namespaceURI;
            call.result = heap.string(utf8Of(part));
            break;
        }
        }
    }

    static void set(NativeCall& call, TV2XMLNode* node, NodeProperty property)
    {
        ScriptHeap& heap = call.heap;
        switch (property) {
        case kAttributes:
            // The members are copied into a fresh object, so later changes to the script's own
            // object do not reach the node. The copy is filled before the node takes it, and a
            // value that is not an object changes nothing.
            if (ScriptObject* source = call.arg(0).objectValue()) {
                ScriptObject* copy = heap.makeObject();
                ScriptVariableIterator members(*source);
                while (const ScriptVariable* member = members.next())
                    if (!member->isEmpty())
                        copy->setVariable(member->nameAtom(), member->value.plain());
                node->setAttributes(copy);
            }
            break;
        // A node holds one text, so naming a text node replaces its value, and nodeValue then
        // reads null.
        case kNodeName: node->setName(stringOf(call)); break;
        case kNodeValue: node->setValue(stringOf(call)); break;
        // The other properties are read-only; writing them has no effect and reports nothing.
        default: break;
        }
    }
};

class DocumentProperties final : public NativeHandler {
public:
    void call(NativeCall& call) override
    {
        TV2XMLDocument* document = xmlDocumentOf(call.thisObject);
        if (!document)
            return;
        const auto property = DocumentProperty(call.id / 2);
        // As with node properties, an undefined value is not stored, so the field keeps what it
        // had.
        if (call.id % 2 == 0)
            get(call, document, property);
        else if (!call.arg(0).isUndefined())
            set(call, document, property);
    }

private:
    static void get(NativeCall& call, TV2XMLDocument* document, DocumentProperty property)
    {
        ScriptHeap& heap = call.heap;
        switch (property) {
        // Reads the type in effect rather than the field, so a document that was not given one
        // still answers with the prototype's type or the default.
        case kContentType: call.result = heap.string(utf8Of(xmltext::defaultContentType(heap, document))); break;
        case kDocTypeDecl: call.result = textAtom(heap, document->doctype, ScriptAtom()); break;
        // Gives the rule in effect, inherited or its own, so a script sees true or false and not
        // the state for "not set".
        case kIgnoreWhite: call.result = ScriptAtom::boolean(xmltext::ignoreWhite(document)); break;
        // Until a value is stored, this reads as a default atom, which is distinct from false.
        case kLoaded: call.result = document->loaded ? ScriptAtom::boolean(*document->loaded) : ScriptAtom(); break;
        case kStatus: call.result = heap.number(document->status); break;
        case kXmlDecl: call.result = textAtom(heap, document->xmlDeclaration, ScriptAtom()); break;
        }
    }

    static void set(NativeCall& call, TV2XMLDocument* document, DocumentProperty property)
    {
        const ConversionRules rules = call.heap.rules();
        switch (property) {
        case kContentType:
            document->contentType = stringOf(call);
            // Clearing the flag makes the stored type count from now on, even if it is an empty
            // string.
            document->contentTypeIsDefault = false;
            break;
        case kDocTypeDecl: document->doctype = stringOf(call); break;
        case kIgnoreWhite:
            // Either value replaces the "not set" state, after which the prototype is no longer
            // asked. Nodes already parsed stay as they are; the next parse picks the setting up.
            document->ignoreWhiteState = atomToBoolean(call.arg(0), rules) ? TV2XMLDocument::kIgnoreWhite : TV2XMLDocument::kKeepWhite;
            break;
        case kLoaded: document->loaded = atomToBoolean(call.arg(0), rules); break;
        // A status written by script lasts until the next parse, which stores its own.
        case kStatus: document->status = atomToInt(call.arg(0), rules); break;
        case kXmlDecl: document->xmlDeclaration = stringOf(call); break;
        }
    }
};

// Objects are given the address of these handlers, so they have static lifetime and one instance
// serves every object.
NodeProperties g_nodeProperties;
DocumentProperties g_documentProperties;

} // namespace

void offerNodeProperties(ScriptObject* object) { object->addNativeProperties(kNodeProperties, &g_nodeProperties, 0); }

void offerDocumentProperties(ScriptObject* object)
{
    // Both lists number their ids from 0, and separate handlers keep them apart: id 2 reads
    // docTypeDecl in this one and childNodes in the other.
    object->addNativeProperties(kDocumentProperties, &g_documentProperties, 0);
    offerNodeProperties(object);
}

} // namespace legacy
