// The compiled half of XMLNode and XMLDocument: the tree operations over the
// sibling and child links, the _childNodes cache they keep in step, the
// namespace lookups over "xmlns" attributes, the writer and parseXML over
// the pull parser's tokens.
//
// insertBefore has no ancestor test, so content can link a node below
// itself. Every walk along the links therefore polls for interrupts (a
// cycle ends at the script time limit), and toString and cloneNode, which
// recurse through the tree, check the native stack on entry (a cycle or a
// very deep tree ends in the stack-overflow error).

#include "player/library/legacyxml/LegacyXmlNatives.h"
#include "scriptblocks/player/classes/XMLDocument.h"
#include "scriptblocks/player/classes/XMLNode.h"
#include "scriptblocks/player/ids/XMLParserIds.h"
#include "scriptblocks/player/ids/XMLTagIds.h"

#include "vm/builtins/legacyxml/XMLPullParser.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

#include <cstdint>

namespace qorex::scriptblocks::player {

namespace {

using Node = XMLNodeSlots;
using Doc = XMLDocumentSlots;

// The one type whose text is a name. init, cloneNode and toString treat every other type number
// like text, with its content in nodeValue.
constexpr uint32_t kElementNode = 1;
constexpr uint32_t kTextNode = 3;

// Token kinds of the pull parser.
constexpr uint32_t kTokenElement = 1;
constexpr uint32_t kTokenText = 3;
constexpr uint32_t kTokenCdata = 4;
constexpr uint32_t kTokenDocType = 10;
constexpr uint32_t kTokenXmlDeclaration = 13;

// Parser statuses.
constexpr int32_t kNoError = 0;
// The regular end of the token loop, not a failure, which is why the error table below has no row
// for it.
constexpr int32_t kEndOfDocument = -1;
// parseXML also sets this and the next status itself, from the state of the open elements, so both
// need a row in the table.
constexpr int32_t kUnterminatedElement = -9;
constexpr int32_t kElementNeverBegun = -10;

// The error each failed status raises, as plain Error.
struct StatusError {
    int32_t status;
    int32_t errorId;
};
// For example, status -9 raises error 1096 and -10 raises 2070; a status without a row raises
// kUnknownStatusError.
constexpr StatusError kStatusErrors[] = {
    {-2, 1091}, {-3, 1092}, {-4, 1093}, {-5, 1094}, {-6, 1090},
    {-7, 1000}, {-8, 1095}, {-9, 1096}, {-10, 2070},
};
constexpr int32_t kUnknownStatusError = 2071;
// insertBefore raises this for a reference node that is not its child, and also for a new node
// that already is one.
constexpr int32_t kBeforeNotAChild = 2102;
constexpr int32_t kRecursiveChild = 2103;

constinit script::Literal kOpen {"<"};
constinit script::Literal kClose {">"};
constinit script::Literal kSelfClose {" />"};
constinit script::Literal kEndOpen {"</"};
constinit script::Literal kAttributeOpen {"=\""};
constinit script::Literal kQuote {"\""};
constinit script::Literal kSpace {" "};
constinit script::Literal kDeclarationOpen {"<?"};
constinit script::Literal kDeclarationClose {"?>"};
constinit script::Literal kEmptyDocument {"<>"};

// Properties by a name made at run time (dynamic names are interned first).
void setNamed(script::Env env, Atom object, String* name, Atom value)
{
    env.toplevel()->setPublicProperty(object, CoreStrings::of(env.core()).internString(name), value);
}

String* cat(script::Env env, String* a, String* b) { return String::concat(env.core(), a, b); }
String* cat(script::Env env, String* a, const script::Literal& b) { return cat(env, a, script::literal(env, b)); }
String* empty(script::Env env) { return CoreStrings::of(env.core()).emptyString(); }

Atom atomOf(OxmObject* object) { return object ? object->atom() : kNullObjectAtom; }

[[noreturn]] void raiseError(script::Env env, int32_t id) { env.toplevel()->throwError(id); }

// Goes through the script-visible constructor, so XMLNodeBodies::instanceInit runs and the type
// decides whether the value becomes the name or the node value. The result has no parent.
OxmObject* newNode(script::Env env, uint32_t type, String* value)
{
    const Atom cls = script::global(env, classes::XMLNode::names::self);
    return atomPointer<OxmObject>(script::construct(env, cls, {script::toAtom(env, type), script::toAtom(env, value)}));
}

OxmObject* newObjectOf(script::Env env, uint32_t className)
{
    return atomPointer<OxmObject>(script::construct(env, script::global(env, className)));
}

// The cast tests nothing, so pass only a child cache or a newly made array.
ArrayObject* asArray(OxmObject* object) { return static_cast<ArrayObject*>(object); }

// The index of 'node' in the cache, -1 when absent.
int32_t cacheIndexOf(script::Env env, OxmObject* cache, OxmObject* node)
{
    ArrayObject* array = asArray(cache);
    for (uint32_t i = 0, n = array->getLength(); i < n; ++i) {
        // Equal atoms mean the same node object; two nodes with equal content do not match.
        if (array->getUintProperty(i) == node->atom())
            return int32_t(i);
        script::pollInterrupts(env);
    }
    return -1;
}

// Calls 'visit' (name, value) for each enumerable property of an attribute
// object, in for-in order; values that are no objects have none.
template<class Visit>
void forEachAttribute(script::Env env, Atom attributes, Visit&& visit)
{
    if (!isObjectAtom(attributes))
        return;
    OxmObject* object = atomPointer<OxmObject>(attributes);
    // Index 0 starts the enumeration, and a result that is not positive ends it.
    for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
        // A visitor that returns true stops the walk. Lookups use this to keep the first match,
        // while copying and writing return false to see every attribute.
        if (visit(script::toString(env, object->nextName(i)), object->nextValue(i)))
            return;
        script::pollInterrupts(env);
    }
}

bool startsWithXmlns(String* name) { return name->length() >= 5 && String::matchesLatin1At(name, "xmlns", 5, 0); }
// "xmlns:a" has the colon at index 5 and declares prefix "a"; plain "xmlns" is too short and
// declares the default namespace.
bool hasPrefixColon(String* name) { return name->length() > 5 && name->codeUnitAt(5) == u':'; }

// The text of 'name' after its sixth character: the prefix an "xmlns:"
// attribute declares.
String* declaredPrefix(script::Env env, String* name) { return String::makeSubstring(env.core(), name, 6, name->length()); }

// Links a node without a parent after the last child of 'parent'.
void linkLast(OxmObject* parent, OxmObject* node)
{
    // The node's old neighbours are not updated here, so it must already be detached. appendChild
    // calls removeNode first, and the parser passes nodes it has just made.
    OxmObject* last = Node::get_lastChild(parent);
    Node::set_previousSibling(node, last);
    Node::set_nextSibling(node, nullptr);
    Node::set_parentNode(node, parent);
    if (last)
        Node::set_nextSibling(last, node);
    else
        Node::set_firstChild(parent, node);
    Node::set_lastChild(parent, node);
    // A parent whose child list was not yet read has no cache, and none is made here:
    // get_childNodes later builds it from the links.
    if (OxmObject* cache = Node::get__childNodes(parent)) {
        Atom a = node->atom();
        asArray(cache)->push(&a, 1);
    }
}

// appendChild of a node the parser has just made: the document's own
// method (a subclass may override it); below the document, where every
// node is the parser's, the link itself, since a new node is nobody's
// ancestor (the ancestor walk would make a deep document quadratic).
void appendParsed(script::Env env, OxmObject* document, OxmObject* current, OxmObject* node)
{
    if (current == document)
        script::callMethod(env, current, classes::XMLNode::appendChild, {node->atom()});
    else
        linkLast(current, node);
}

} // namespace

