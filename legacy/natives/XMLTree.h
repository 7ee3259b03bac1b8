#pragma once
// The operations of the legacy XML tree: moving nodes (never into a cycle),
// the sibling links and childNodes arrays that follow every change, deep
// copies, namespace lookups, and the script objects standing for nodes.
// Deep trees are walked with explicit stacks: network XML nests without
// limit, the machine stack does not.

#include "legacy/natives/XMLNode.h"

#include <optional>
#include <string>
#include <string_view>

namespace legacy {

class NativeHandler;
class ScriptHeap;
class ScriptObject;

namespace xmltree {

// Version 5 content keeps declaration and DOCTYPE placeholders as
// children: they get no sibling links and no script object of their own.
inline bool keepsPlaceholders(int32_t version) { return version == 5; }
// The document's idMap object holds the nodes by id (before: the document
// object itself).
inline bool idsGoToIdMap(int32_t version) { return version >= 8; }
// The prototype's "contentType" may stand in for the default.
inline bool prototypeGivesContentType(int32_t version) { return version >= 6; }

// Whether 'node' is 'other' or one of its ancestors.
bool isSelfOrAncestor(const TV2XMLNode* node, const TV2XMLNode* other);

// Appends 'child': nothing when it is the parent or one of its ancestors,
// or already a child of this parent.
void appendChild(ScriptHeap& heap, TV2XMLNode* parent, TV2XMLNode* child);
// Inserts 'node' before 'before' (appends without it): nothing when
// 'before' is not this parent's child, when 'node' already is, or when
// 'node' is the parent or one of its ancestors.
void insertBefore(ScriptHeap& heap, TV2XMLNode* parent, TV2XMLNode* node, TV2XMLNode* before);
// Takes the node out of its parent (nothing without one).
void removeFromParent(ScriptHeap& heap, TV2XMLNode* node);
void removeAllChildren(ScriptHeap& heap, TV2XMLNode* parent);
// Appends a node that has no parent and cannot be an ancestor (a node just
// made): the parse and the deep copy.
void appendNewChild(ScriptHeap& heap, TV2XMLNode* parent, TV2XMLNode* child);

// A copy with no parent and no script object: the same type and text, the
// attributes copied member by member; with 'deep', every descendant too.
TV2XMLNode* cloneNode(ScriptHeap& heap, TV2XMLNode* node, bool deep);

// The object standing for the node, made on first use: an instance of the
// global "XMLNode" with the node attached and the node properties offered
// to its prototype. Null for a placeholder outside version 5 content.
ScriptObject* scriptObject(ScriptHeap& heap, TV2XMLNode* node);
// The childNodes array, made on first use.
ScriptObject* childNodesArray(ScriptHeap& heap, TV2XMLNode* node);
// The attributes object, made on first use.
ScriptObject* attributesObject(ScriptHeap& heap, TV2XMLNode* node);

// Makes 'object' an instance of the global class 'name' without calling it
// ("constructor" and prototype set); nothing when the global has no such
// class.
void makeInstanceOfGlobal(ScriptHeap& heap, ScriptObject* object, std::string_view name);
// Attaches 'node' to 'object' as its payload (kind 10 for a document, 11
// otherwise); a node the object stood for before forgets it.
void attach(ScriptObject* object, TV2XMLNode* node);

// The URI declared for 'prefix' on the node or its nearest ancestor; none
// when no declaration names it.
std::optional<std::u16string> namespaceForPrefix(ScriptHeap& heap, TV2XMLNode* node, std::u16string_view prefix);
// The prefix of the nearest declaration of 'uri' ("" for a default one).
std::optional<std::u16string> prefixForNamespace(ScriptHeap& heap, TV2XMLNode* node, std::u16string_view uri);

} // namespace xmltree
} // namespace legacy
