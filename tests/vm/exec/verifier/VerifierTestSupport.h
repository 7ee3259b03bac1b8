/*
 * Turns assembly text into a loaded block, runs the verifier over its methods and keeps the
 * console output for comparison. A test builds source with scriptWith or by hand, passes it to
 * load, then gives the block to verify or to the harness directly. The core writes to m_console
 * from SetUp until TearDown, so traces of several runs in one test add up there.
 */
#pragma once
// A core, a domain with the small builtin library and a harness that
// verifies methods of assembled blocks; console output kept for the test.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/core/traits/TypeTestSupport.h"
#include "tests/vm/support/BlockParsing.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "tests/vm/support/VerifierHarness.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/oxmcore/VerboseFlags.h"

#include <memory>
#include <string>

namespace qorex::test {

class VerifierTest : public CoreTest {
public:
    void SetUp() override
    {
        m_domain = std::make_unique<RootedDomain>(core());
        m_harness = std::make_unique<VerifierHarness>(core(), m_domain->domain());
        core()->setConsoleStream(&m_console);
    }
    void TearDown() override
    {
        // The core holds a plain pointer to m_console, so it is cleared first; the harness then
        // goes before the domain it was built on.
        core()->setConsoleStream(nullptr);
        m_harness.reset();
        m_domain.reset();
        CoreTest::TearDown();
    }

    // One script whose initializer 'main' has this code (method 0).
    static std::string scriptWith(const std::string& code, const std::string& sizes = "max_stack=3 local_count=3")
    {
        // The code is spliced in before the .script line, so it may end with .exception lines for
        // the same body.
        return ".method main\n.body main " + sizes + " init_scope_depth=0 max_scope_depth=2\n" + code
               + "\n.script main\n";
    }
protected:
    LoadedBlock load(const std::string& source, bool scopes = true)
    {
        std::string error;
        try {
            LoadedBlock block = m_harness->loadAssembly(source, &error, scopes);
            EXPECT_EQ(error, "");
            return block;
        } catch (const ScriptException&) {
            Exception* e = core()->errors().pendingException();
            ADD_FAILURE() << "the block does not load: error #" << (e ? e->errorId() : 0);
            return {};
        }
    }
    void verify(const LoadedBlock& block, uint32_t method = 0) { m_harness->verify(block, method); }
    const std::string& console() const { return m_console.text(); }

    std::unique_ptr<RootedDomain> m_domain;
    std::unique_ptr<VerifierHarness> m_harness;
    ConsoleText m_console;
};

} // namespace qorex::test
