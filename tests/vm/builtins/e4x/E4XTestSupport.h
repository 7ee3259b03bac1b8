#pragma once
// A core (in each collector mode) with helpers that parse XML text into E4X
// trees and write them back as UTF-8.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/e4x/E4XNode.h"
#include "vm/builtins/e4x/E4XSerializer.h"
#include "vm/builtins/e4x/E4XTreeBuilder.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <string>

namespace qorex::test {

// Leaves 'budget' bytes of native stack below the caller for the scope's
// recursions, so deep trees reach the stack check quickly.
class ScopedStackBudget {
public:
    ScopedStackBudget(OxmCore* core, uintptr_t budget) : m_core(core), m_saved(core->stackLimit())
    {
        core->interrupts().setStackLimit(uintptr_t(__builtin_frame_address(0)) - budget);
    }
    ~ScopedStackBudget() { m_core->interrupts().setStackLimit(m_saved); }
    ScopedStackBudget(const ScopedStackBudget&) = delete;
    ScopedStackBudget& operator=(const ScopedStackBudget&) = delete;

private:
    OxmCore* m_core;
    uintptr_t m_saved;
};

// Deeper than any walk fits into a ScopedStackBudget of kTestStackBudget bytes.
constexpr uintptr_t kTestStackBudget = 64 * 1024;
constexpr uint32_t kDeeperThanTheBudget = 4000;

class E4XTest : public CoreTest {
protected:
    String* str(const char* text) { return core()->strings().newStringUTF8(text); }
    String* interned(const char* text) { return core()->strings().internStringUTF8(text); }

    // Without 'wrapped' the first node is the root; with it the top-level
    // nodes are children of a wrapper in the core's default namespace.
    E4XNode* parse(String* text, const XMLSettings& settings = XMLSettings(), bool wrapped = false)
    {
        E4XParseOptions options;
        options.settings = settings;
        options.compatibility = core()->defaultCompatibility();
        options.defaultNamespace = wrapped ? core()->namespaces().defaultXmlNamespace() : nullptr;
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
