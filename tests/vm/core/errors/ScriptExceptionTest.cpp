// Raising by class and id, and throwing plain values.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/RecordingDebugger.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

namespace qorex::test {
namespace {

class ScriptExceptionTest : public CoreTest { };

TEST_P(ScriptExceptionTest, ErrorByIdRecordsClassIdArgumentsAndMessage)
{
    String* name = core()->strings().newStringLatin1("f");
    expectScriptError(core(), [&] { core()->errors().throwErrorV(BuiltinClassId::ArgumentError, 1063, name, nullptr,
                                                        core()->strings().internInt(3)); },
                      BuiltinClassId::ArgumentError, 1063, { "f", "<null>", "3" });
    Exception* e = core()->errors().pendingException();
    ASSERT_TRUE(isStringAtom(e->atom()));
    EXPECT_EQ(utf8Of(atomPointer<String>(e->atom())), "Error #1063");
    EXPECT_EQ(e->flags(), 0u);
}

TEST_P(ScriptExceptionTest, MessageCarriesTemplateWithDebugger)
{
    DebuggedCore debuggerCore(gc());
    try {
        debuggerCore.errors().throwErrorV(BuiltinClassId::TypeError, 1009);
        FAIL() << "throwErrorV returned";
    } catch (const ScriptException&) {
        Exception* e = debuggerCore.errors().pendingException();
        EXPECT_EQ(utf8Of(atomPointer<String>(e->atom())),
                  "Error #1009: Cannot access a property or method of a null object reference.");
    }
}

TEST_P(ScriptExceptionTest, ThrownValueSurvivesCollection)
{
    try {
        core()->errors().throwAtom(core()->strings().newStringLatin1("thrown")->toAtom());
    } catch (const ScriptException&) {
    }
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    Exception* e = core()->errors().pendingException();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->errorClassId(), Exception::kNoErrorClass);
    EXPECT_EQ(utf8Of(atomPointer<String>(e->atom())), "thrown");
}

TEST_P(ScriptExceptionTest, AssertionReportsWrongClassOrId)
{
    auto raise = [&] { core()->errors().throwErrorV(BuiltinClassId::RangeError, 1125); };
    EXPECT_TRUE(raisesScriptError(core(), raise, BuiltinClassId::RangeError, 1125));
    EXPECT_FALSE(raisesScriptError(core(), raise, BuiltinClassId::TypeError, 1125));
    EXPECT_FALSE(raisesScriptError(core(), raise, BuiltinClassId::RangeError, 1126));
    EXPECT_FALSE(raisesScriptError(core(), [] { }, BuiltinClassId::RangeError, 1125));
}

QX_CORE_TEST_MODES(ScriptExceptionTest);

} // namespace
} // namespace qorex::test
