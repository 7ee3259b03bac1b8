#pragma once
// The parsing halves of the ToXML and ToXMLList conversions: text read with
// a default namespace (the wrapper element's) and the top-level nodes taken
// from the wrapper.

#include "vm/builtins/e4x/E4XTreeBuilder.h"

namespace qorex {

class ElementE4XNode;

// ToXML's node: an empty text node for no top-level node, the one node
// there is, or among several the single element when the others are
// whitespace-only text, CDATA, comments or processing instructions; anything
// else raises TypeError 1088. The node answered has no parent.
// 'options.defaultNamespace' must be set.
E4XNode* parseE4XValue(OxmCore* core, String* text, const E4XParseOptions& options);
// ToXMLList's wrapper: the text (inside "<>" and "</>" when it starts and
// ends with them) parsed with a wrapper, whose children are the items.
ElementE4XNode* parseE4XListWrapper(OxmCore* core, String* text, const E4XParseOptions& options);

} // namespace qorex
