// The verifier's trace: "typecheck", instruction and state lines, merges,
// and the whole re-run trace printed once when a method fails untraced.

#include "tests/vm/exec/verifier/VerifierTestSupport.h"
#include "vm/core/oxmcore/VerboseFlags.h"

namespace qorex::test {
namespace {

class VerifierTraceTest : public VerifierTest {
protected:
    size_t count(const std::string& what) const
    {
        size_t n = 0;
        for (size_t at = console().find(what); at != std::string::npos; at = console().find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_P(VerifierTraceTest, TracingPrintsBothPassesWithStateLines)
{
    core()->setVerboseFlags(VerboseFlag::kVerify);
    LoadedBlock block = load(scriptWith("getlocal0\npushscope\npushtrue\niffalse done\npushbyte 3\nconvert_s\npop\n"
                                        "done:\nreturnvoid\nhandler:\npop\nreturnvoid\n.exception 7 11 12"));
    verify(block);
    const std::string expectedStart = "\ntypecheck global$init()\n"
                                      "            exception[0] from=7 to=11 target=12 type=* name=(none)\n"
                                      "  outer-scope = null\n"
                                      "  0:getlocal0\n"
                                      "                       [global~ * *] {} (global~)\n";
    EXPECT_EQ(console().substr(0, expectedStart.size()), expectedStart) << console();
    EXPECT_EQ(count("\ntypecheck "), 1u);
    EXPECT_EQ(count("\nverify global$init()\n"), 1u);
    EXPECT_NE(console().find("MERGE FIRST B"), std::string::npos);
    EXPECT_NE(console().find("                       [global~ * *] {global~} (Boolean)\n"), std::string::npos)
        << console();
    // The handler block is marked as one.
    EXPECT_NE(console().find(" E\n"), std::string::npos);
}

TEST_P(VerifierTraceTest, AFailingMethodPrintsItsWholeTraceOnceWithoutTracing)
{
    LoadedBlock block = load(scriptWith("pushbyte 1\npop\npop\nreturnvoid"));
    expectScriptError(core(), [&] { verify(block); }, BuiltinClassId::VerifyError, 1024);
    EXPECT_EQ(count("\ntypecheck global$init()\n"), 1u) << console();
    EXPECT_NE(console().find("  2:pop\n"), std::string::npos) << console();
    // The re-run stops at the same fault: no second pass is printed.
    EXPECT_EQ(count("\nverify "), 0u);
    // A traced failure prints its trace once, not again.
    m_console = ConsoleText();
    core()->setVerboseFlags(VerboseFlag::kVerify);
    expectScriptError(core(), [&] { verify(block); }, BuiltinClassId::VerifyError, 1024);
    EXPECT_EQ(count("\ntypecheck "), 1u);
}

QX_CORE_TEST_MODES(VerifierTraceTest);

} // namespace
} // namespace qorex::test