// ---- XMLNode ----

void XMLNodeBodies::instanceInit(script::Env env, OxmObject* self, uint32_t type, String* value)
{
    // Null means that no attribute object exists yet; get_attributes makes one on first read.
    Node::set__attributes(self, kNullObjectAtom);
    init(env, self, type, value);
}

void XMLNodeBodies::init(script::Env, OxmObject* self, uint32_t type, String* value)
{
    // Only one of nodeName and nodeValue is written, the other keeps what it had.
    Node::set_nodeType(self, type);
    if (type == kElementNode)
        Node::set_nodeName(self, value);
    else
        Node::set_nodeValue(self, value);
}

bool XMLNodeBodies::hasChildNodes(script::Env, OxmObject* self) { return Node::get_firstChild(self) != nullptr; }

OxmObject* XMLNodeBodies::get_childNodes(script::Env env, OxmObject* self)
{
    // The first read builds the array from the sibling links. Later reads return the same array,
    // which linkLast, insertBefore and removeNode edit in place, so a list that script holds
    // follows the tree.
    if (!Node::get__childNodes(self)) {
        ArrayObject* cache = asArray(atomPointer<OxmObject>(script::newArray(env)));
        Node::set__childNodes(self, cache);
        for (OxmObject* child = Node::get_firstChild(self); child; child = Node::get_nextSibling(child)) {
            Atom a = child->atom();
            cache->push(&a, 1);
            script::pollInterrupts(env);
        }
    }
    return Node::get__childNodes(self);
}

