/*
 * Keeps four views of the tree in step: each parent's child list, the parent pointers, the sibling
 * links and the childNodes arrays. Moves go through removeFromParent and then insertAt, which
 * update all four, so a node is never in two child lists. Script objects, childNodes arrays and
 * attribute objects are made on demand, and an array that exists is refilled after each change.
 * Namespace lookups climb the parent pointers and read the attribute objects directly.
 */
#include "legacy/natives/XMLTree.h"

#include "legacy/natives/Utf16Text.h"
#include "legacy/natives/XMLProperties.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "legacy/objects/ValueConversions.h"
#include "legacy/objects/XmlPayloads.h"

#include <utility>
#include <vector>

namespace legacy::xmltree {

namespace {

// Placeholders sit among the children of version 5 content without being
// anyone's sibling.
bool linksAsSibling(const TV2XMLNode* node, int32_t version)
{
    return !(keepsPlaceholders(version) && node->isPlaceholder());
}

// The sibling links of the child at 'index' and of its neighbours.
void linkSiblings(TV2XMLNode* parent, size_t index, int32_t version)
{
    // With children a, placeholder, b in version 5 content, linking b at index 2 steps over the
    // placeholder and makes a its previous sibling. The child must already be in the list, as its
    // place is read from there.
    const auto children = parent->children();
    TV2XMLNode* child = children[index];
    if (!linksAsSibling(child, version)) {
        child->setSiblings(nullptr, nullptr);
        return;
    }
    TV2XMLNode* previous = nullptr;
    // The test lowers i after comparing it, so the scan covers index - 1 down to 0 and does not
    // run at all for index 0, where an unsigned i would otherwise wrap.
    for (size_t i = index; i-- > 0;)
        if (linksAsSibling(children[i], version)) {
            previous = children[i];
            break;
        }
    TV2XMLNode* next = nullptr;
    for (size_t i = index + 1; i < children.size(); ++i)
        if (linksAsSibling(children[i], version)) {
            next = children[i];
            break;
        }
    child->setSiblings(previous, next);
    // Each neighbour changes only the link that faces the child; its outer link is passed back as
    // it was.
    if (previous)
        previous->setSiblings(previous->previousSibling(), child);
    if (next)
        next->setSiblings(child, next->nextSibling());
}

void refreshChildNodes(ScriptHeap& heap, TV2XMLNode* parent)
{
    // Without an array nobody has asked for childNodes yet, and childNodesArray fills it when
    // someone does.
    ScriptObject* array = parent->childNodes();
    if (!array)
        return;
    // The array is emptied and refilled, not replaced, so a script that already holds it sees the
    // change. Each call visits all the children, so adding n children one by one to a parent with
    // an array takes time in the order of n squared.
    array->setLength(0, false);
    for (TV2XMLNode* child : parent->children()) {
        ScriptObject* object = scriptObject(heap, child);
        array->pushElement(object ? ScriptAtom::object(object) : ScriptAtom());
    }
}

// 'child' has no parent (any old one was left first).
void insertAt(ScriptHeap& heap, TV2XMLNode* parent, TV2XMLNode* child, size_t index)
{
    // The order matters: linkSiblings finds the child by its index, so the insertion comes first,
    // and the array is refilled from the finished list.
    parent->insertChildAt(index, child);
    child->setParent(parent);
    linkSiblings(parent, index, heap.contentVersion());
    refreshChildNodes(heap, parent);
}

} // namespace

bool isSelfOrAncestor(const TV2XMLNode* node, const TV2XMLNode* other)
{
    for (const TV2XMLNode* n = other; n; n = n->parent())
        if (n == node)
            return true;
    return false;
}

void appendNewChild(ScriptHeap& heap, TV2XMLNode* parent, TV2XMLNode* child)
{
    insertAt(heap, parent, child, parent->children().size());
}

void appendChild(ScriptHeap& heap, TV2XMLNode* parent, TV2XMLNode* child)
{
    // Putting a node below itself would close a loop in the parent pointers, and the walks up to
    // the root would never end.
    if (!parent || !child || isSelfOrAncestor(child, parent) || child->parent() == parent)
        return;
    // Its old place goes first, so the end is counted without it.
    removeFromParent(heap, child);
    insertAt(heap, parent, child, parent->children().size());
}

void insertBefore(ScriptHeap& heap, TV2XMLNode* parent, TV2XMLNode* node, TV2XMLNode* before)
{
    if (!before) {
        appendChild(heap, parent, node);
        return;
    }
    // This also covers node and before being the same: node is then already a child of this
    // parent, and nothing moves.
    if (!parent || !node || before->parent() != parent || node->parent() == parent || isSelfOrAncestor(node, parent))
        return;
    removeFromParent(heap, node);
    insertAt(heap, parent, node, size_t(parent->indexOf(before)));
}

void removeFromParent(ScriptHeap& heap, TV2XMLNode* node)
{
    TV2XMLNode* parent = node->parent();
    if (!parent)
        return;
    const int64_t index = parent->indexOf(node);
    if (index < 0)
        return;
    // Both links are read before they are cleared. Taking b out of a, b, c makes c the next of a
    // and a the previous of c. A placeholder without links leaves its neighbours as they are,
    // since they already skip it.
    TV2XMLNode* previous = node->previousSibling();
    TV2XMLNode* next = node->nextSibling();
    if (previous)
        previous->setSiblings(previous->previousSibling(), next);
    if (next)
        next->setSiblings(previous, next->nextSibling());
    node->setSiblings(nullptr, nullptr);
    // The node is on the stack for its caller while the counts drop.
    parent->eraseChildAt(size_t(index));
    node->setParent(nullptr);
    refreshChildNodes(heap, parent);
}

void removeAllChildren(ScriptHeap& heap, TV2XMLNode* parent)
{
    // Children go from the end, so no other child shifts. Neighbours are not relinked, because
    // each has its own links cleared in its turn, and the array is refilled once after the loop.
    while (TV2XMLNode* child = parent->lastChild()) {
        child->setSiblings(nullptr, nullptr);
        parent->eraseChildAt(parent->children().size() - 1);
        child->setParent(nullptr);
    }
    refreshChildNodes(heap, parent);
}

TV2XMLNode* cloneNode(ScriptHeap& heap, TV2XMLNode* node, bool deep)
{
    auto copyOf = [&](TV2XMLNode* original) {
        TV2XMLNode* copy = TV2XMLNode::make(heap, original->type());
        copy->setText(original->text(), original->textKind());
        if (ScriptObject* attributes = original->attributes()) {
            ScriptObject* copied = heap.makeObject();
            copy->setAttributes(copied);
            // The copy is filled in the iterator's default order, unlike the reversed walks that
            // write attributes or look up namespaces.
            ScriptVariableIterator members(*attributes);
            while (const ScriptVariable* member = members.next())
                if (!member->isEmpty())
                    copied->setVariable(member->nameAtom(), member->value.plain());
        }
        return copy;
    };
    TV2XMLNode* root = copyOf(node);
    if (!deep)
        return root;
    // (original, its copy) pairs whose children are still to be copied.
    std::vector<std::pair<TV2XMLNode*, TV2XMLNode*>> pending { { node, root } };
    // The last pair is taken first, which doesn't disturb the order of siblings: all children of
    // one original are appended in a single pass, before any of their own children are copied.
    while (!pending.empty()) {
        auto [original, copy] = pending.back();
        pending.pop_back();
        for (TV2XMLNode* child : original->children()) {
            TV2XMLNode* childCopy = copyOf(child);
            appendNewChild(heap, copy, childCopy);
            if (child->hasChildren())
                pending.emplace_back(child, childCopy);
        }
    }
    return root;
}

void makeInstanceOfGlobal(ScriptHeap& heap, ScriptObject* object, std::string_view name)
{
    ScriptObject* constructor = heap.global()->getMember(name).objectValue();
    // Both lookups must give an object before anything is set, so a failure leaves the object
    // unchanged.
    ScriptObject* proto = constructor ? constructor->getMember("prototype").objectValue() : nullptr;
    if (!proto)
        return;
    object->setMemberByName("constructor", ScriptAtom::object(constructor), ScriptObject::kHidden);
    object->setProto(proto);
}

void attach(ScriptObject* object, TV2XMLNode* node)
{
    // The old node's pointer is cleared only while it still names this object. If that node has
    // since been attached to another object, the newer link must survive.
    if (TV2XMLNode* old = xmlNodeOf(object); old && old != node && old->scriptObjectIfMade() == object)
        old->setScriptObject(nullptr);
    object->setNativeCell(node->isDocument() ? kXmlDocumentKind : kXmlNodeKind, node);
    node->setScriptObject(object);
}

ScriptObject* scriptObject(ScriptHeap& heap, TV2XMLNode* node)
{
    if (ScriptObject* made = node->scriptObjectIfMade())
        return made;
    if (node->isPlaceholder() && !keepsPlaceholders(heap.contentVersion()))
        return nullptr;
    ScriptObject* object = heap.makeObject();
    // The prototype must be in place before the node properties are offered, as they go to the
    // prototype and not to the object itself.
    makeInstanceOfGlobal(heap, object, "XMLNode");
    attach(object, node);
    offerNodeProperties(object);
    return object;
}

ScriptObject* childNodesArray(ScriptHeap& heap, TV2XMLNode* node)
{
    if (ScriptObject* array = node->childNodes())
        return array;
    ScriptObject* array = heap.makeArray();
    makeInstanceOfGlobal(heap, array, "Array");
    // The array is stored first because refreshChildNodes returns at once for a node that has
    // none.
    node->setChildNodes(array);
    refreshChildNodes(heap, node);
    return array;
}

ScriptObject* attributesObject(ScriptHeap& heap, TV2XMLNode* node)
{
    // Asking for attributes through here gives the node an object for good, whereas
    // node->attributes() leaves a node without one as it is.
    if (ScriptObject* attributes = node->attributes())
        return attributes;
    ScriptObject* attributes = heap.makeObject();
    node->setAttributes(attributes);
    return attributes;
}

namespace {

// Calls f(prefix, uri) for each declaration on the node and then on each
// ancestor (the latest stored attribute first), until f answers true.
template<class F>
void forEachDeclaration(ScriptHeap& heap, TV2XMLNode* node, F&& f)
{
    for (TV2XMLNode* n = node; n; n = n->parent()) {
        ScriptObject* attributes = n->attributes();
        if (!attributes)
            continue;
        ScriptVariableIterator members(*attributes, true);
        while (const ScriptVariable* member = members.next()) {
            if (member->isEmpty())
                continue;
            const std::string_view name = member->name->text;
            if (name.substr(0, 5) != "xmlns")
                continue;
            // "xmlns" gives the empty prefix, and "xmlns:a", at seven characters the shortest name
            // with a prefix, gives "a".
            const std::u16string prefix = name.size() < 7 || name[5] != ':' ? std::u16string() : utf16Of(name.substr(6));
            if (f(prefix, utf16Of(atomToCString(member->value.plain(), heap.rules()))))
                return;
        }
    }
}

} // namespace

std::optional<std::u16string> namespaceForPrefix(ScriptHeap& heap, TV2XMLNode* node, std::u16string_view prefix)
{
    std::optional<std::u16string> found;
    // The nearest declaration wins because the walk stops at the first match. One with an empty
    // URI counts as found and gives an empty string, which callers can tell from no declaration.
    forEachDeclaration(heap, node, [&](const std::u16string& declared, std::u16string uri) {
        if (declared != prefix)
            return false;
        found = std::move(uri);
        return true;
    });
    return found;
}

std::optional<std::u16string> prefixForNamespace(ScriptHeap& heap, TV2XMLNode* node, std::u16string_view uri)
{
    std::optional<std::u16string> found;
    forEachDeclaration(heap, node, [&](const std::u16string& declared, const std::u16string& value) {
        if (value != uri)
            return false;
        found = declared;
        return true;
    });
    return found;
}

} // namespace legacy::xmltree
