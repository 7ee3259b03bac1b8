#pragma once
// A core (in each collector mode) with helpers that parse XML text into E4X
// trees and write them back as UTF-8.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/e4x/E4XNode.h"
#include "vm/builtins/e4x/E4XSerializer.h"
#include "vm/builtins/e4x/E4XTreeBuilder.h"
#include "vm/core/strings/String.h"

#include <string>

namespace qorex::test {

class E4XTest : public CoreTest {
protected:
    String* str(const char* text) { return core()->newStringUTF8(text); }
    String* interned(const char* text) { return core()->internStringUTF8(text); }

    // Without 'wrapped' the first node is the root; with it the top-level
    // nodes are children of a wrapper in the core's default namespace.
    E4XNode* parse(String* text, const XMLSettings& settings = XMLSettings(), bool wrapped = false)
    {
        E4XParseOptions options;
        options.settings = settings;
        options.compatibility = core()->defaultCompatibility();
        options.defaultNamespace = wrapped ? core()->defaultXmlNamespace() : nullptr;
        return parseE4XTree(core(), text, options);
    }
    E4XNode* parse(const char* text, const XMLSettings& settings = XMLSettings(), bool wrapped = false)
    {
        return parse(str(text), settings, wrapped);
    }
    std::string xml(const E4XNode* node, const XMLSettings& settings = XMLSettings())
    {
        return utf8Of(e4xToXMLString(core(), node, settings));
    }
};

} // namespace qorex::test