Atom XMLNodeBodies::get_attributes(script::Env env, OxmObject* self)
{
    // Undefined counts as missing too, since script can assign any value. toString and the
    // namespace lookups read the slot directly and so do not create an object just by looking.
    if (isNullOrUndefinedAtom(Node::get__attributes(self)))
        Node::set__attributes(self, script::newObject(env));
    return Node::get__attributes(self);
}

void XMLNodeBodies::set_attributes(script::Env, OxmObject* self, Atom value) { Node::set__attributes(self, value); }

void XMLNodeBodies::appendChild(script::Env env, OxmObject* self, OxmObject* node)
{
    // The walk starts at self, so a node can be appended neither to itself nor to one of its
    // descendants. A null node matches nothing here and is refused after the loop.
    for (OxmObject* up = self; up; up = Node::get_parentNode(up)) {
        if (up == node)
            raiseError(env, kRecursiveChild);
        script::pollInterrupts(env);
    }
    if (!node)
        env.toplevel()->throwNullOrUndefined(kNullObjectAtom);
    // A node that is already a child keeps its place: appending a to the children a, b leaves a,
    // b.
    if (Node::get_parentNode(node) == self)
        return;
    // Takes the node out of its old parent's links and cache, which linkLast relies on. The call
    // goes through the method, so an override runs.
    script::callMethod(env, node, classes::XMLNode::removeNode);
    linkLast(self, node);
}

void XMLNodeBodies::insertBefore(script::Env env, OxmObject* self, OxmObject* node, OxmObject* before)
{
    if (!before) {
        script::callMethod(env, self, classes::XMLNode::appendChild, {atomOf(node)});
        return;
    }
    // The order of the tests decides the error. With a wrong reference node, a null node raises
    // 2102 and its parent is not read; with a right one, it raises the null error.
    const bool beforeIsChild = Node::get_parentNode(before) == self;
    if (beforeIsChild && !node)
        env.toplevel()->throwNullOrUndefined(kNullObjectAtom);
    if (!beforeIsChild || Node::get_parentNode(node) == self)
        raiseError(env, kBeforeNotAChild);
    script::callMethod(env, node, classes::XMLNode::removeNode);
    // With children a, c and b inserted before c, previous is a: a's next and c's previous become
    // b. If there is no previous, the node becomes the first child. lastChild needs no change,
    // because the reference node still follows.
    OxmObject* previous = Node::get_previousSibling(before);
    Node::set_previousSibling(node, previous);
    Node::set_nextSibling(node, before);
    if (previous)
        Node::set_nextSibling(previous, node);
    else
        Node::set_firstChild(self, node);
    Node::set_previousSibling(before, node);
    Node::set_parentNode(node, self);
    if (OxmObject* cache = Node::get__childNodes(self)) {
        // The cache is searched for the reference node, and inserting at its index moves it one
        // place back, as in the links.
        const int32_t index = cacheIndexOf(env, cache, before);
        if (index < 0)
            raiseError(env, kBeforeNotAChild);
        asArray(cache)->insertAt(index, node->atom());
    }
}

