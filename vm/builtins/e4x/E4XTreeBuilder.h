#pragma once
// Builds the E4X tree of XML text (the parsing half of the XML constructor).
//
// With a default namespace the root is a wrapper element named "parent"
// that declares it, and every top-level node is a child of the wrapper.
// Without one the first node read is the root and nothing may follow it but
// whitespace: a later node raises TypeError 1088.
//
// Failures raise TypeErrors: 1090-1097 for the scanner's, 1083, 1084 and
// 1104 for names, 1085 for a mismatched or missing end tag, 1088 for markup
// outside the root. The builder is iterative: nesting costs no native stack.

#include "vm/builtins/e4x/XMLSettings.h"
#include "vm/core/oxmcore/CompatibilityRecord.h"

namespace qorex {

class E4XNode;
class Namespace;
class OxmCore;
class String;

struct E4XParseOptions {
    XMLSettings settings;
    CompatibilityRecord compatibility;
    Namespace* defaultNamespace = nullptr;       // the wrapper's namespace; null for no wrapper
    Namespace* codeDefaultNamespace = nullptr;   // the running code's default XML namespace; null: the core's
    Namespace* publicNamespace = nullptr;        // the running code's public namespace; null: the core's
    // Refuses an end tag that mismatches in another namespace than the default one.
    static constexpr uint32_t kStrictEndTagNamespace = 0x4000;
};

// The root of the tree, null for a null source (or text with no node).
E4XNode* parseE4XTree(OxmCore* core, String* source, const E4XParseOptions& options);

} // namespace qorex
