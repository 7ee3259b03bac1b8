/*
 * Carries out script calls on XML, XMLNode and load-variables objects, chosen by the call's method
 * id. XMLNatives::call sorts the ids three ways: constructors work on the receiver object itself,
 * the create and parse methods need a document behind the receiver, and the rest need a node.
 * Without the needed record the call does nothing. Text comes in as UTF-8, is held by the nodes as
 * UTF-16, and is turned back on the way out. Changes to the tree go through xmltree, parsing and
 * serialising through xmltext.
 */
#include "legacy/natives/XMLNatives.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/natives/Utf16Text.h"
#include "legacy/natives/XMLNode.h"
#include "legacy/natives/XMLProperties.h"
#include "legacy/natives/XMLText.h"
#include "legacy/natives/XMLTree.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

namespace legacy {

namespace {

// A receiver a constructor may (re)make: a plain object, or an XML or
// XMLNode object.
bool constructible(const ScriptObject* object)
{
    return object && (object->isPlainObject() || xmlNodeOf(object));
}

ScriptAtom stringAtom(ScriptHeap& heap, const std::u16string& text) { return heap.string(utf8Of(text)); }

// Gives a default atom, not null, when the node has no object to show.
ScriptAtom objectOf(ScriptHeap& heap, TV2XMLNode* node)
{
    ScriptObject* object = xmltree::scriptObject(heap, node);
    return object ? ScriptAtom::object(object) : ScriptAtom();
}

// Leaves the receiver as it was unless both arguments are present and defined. Type 1 takes the
// text as the node's name; another type, such as 3, takes it as the value.
void constructNode(NativeCall& call)
{
    const PreconvertedArgs<2> args(call, { Preconversion::Number, Preconversion::String });
    if (!constructible(call.thisObject) || args.given() < 2 || args[0].isUndefined() || args[1].isUndefined())
        return;
    ScriptHeap& heap = call.heap;
    const int32_t type = atomToInt(args[0], heap.rules());
    TV2XMLNode* node = TV2XMLNode::make(heap, uint8_t(type));
    std::u16string text = utf16Of(atomToCString(args[1], heap.rules()));
    if (type == TV2XMLNode::kElement)
        node->setName(std::move(text));
    else
        node->setValue(std::move(text));
    xmltree::attach(call.thisObject, node);
    offerNodeProperties(call.thisObject);
}

void nodeMethod(NativeCall& call, TV2XMLNode* node)
{
    ScriptHeap& heap = call.heap;
    const ConversionRules rules = heap.rules();
    switch (call.id) {
    case XMLNatives::kCloneNode: {
        const PreconvertedArgs<1> args(call, { Preconversion::Primitive });
        call.result = objectOf(heap, xmltree::cloneNode(heap, node, atomToBoolean(args[0], rules)));
        break;
    }
    case XMLNatives::kRemoveNode: xmltree::removeFromParent(heap, node); break;
    case XMLNatives::kInsertBefore: {
        // Both arguments must be given, and a null second one leaves the tree alone. A second
        // argument that is some other kind of object sends the child to the end: insertBefore(a,
        // null) does nothing, while insertBefore(a, {}) appends a.
        if (call.args.size() < 2)
            break;
        TV2XMLNode* child = xmlNodeOf(call.arg(0).objectValue());
        const ScriptAtom before = call.arg(1);
        if (!child || before.isNull())
            break;
        if (TV2XMLNode* beforeNode = xmlNodeOf(before.objectValue()))
            xmltree::insertBefore(heap, node, child, beforeNode);
        else
            xmltree::appendChild(heap, node, child);
        break;
    }
    case XMLNatives::kAppendChild:
        if (TV2XMLNode* child = xmlNodeOf(call.arg(0).objectValue()))
            xmltree::appendChild(heap, node, child);
        break;
    case XMLNatives::kHasChildNodes: call.result = ScriptAtom::boolean(node->hasChildren()); break;
    case XMLNatives::kToString:
        // A document is serialised by its own function, and the isDocument test is what makes the
        // downcast valid.
        call.result = stringAtom(heap, node->isDocument() ? xmltext::documentToString(heap, static_cast<TV2XMLDocument*>(node))
                                                          : xmltext::serialize(heap, node));
        break;
    case XMLNatives::kNamespaceForPrefix: {
        const PreconvertedArgs<1> args(call, { Preconversion::String });
        // Null is set first so that a missing argument, an unknown prefix and an empty URI all
        // give the same answer.
        call.result = ScriptAtom::null();
        if (args.given() < 1 || args[0].isUndefined())
            break;
        const auto uri = xmltree::namespaceForPrefix(heap, node, utf16Of(atomToCString(args[0], rules)));
        if (uri && !uri->empty())
            call.result = stringAtom(heap, *uri);
        break;
    }
    case XMLNatives::kPrefixForNamespace: {
        const PreconvertedArgs<1> args(call, { Preconversion::String });
        // Unlike the lookup by prefix, a missing argument leaves the result untouched here; null
        // is kept for a namespace that was not found, and an empty prefix comes back as an empty
        // string.
        if (args.given() < 1 || args[0].isUndefined())
            break;
        const auto prefix = xmltree::prefixForNamespace(heap, node, utf16Of(atomToCString(args[0], rules)));
        call.result = prefix ? stringAtom(heap, *prefix) : ScriptAtom::null();
        break;
    }
    default: break;
    }
}

void documentMethod(NativeCall& call, TV2XMLDocument* document)
{
    ScriptHeap& heap = call.heap;
    const PreconvertedArgs<1> args(call, { Preconversion::String });
    // The three methods share one required string, so parseXML without an argument keeps the
    // existing tree.
    if (args.given() < 1 || args[0].isUndefined())
        return;
    std::u16string text = utf16Of(atomToCString(args[0], heap.rules()));
    switch (call.id) {
    case XMLNatives::kCreateElement:
    case XMLNatives::kCreateTextNode: {
        const bool element = call.id == XMLNatives::kCreateElement;
        // The document only admits the call. The new node gets no parent here and stays outside
        // the tree until a script inserts it.
        TV2XMLNode* node = TV2XMLNode::make(heap, element ? TV2XMLNode::kElement : TV2XMLNode::kText);
        if (element)
            node->setName(std::move(text));
        else
            node->setValue(std::move(text));
        call.result = objectOf(heap, node);
        break;
    }
    case XMLNatives::kParseXML: xmltext::parse(heap, document, std::move(text)); break;
    default: break;
    }
}

} // namespace

bool makeXmlDocument(ScriptHeap& heap, ScriptObject* object, std::string_view text)
{
    if (!constructible(object))
        return false;
    TV2XMLDocument* document = TV2XMLDocument::make(heap);
    // Attaching comes before parsing because the parse asks the document for its script object,
    // both to find an inherited ignoreWhite and to store nodes by id; without that object it skips
    // both.
    xmltree::attach(object, document);
    offerDocumentProperties(object);
    xmltext::parse(heap, document, utf16Of(text));
    return true;
}

std::string xmlTextOf(ScriptHeap& heap, ScriptObject* object)
{
    TV2XMLNode* node = xmlNodeOf(object);
    if (!node)
        return {};
    // Documents are tried first, since xmlNodeOf accepts them too and would send them down the
    // plain node path.
    if (TV2XMLDocument* document = xmlDocumentOf(object))
        return utf8Of(xmltext::documentToString(heap, document));
    return utf8Of(xmltext::serialize(heap, node));
}

void XMLNatives::call(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    switch (call.id) {
    case kNodeConstructor: constructNode(call); return;
    case kDocumentConstructor: {
        const PreconvertedArgs<1> args(call, { Preconversion::String });
        // A missing or undefined argument parses as empty text, so the receiver still becomes a
        // document.
        const std::string text = args.has(0) && !args[0].isUndefined() ? atomToCString(args[0], heap.rules()) : std::string();
        makeXmlDocument(heap, call.thisObject, text);
        return;
    }
    case kLoadVariablesConstructor:
        if (call.thisObject && call.thisObject->isPlainObject())
            call.thisObject->setKind(kLoadVariablesKind);
        return;
    case kCreateElement:
    case kCreateTextNode:
    case kParseXML:
        if (TV2XMLDocument* document = xmlDocumentOf(call.thisObject))
            documentMethod(call, document);
        return;
    // Document objects reach the node methods here as well, because xmlNodeOf accepts both kinds.
    // An id that nodeMethod does not list has no effect.
    default:
        if (TV2XMLNode* node = xmlNodeOf(call.thisObject))
            nodeMethod(call, node);
        return;
    }
}

} // namespace legacy