void XMLNodeBodies::removeNode(script::Env env, OxmObject* self)
{
    OxmObject* parent = Node::get_parentNode(self);
    // A detached node has no place in any list, so there is nothing to undo.
    if (!parent)
        return;
    OxmObject* previous = Node::get_previousSibling(self);
    OxmObject* next = Node::get_nextSibling(self);
    // Each side is closed by a neighbour or, at an end, by the parent's own pointer. Removing an
    // only child sets both firstChild and lastChild to null.
    if (previous)
        Node::set_nextSibling(previous, next);
    else
        Node::set_firstChild(parent, next);
    if (next)
        Node::set_previousSibling(next, previous);
    else
        Node::set_lastChild(parent, previous);
    if (OxmObject* cache = Node::get__childNodes(parent)) {
        const int32_t index = cacheIndexOf(env, cache, self);
        if (index >= 0)
            asArray(cache)->removeAt(index);
    }
    // Cleared after the neighbours are joined, as their new links come from these fields. The
    // node's own children stay linked to it, so a whole subtree moves as one.
    Node::set_parentNode(self, nullptr);
    Node::set_previousSibling(self, nullptr);
    Node::set_nextSibling(self, nullptr);
}

OxmObject* XMLNodeBodies::cloneNode(script::Env env, OxmObject* self, bool deep)
{
    script::checkNativeStack(env);
    const uint32_t type = Node::get_nodeType(self);
    // Name or value is picked by type, to match the field that the constructor will fill.
    OxmObject* clone = newNode(env, type, type == kElementNode ? Node::get_nodeName(self) : Node::get_nodeValue(self));
    const Atom attributes = Node::get__attributes(self);
    // The clone gets an attribute object of its own, so adding or changing an attribute on one
    // node does not show on the other. The values themselves are shared.
    if (!isNullAtom(attributes)) {
        const Atom copy = script::newObject(env);
        Node::set__attributes(clone, copy);
        forEachAttribute(env, attributes, [&](String* name, Atom value) {
            setNamed(env, copy, name, value);
            return false;
        });
    }
    if (deep) {
        for (OxmObject* child = Node::get_firstChild(self); child; child = Node::get_nextSibling(child)) {
            // Children are cloned and appended by method call, so overrides apply on every level.
            // The copy returned to the first caller has neither parent nor siblings.
            const Atom copy = script::callMethod(env, child, classes::XMLNode::cloneNode, {kTrueAtom});
            script::callMethod(env, clone, classes::XMLNode::appendChild, {copy});
            script::pollInterrupts(env);
        }
    }
    return clone;
}

String* XMLNodeBodies::toString(script::Env env, OxmObject* self)
{
    script::checkNativeStack(env);
    // Text has no tags or children to write, only its escaped value.
    if (Node::get_nodeType(self) != kElementNode)
        return qorex::escapeXML(env.core(), Node::get_nodeValue(self));
    String* name = Node::get_nodeName(self);
    String* out = empty(env);
    // A null name leaves out the opening and closing tags, while the children are still written.
    if (name)
        out = cat(env, cat(env, out, kOpen), name);
    forEachAttribute(env, Node::get__attributes(self), [&](String* attribute, Atom value) {
        out = cat(env, cat(env, cat(env, out, kSpace), attribute), kAttributeOpen);
        out = cat(env, cat(env, out, qorex::escapeXML(env.core(), script::toString(env, value))), kQuote);
        return false;
    });
    const bool children = Node::get_firstChild(self) != nullptr;
    // The opening tag can be finished only now, since the child links decide between a plain close
    // and the self-closing form, which gets no end tag.
    if (name)
        out = cat(env, out, children ? kClose : kSelfClose);
    if (children) {
        for (OxmObject* child = Node::get_firstChild(self); child; child = Node::get_nextSibling(child)) {
            out = cat(env, out, script::toString(env, script::callMethod(env, child, classes::XMLNode::toString)));
            script::pollInterrupts(env);
        }
        if (name)
            out = cat(env, cat(env, cat(env, out, kEndOpen), name), kClose);
    }
    return out;
}

