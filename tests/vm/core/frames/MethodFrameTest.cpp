// The method-frame chain: API version, code context and compatibility of the
// running code, the default XML namespace, the frame methods; and the guard
// that keeps the call stack across an out-of-memory abort.

#include "tests/vm/core/frames/FramesTestSupport.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/frames/CallStackGuard.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/printer/ValuePrinter.h"

namespace qorex::test {
namespace {

// Builds chains of method frames by hand, from the outermost to the innermost, and checks what the
// core reads back from them: API version, code context, compatibility flags, default XML namespace
// and the list of running methods. A frame carries either a method environment or a bare code
// context, and several tests mix the two because the queries treat them differently. Frames are
// exited in the reverse order of entry, so that each exit finds its own frame on top. The last two
// tests turn to call-stack entries, which are linked and unlinked by C++ scope, and to the guard
// that resets their top when destructors do not run.
class MethodFrameTest : public FramesTest { };

TEST_P(MethodFrameTest, ApiVersionAndCompatibilityComeFromInnermostNonBuiltinCode)
{
    // No frame has been entered yet, so the version falls back to the content version, and the
    // flags below to the default record.
    EXPECT_EQ(core()->currentApiVersion(), core()->contentVersion());
    // With no frame, names of the newest version (the library's unmarked public ones) are visible.
    EXPECT_LE(core()->namespaces().getPublicNamespace(kMaxApiVersion)->apiVersion(), core()->currentApiVersion());
    EXPECT_EQ(core()->currentCompatibilityFlags().flags(), core()->defaultCompatibility().flags());

    TestCodeContext context { 9, CompatibilityRecord::forContentVersion(3) };
    // The three versions differ (9 in the context, 17 here, 54 in the builtin), so each expected
    // value below can come from one source only.
    TestEnv script { newMethod("script"), false, 17, nullptr, nullptr, asContext(&context) };
    TestEnv builtin { newMethod("builtin"), true, 54 };
    MethodFrame contextFrame, scriptFrame, builtinFrame;
    contextFrame.enter(core(), asContext(&context));
    EXPECT_EQ(core()->currentApiVersion(), 9);
    scriptFrame.enter(core(), asEnv(&script));
    builtinFrame.enter(core(), asEnv(&builtin));
    // Builtin code runs at its caller's version and context.
    EXPECT_EQ(core()->currentApiVersion(), 17);
    EXPECT_EQ(core()->findCodeContext(), asContext(&context));
    // These flags belong to the context's record, made for content version 3, and not to the
    // core's default record.
    EXPECT_EQ(core()->currentCompatibilityFlags().flags(), 0x00EEDFu);
    builtinFrame.exit(core());
    scriptFrame.exit(core());
    contextFrame.exit(core());
    EXPECT_EQ(core()->currentMethodFrame(), nullptr);
}

TEST_P(MethodFrameTest, DefaultXmlNamespaceFromOwnFrameOrEnvironmentScope)
{
    // Without any frame the answer is the public namespace of version 0, compared by pointer.
    EXPECT_EQ(core()->namespaces().defaultXmlNamespace(), core()->namespaces().getPublicNamespace(0));

    Namespace* scopeNamespace = core()->namespaces().newNamespace(core()->strings().newStringLatin1("urn:scope"), NamespaceKind::Public, 0);
    TestEnv env { newMethod("m"), false, 5, scopeNamespace };
    TestCodeContext context { 5, {} };
    MethodFrame envFrame, contextFrame;
    envFrame.enter(core(), asEnv(&env));
    contextFrame.enter(core(), asContext(&context));
    EXPECT_EQ(core()->namespaces().defaultXmlNamespace(), scopeNamespace);   // the code-context frame is skipped

    // Setting the namespace on the innermost frame makes that frame decide, ahead of the scope
    // namespace further out.
    core()->namespaces().setDefaultXmlNamespaceFromAtom(&contextFrame, core()->strings().newStringLatin1("urn:own")->toAtom());
    Namespace* own = core()->namespaces().defaultXmlNamespace();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(utf8Of(own->uri()), "urn:own");
    // Holding a namespace of its own must not change the frame's kind.
    EXPECT_TRUE(contextFrame.isCodeContext());
    contextFrame.exit(core());
    envFrame.exit(core());

    MethodFrame empty;
    // The cast says which kind of frame is meant; a bare nullptr would fit an environment and a
    // context alike.
    empty.enter(core(), static_cast<MethodEnv*>(nullptr));
    // An entered frame that decides nothing gives null, unlike the frameless core at the top of
    // this test, which gives a public namespace.
    EXPECT_EQ(core()->namespaces().defaultXmlNamespace(), nullptr);   // a chain with no deciding frame
    empty.exit(core());
}

TEST_P(MethodFrameTest, FrameMethodsInnermostFirstWithCapacityOverflow)
{
    TestEnv a { newMethod("a") }, b { newMethod("b") }, c { newMethod("c") };
    TestCodeContext context { 0, {} };
    EXPECT_TRUE(core()->hasNoScriptFrames());
    MethodFrame fa, fc0, fb, fc;
    fa.enter(core(), asEnv(&a));
    fc0.enter(core(), asContext(&context));
    fb.enter(core(), asEnv(&b));
    fc.enter(core(), asEnv(&c));
    EXPECT_FALSE(core()->hasNoScriptFrames());

    MethodInfo* methods[3] = {};
    // The result is the full number of methods, 3, even though only 2 fit, so a caller can tell
    // that the list was cut short. The code-context frame between a and b is not counted.
    EXPECT_EQ(core()->collectFrameMethods(methods, 2), 3);
    EXPECT_EQ(methods[0], asMethod(c.method));
    EXPECT_EQ(methods[1], asMethod(b.method));
    EXPECT_EQ(core()->collectFrameMethods(methods, 3), 3);
    EXPECT_EQ(methods[2], asMethod(a.method));

    StringBuffer dump(core());
    core()->dumpMethodFrames(dump);
    EXPECT_STREQ(dump.c_str(), "c\nb\na\n");
    fc.exit(core());
    fb.exit(core());
    fc0.exit(core());
    fa.exit(core());
}

TEST_P(MethodFrameTest, CallStackDepthsAndPseudoEntries)
{
    // An entry made with a null name is not pushed, so the top stays null while it exists.
    CallStackEntry unlinked(core(), nullptr);
    EXPECT_FALSE(unlinked.isLinked());
    EXPECT_EQ(core()->callStackTop(), nullptr);
    {
        CallStackEntry first(core(), core()->strings().internStringLatin1("first"));
        CallStackEntry second(core(), core()->strings().internStringLatin1("second"));
        // Depth counts from 1 at the outermost entry.
        EXPECT_EQ(first.depth(), 1);
        EXPECT_EQ(second.depth(), 2);
        EXPECT_EQ(second.caller(), &first);
        EXPECT_EQ(core()->callStackTop(), &second);
    }
    EXPECT_EQ(core()->callStackTop(), nullptr);

    CallStackEntry verifying;
    // This gives the entry a method without pushing it; depth 0 sets it apart from linked entries,
    // which start at 1.
    verifying.initUnlinked(asMethod(newMethod("v")));
    EXPECT_FALSE(verifying.isLinked());
    EXPECT_EQ(verifying.depth(), 0);
}

TEST_P(MethodFrameTest, CallStackGuardRestoresTheTopOnAbortUnwind)
{
    CallStackEntry kept(core(), core()->strings().internStringLatin1("kept"));
    CallStackGuard guard(core());
    EXPECT_TRUE(guard.isLinked());
    // Entries left linked by frames an abort unwound without destructors.
    alignas(CallStackEntry) unsigned char storage[sizeof(CallStackEntry)];
    // Placement new into raw storage means that no destructor runs at the end of the scope, so
    // this entry stays on top until something else resets it.
    auto* abandoned = new (storage) CallStackEntry(core(), core()->strings().internStringLatin1("abandoned"));
    EXPECT_EQ(core()->callStackTop(), abandoned);
    guard.unwind();   // what the abort calls on every linked object
    // The top returns to the entry that was current when the guard was made, not to null, since
    // 'kept' is still alive and will be unlinked by its own destructor.
    EXPECT_EQ(core()->callStackTop(), &kept);
    EXPECT_FALSE(guard.isLinked());
}

QX_CORE_TEST_MODES(MethodFrameTest);

} // namespace
} // namespace qorex::test
