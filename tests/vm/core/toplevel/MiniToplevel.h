#pragma once
// A test fixture over a core with the small builtin block of
// tests/vm/support/MiniBuiltins.h and its Toplevel, whose console output is
// kept for the test.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "tests/vm/support/MiniBuiltins.h"
#include "tests/vm/support/ScriptErrorExpect.h"

namespace qorex::test {

class MiniToplevelTest : public ParserTest, public MiniBuiltins {
protected:
    void SetUp() override
    {
        core()->setConsoleStream(&m_console);
        build(core(), m_domain->domain());
    }
    void TearDown() override
    {
        release();
        core()->setConsoleStream(nullptr);
        ParserTest::TearDown();
    }

    const std::string& console() const { return m_console.text(); }

    ConsoleText m_console;
};

} // namespace qorex::test