String* XMLNodeBodies::getNamespaceForPrefix(script::Env env, OxmObject* self, String* prefix)
{
    // The search begins at the node itself and goes up, so the nearest declaration hides those of
    // the ancestors.
    for (OxmObject* node = self; node; node = Node::get_parentNode(node)) {
        String* found = nullptr;
        forEachAttribute(env, Node::get__attributes(node), [&](String* name, Atom value) {
            if (!startsWithXmlns(name))
                return false;
            // Prefix "a" matches "xmlns:a", and the empty prefix matches the default declaration.
            // A null prefix matches neither, so the result is null.
            const bool matches = hasPrefixColon(name) ? String::equalsNullable(declaredPrefix(env, name), prefix)
                                                      : prefix && prefix->isEmpty();
            if (matches)
                found = script::toString(env, value);
            return matches;
        });
        if (found)
            return found;
        script::pollInterrupts(env);
    }
    return nullptr;
}

String* XMLNodeBodies::getPrefixForNamespace(script::Env env, OxmObject* self, String* ns)
{
    // The reverse lookup, nearest node first. If one node declares the namespace twice, the first
    // in enumeration order gives the prefix.
    for (OxmObject* node = self; node; node = Node::get_parentNode(node)) {
        String* found = nullptr;
        forEachAttribute(env, Node::get__attributes(node), [&](String* name, Atom value) {
            if (!startsWithXmlns(name) || !script::equals(env, value, script::toAtom(env, ns)))
                return false;
            // The empty string reports the default declaration, which callers can tell from null,
            // the answer when nothing matches.
            found = hasPrefixColon(name) ? declaredPrefix(env, name) : empty(env);
            return true;
        });
        if (found)
            return found;
        script::pollInterrupts(env);
    }
    return nullptr;
}

String* XMLNodeBodies::get_localName(script::Env env, OxmObject* self)
{
    String* name = Node::get_nodeName(self);
    if (!name)
        return nullptr;
    const int32_t colon = String::indexOfCharCode(name, u':', 0, name->length());
    // Split at the first colon: "a:b" gives "b", "a:b:c" gives "b:c", and a name without a colon
    // is returned itself.
    return colon < 0 ? name : String::makeSubstring(env.core(), name, colon + 1, name->length());
}

String* XMLNodeBodies::get_prefix(script::Env env, OxmObject* self)
{
    String* name = Node::get_nodeName(self);
    if (!name)
        return nullptr;
    const int32_t colon = String::indexOfCharCode(name, u':', 0, name->length());
    // Without a colon the prefix is empty, not null, which makes get_namespaceURI look for the
    // default namespace.
    return colon < 0 ? empty(env) : String::makeSubstring(env.core(), name, 0, colon);
}

String* XMLNodeBodies::get_namespaceURI(script::Env env, OxmObject* self)
{
    if (!Node::get_nodeName(self))
        return nullptr;
    // Both steps are method calls, so a subclass that overrides the prefix or the lookup changes
    // this result too.
    const Atom prefix = script::callMethod(env, self, classes::XMLNode::get_prefix);
    return script::coerceString(env, script::callMethod(env, self, classes::XMLNode::getNamespaceForPrefix, {prefix}));
}

// ---- XMLDocument ----

