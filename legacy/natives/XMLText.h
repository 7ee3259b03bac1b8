#pragma once
// Legacy XML documents from text and back. Both walks are iterative, so a
// document nests as deep as memory allows.

#include "legacy/natives/XMLNode.h"

#include <string>
#include <string_view>

namespace legacy {

class ScriptHeap;

namespace xmltext {

// The parse's statuses past the tokenizer's (-2 to -8): an element without
// its end tag, an end tag matching no open element.
constexpr int32_t kMissingEndTag = -9;
constexpr int32_t kUnmatchedEndTag = -10;

// Replaces the document's tree with the one read from 'source' (with the
// heap's content version and the document's ignoreWhite) and stores the
// status: 0, a tokenizer code, or one of the two above. Nodes read before
// an error stay. Ids go to the document object (or its idMap) when it has
// one.
void parse(ScriptHeap& heap, TV2XMLDocument* document, std::u16string source);

// The node as text: elements with their attributes in the order stored
// last first (document order for a parsed one), " />" for a named element
// without children, a nameless one as its children alone; values escaped.
std::u16string serialize(ScriptHeap& heap, TV2XMLNode* node);
// The declaration, the DOCTYPE, then the document's nodes.
std::u16string documentToString(ScriptHeap& heap, TV2XMLDocument* document);

// Whether white space alone between tags is dropped: the document's own
// setting, else the value of "ignoreWhite" on its prototypes (the
// member's own value: the document property there keeps it for them).
bool ignoreWhite(TV2XMLDocument* document);
// The content type a load sends: the document's own, else from version 6
// the prototypes' "contentType" as above, else the form encoding.
std::u16string defaultContentType(ScriptHeap& heap, TV2XMLDocument* document);

} // namespace xmltext
} // namespace legacy