void XMLDocumentBodies::instanceInit(script::Env env, OxmObject* self, String* source)
{
    Doc::set_xmlDecl(self, kNullObjectAtom);
    Doc::set_docTypeDecl(self, kNullObjectAtom);
    Doc::set_idMap(self, script::newObject(env));
    Atom argv[3] = {self->atom(), script::toAtom(env, kElementNode), empty(env)->toAtom()};
    env.methodEnv()->vtable()->base()->init()->invoke(2, argv);
    // The base initializer has just stored the empty string as the name. With null instead, no end
    // tag in the parse below can match the document itself.
    Node::set_nodeName(self, nullptr);
    // A null source leaves a document without children, ready for a later parseXML.
    if (source)
        script::callMethod(env, self, classes::XMLDocument::parseXML, {source->toAtom()});
}

// The document is not used: the new node belongs to no tree until it is appended.
OxmObject* XMLDocumentBodies::createElement(script::Env env, OxmObject*, String* name) { return newNode(env, kElementNode, name); }

OxmObject* XMLDocumentBodies::createTextNode(script::Env env, OxmObject*, String* text) { return newNode(env, kTextNode, text); }

namespace {

// What a failed parse leaves: an empty element without links; the
// declarations collected so far stay.
void resetToEmptyElement(script::Env env, OxmObject* self)
{
    Node::set_nodeType(self, kElementNode);
    Node::set_firstChild(self, nullptr);
    Node::set_lastChild(self, nullptr);
    Node::set_parentNode(self, nullptr);
    Node::set_previousSibling(self, nullptr);
    Node::set_nextSibling(self, nullptr);
    // Emptied in place, so a child list that script already holds becomes empty as well.
    if (OxmObject* cache = Node::get__childNodes(self))
        asArray(cache)->setLength(0);
    Node::set__attributes(self, kNullObjectAtom);
    Node::set_nodeName(self, empty(env));
    Node::set_nodeValue(self, nullptr);
}

[[noreturn]] void raiseStatus(script::Env env, int32_t status)
{
    for (const StatusError& row : kStatusErrors) {
        if (row.status == status)
            raiseError(env, row.errorId);
    }
    raiseError(env, kUnknownStatusError);
}

} // namespace

void XMLDocumentBodies::parseXML(script::Env env, OxmObject* self, String* source)
{
    // 1. Reset; the old children keep their links, idMap keeps its ids.
    Node::set_firstChild(self, nullptr);
    Node::set_lastChild(self, nullptr);
    // An existing array is reused and refilled by the parse, so a list read before it shows the
    // new children afterwards.
    if (OxmObject* cache = Node::get__childNodes(self))
        asArray(cache)->setLength(0);
    else
        Node::set__childNodes(self, asArray(atomPointer<OxmObject>(script::newArray(env))));
    Node::set__attributes(self, kNullObjectAtom);
    Doc::set_xmlDecl(self, kNullObjectAtom);
    Doc::set_docTypeDecl(self, kNullObjectAtom);

    // 2. Tokens until the first non-zero status.
    auto* parser = static_cast<XMLParserObject*>(newObjectOf(env, classes::XMLParser::names::self));
    parser->startParse(source, Doc::get_ignoreWhite(self));
    // One tag object serves the whole parse: getNext fills it again for each token, so its fields
    // must be read before the next call.
    auto* tag = static_cast<XMLTagObject*>(newObjectOf(env, classes::XMLTag::names::self));
    // The innermost element still open, which receives new nodes. It starts as the document and
    // must be the document again at the end.
    OxmObject* current = self;
    // A mismatched end tag is only noted here and parsing goes on, so a later parser failure is
    // reported in its place.
    int32_t pending = kNoError;
    int32_t status = parser->getNext(tag);
    for (; status == kNoError; status = parser->getNext(tag)) {
        // 3. By token kind.
        switch (tag->get_type()) {
        // Both become text nodes, so the tree does not record which text came from a CDATA
        // section.
        case kTokenText:
        case kTokenCdata:
            appendParsed(env, self, current, newNode(env, kTextNode, tag->get_value()));
            break;
        case kTokenDocType:
            // A later document type replaces an earlier one, while XML declarations are strung
            // together below.
            Doc::set_docTypeDecl(self, script::toAtom(env, tag->get_value()));
            break;
        case kTokenXmlDeclaration: {
            // Null becomes the empty string first, so that the text conversion below starts from
            // nothing and further declarations are appended.
            if (isNullAtom(Doc::get_xmlDecl(self)))
                Doc::set_xmlDecl(self, empty(env)->toAtom());
            String* decl = script::toString(env, Doc::get_xmlDecl(self));
            decl = cat(env, cat(env, cat(env, decl, kDeclarationOpen), tag->get_value()), kDeclarationClose);
            Doc::set_xmlDecl(self, decl->toAtom());
            break;
        }
        case kTokenElement: {
            String* value = tag->get_value();
            // Made for end tags as well, but such a node is not linked into the tree.
            OxmObject* node = newNode(env, kElementNode, value);
            const Atom attrs = tag->get_attrs();
            if (!isNullAtom(attrs)) {
                forEachAttribute(env, attrs, [&](String* name, Atom id) {
                    // Only a name that is exactly "id" counts. The id then leads to this node in
                    // idMap, and a repeated id leads to the latest one.
                    if (!String::equalsLatin1(name, "id", 2))
                        return false;
                    setNamed(env, Doc::get_idMap(self), script::toString(env, id), node->atom());
                    return true;
                });
                Node::set__attributes(node, attrs);
            }
            // An end tag arrives as an element token whose value starts with a slash. While "a" is
            // open, "/a" leaves "a" after the slash, matches, and makes a's parent current; "/b"
            // does not match, so a stays open.
            if (value && value->length() > 0 && value->codeUnitAt(0) == u'/') {
                String* rest = String::makeSubstring(env.core(), value, 1, value->length());
                if (String::equalsNullable(rest, Node::get_nodeName(current)))
                    current = Node::get_parentNode(current);
                else
                    pending = kElementNeverBegun;
            } else {
                appendParsed(env, self, current, node);
                // A self-closed element is linked but takes no children, so the current element
                // stays the same.
                if (!tag->get_empty())
                    current = node;
            }
            break;
        }
        default:   // processing instructions and comments
            break;
        }
        script::pollInterrupts(env);
    }
    // 4. The outcome.
    int32_t outcome = status == kEndOfDocument ? pending : status;
    // An element left open outranks a noted mismatch. The tokens "a", "/b" note -10 but leave a
    // open, so the result is -9 and error 1096; a lone "/b" leaves the document current and gives
    // -10, error 2070.
    if (status == kEndOfDocument && current != self)
        outcome = kUnterminatedElement;
    // 5. A failure leaves an empty document.
    if (outcome != kNoError) {
        // The reset has to come first, because raiseStatus does not return.
        resetToEmptyElement(env, self);
        raiseStatus(env, outcome);
    }
}

String* XMLDocumentBodies::toString(script::Env env, OxmObject* self)
{
    script::checkNativeStack(env);
    String* out = empty(env);
    // Both declarations are written as stored, without escaping, ahead of the children and in this
    // order, whatever their order in the source was.
    if (!isNullAtom(Doc::get_xmlDecl(self)))
        out = cat(env, out, script::toString(env, Doc::get_xmlDecl(self)));
    if (!isNullAtom(Doc::get_docTypeDecl(self)))
        out = cat(env, out, script::toString(env, Doc::get_docTypeDecl(self)));
    OxmObject* child = Node::get_firstChild(self);
    // A document without children ends in the kEmptyDocument text, even after declarations.
    if (!child)
        return cat(env, out, kEmptyDocument);
    for (; child; child = Node::get_nextSibling(child)) {
        out = cat(env, out, script::toString(env, script::callMethod(env, child, classes::XMLNode::toString)));
        script::pollInterrupts(env);
    }
    return out;
}

} // namespace qorex::scriptblocks::player
