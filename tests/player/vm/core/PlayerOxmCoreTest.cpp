// The player core with both library blocks: constant strings, toplevels by
// realm, movie code handed over as reference forms, lookups by name and the
// toplevel's checks.

#include "tests/player/vm/core/HeadlessCoreFixture.h"

#include "gc/sampling/AllocationSampler.h"
#include "player/library/legacyxml/LegacyXmlNatives.h"
#include "player/vm/oxmcore/CodeCompatibility.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "scriptblocks/player/ids/InvalidQVXErrorIds.h"
#include "scriptblocks/player/ids/ScriptTimeoutErrorIds.h"
#include "scriptblocks/player/ids/StackOverflowErrorIds.h"
#include "scriptblocks/player/ids/XMLNodeIds.h"
#include "scriptblocks/player/ids/XMLNodeTypeIds.h"
#include "scriptblocks/player/ids/XMLParserIds.h"
#include "scriptblocks/player/ids/XMLTagIds.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "scriptblocks/playertest/PlayertestBlockIds.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/coreservices/CoreDiagnostics.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <algorithm>
#include <cstring>

namespace coreplayer::test {
namespace {

using namespace qorex;

// Runs a headless player core through its main services, with a fresh core for each test. A
// toplevel is made when one is first asked for in a realm and is then shared by the realm's
// movies; the lookups, argument checks and error raisers are called on it. DecodeTest builds on
// the same fixture and registers an extra embedded block around each test, which must happen
// before a reference form naming that block is decoded. Expected errors are caught by raisedBy or
// expectRaises, which turn a throw into a class id and an error id to compare.
class PlayerOxmCoreTest : public ::testing::Test {
protected:
    String* str(const char* text) { return h.core.strings().newStringUTF8(text); }
    PlayerToplevel* toplevel() { return h.core.toplevelFor(h.movie); }

    std::unique_ptr<HeadlessCore> m_core = std::make_unique<HeadlessCore>();
    // Bound to the object m_core owns, so it has to be declared after it.
    HeadlessCore& h = *m_core;
};

TEST_F(PlayerOxmCoreTest, ConstantStringsAreInternedByIndex)
{
    struct Case {
        int32_t index;
        const char* text;
    };
    constexpr Case kCases[] = {{0, ""}, {22, "enterFrame"}, {188, "zolvo"}, {237, "<"}, {554, "ISOBMFF"}};
    for (const Case& c : kCases) {
        String* s = h.core.constantString(c.index);
        EXPECT_EQ(utf8(s), c.text) << c.index;
        // The pointers are compared and not the texts: the constant must be the interned instance
        // itself, not an equal copy.
        EXPECT_EQ(s, h.core.strings().internStringLatin1(c.text)) << c.index;
        // The way back from string to index also works, so the index of a constant can be
        // recovered from the string alone.
        EXPECT_EQ(h.core.constantStringIndex(s), c.index == 0 ? 0 : c.index);
    }
}

TEST_F(PlayerOxmCoreTest, BothBlocksKnowTheirPackages)
{
    // 39 names in the player block, sorted.
    int count = 0;
    // The list ends with a null pointer, which is why it is walked without a length.
    for (const char* const* p = scriptblocks::player::packageNames; *p; ++p) {
        // The first name has no predecessor, so p[-1] may be read from the second one on. The
        // strict comparison excludes duplicates as well as wrong order.
        if (count) {
            EXPECT_LT(std::strcmp(p[-1], *p), 0) << *p;
        }
        ++count;
    }
    EXPECT_EQ(count, 39);
    for (const char* name : {"zolvo.display3D.textures", "mirel.utils", "__TV3__.vec", "zolvo.xml"})
        EXPECT_TRUE(h.core.isPackageName(h.core.strings().internStringLatin1(name))) << name;
    EXPECT_FALSE(h.core.isPackageName(h.core.strings().internStringLatin1("zolvo.nowhere")));
}

// Counts the samples taken while the top of the call stack is "[builtins]".
class BuiltinsFrameSampler final : public KKgc::AllocationSampler {
public:
    // Marks a sample as pending from the start. Nothing in this class clears the mark again.
    explicit BuiltinsFrameSampler(OxmCore* core) : m_core(core) { m_pending.store(1); }
    void recordNew(const void*, size_t) override { }
    void recordDelete(const void*, size_t) override { }
    void recordType(const void*, uintptr_t) override { }
    void takeDueSamples() override
    {
        // The call stack may be empty and its top entry may have no label, so both are tested
        // before the label is read.
        CallStackEntry* top = m_core->callStackTop();
        if (top && top->label() && utf8(top->label()) == "[builtins]")
            ++builtinsSamples;
    }
    int builtinsSamples = 0;

private:
    OxmCore* m_core;
};

TEST_F(PlayerOxmCoreTest, OneToplevelPerRealmSampledOnlyWhenMade)
{
    // Attached before the first call to toplevel(), because the samples that matter here are taken
    // while that call builds the toplevel.
    auto* sampler = new BuiltinsFrameSampler(&h.core);
    h.core.attachSampler(sampler);
    PlayerToplevel* first = toplevel();
    int afterFirst = sampler->builtinsSamples;
    EXPECT_GT(afterFirst, 0);
    // A second movie in the same realm. Getting the same toplevel back could still hide repeated
    // work, so the unchanged sample count below also shows that the builtins were not run again.
    ScriptMovie second(&h.gc, &h.realm, "app:/second.qvx", 32, false);
    EXPECT_EQ(h.core.toplevelFor(second), first);
    EXPECT_EQ(h.core.toplevelFor(h.movie), first);
    EXPECT_EQ(sampler->builtinsSamples, afterFirst);
    // A movie of the realm shares its environment.
    EXPECT_EQ(second.domainEnv(), h.movie.domainEnv());
    EXPECT_EQ(h.movie.domainEnv()->toplevel(), first);

    // A realm of its own means a toplevel of its own, and making it enters the builtins frame
    // again, so the sample count rises.
    SecurityRealm other(&h.gc);
    ScriptMovie third(&h.gc, &other, "app:/third.qvx", 32);
    PlayerToplevel* otherTop = h.core.toplevelFor(third);
    EXPECT_NE(otherTop, first);
    EXPECT_GT(sampler->builtinsSamples, afterFirst);
    EXPECT_FALSE(h.core.isCreatingToplevel());
    // This realm is a local variable, so it is cleared while the core and the collector it was
    // made with are still alive.
    other.clear();
    h.core.attachSampler(nullptr);
}

class DecodeTest : public PlayerOxmCoreTest {
protected:
    // Runs after the fixture's members are constructed, so the core already exists when the test
    // block is registered. TearDown removes the block before that core is destroyed, which keeps
    // the registry unchanged for other tests.
    void SetUp() override { CompiledBlockRegistry::add(&scriptblocks::playertest::descriptor); }
    void TearDown() override { CompiledBlockRegistry::remove(&scriptblocks::playertest::descriptor); }

    std::vector<uint8_t> reference()
    {
        // The digest of the registered block is copied into the id, so the form written here names
        // exactly that block and carries none of its code.
        tvx::CompiledBlockId id;
        std::memcpy(id.data(), scriptblocks::playertest::descriptor.identifier, id.size());
        return tvx::writeReferenceForm(id);
    }
    Multiname markerName()
    {
        // The new namespace is a candidate for interning, and the name is built with what
        // internNamespace returns and not with the candidate.
        Namespace* ns = h.core.namespaces().internNamespace(
            h.core.namespaces().newNamespace(h.core.strings().internStringLatin1("playertest"), NamespaceKind::Public, kMaxApiVersion));
        return Multiname(ns, h.core.strings().internStringLatin1("marker"), true);
    }
    // The test block's script, found in the movie's domain without running it.
    ScriptEnv* testScript() { return h.core.builtins()->domains().findScriptEnvByMultiname(h.movie.domainEnv(), markerName()); }
    // playertest.marker as the script's initializer left it: 7, its declared default.
    int32_t marker(ScriptEnv* script)
    {
        // The script's variables live on its global object, so the value is read as a property of
        // that object. The toplevel comes from the realm, which means a decode must have run
        // before this is called.
        OxmObject* global = script->global();
        return h.core.atomToInt32(h.realm.toplevel()->getProperty(global->atom(), markerName(), global->vtable()));
    }
};

TEST_F(DecodeTest, AReferenceFormRunsTheEmbeddedBlocksScriptInitializer)
{
    std::vector<uint8_t> bytes = reference();
    // The size is the same whatever the block contains, because the form holds a reference and not
    // the code.
    ASSERT_EQ(bytes.size(), 24u);
    // With false as the last argument the script's initializer runs within this call, so its
    // effects can be checked right after it.
    h.core.decodeBytecodeBlock(bytes.data(), bytes.size(), h.movie, false);
    // The streamed text is evaluated when the check fails, and then there is at least one line, so
    // front() is not called on an empty list.
    EXPECT_TRUE(h.lines.empty()) << h.lines.front();
    ScriptEnv* script = testScript();
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->initialized());
    EXPECT_EQ(marker(script), 7);
    EXPECT_FALSE(h.core.verifyErrorSeen());
}

TEST_F(DecodeTest, ALazyBlockWaitsForTheDeferredInitializers)
{
    std::vector<uint8_t> bytes = reference();
    // With true the block is loaded but its initializer is queued. The script can therefore be
    // found in the domain before it has run.
    h.core.decodeBytecodeBlock(bytes.data(), bytes.size(), h.movie, true);
    ScriptEnv* script = testScript();
    ASSERT_NE(script, nullptr);
    EXPECT_FALSE(script->initialized());
    EXPECT_EQ(h.core.deferredInitCount(), 1u);
    h.core.runDeferredInits();
    EXPECT_TRUE(script->initialized());
    EXPECT_EQ(marker(script), 7);
    // The queue is emptied by the run, so calling it a second time would find no initializer left
    // from this block.
    EXPECT_EQ(h.core.deferredInitCount(), 0u);
}

TEST_F(DecodeTest, AnUnknownDigestIsAVerifyErrorReportedAsUncaught)
{
    std::vector<uint8_t> bytes = reference();
    // XOR with a nonzero value changes the byte whatever it was. The form keeps its length but no
    // longer names a registered block.
    bytes.back() ^= 0x5A;
    // The error does not leave this call as an exception. It takes the path of an uncaught error,
    // so it is seen as a console line and in the verify flag.
    h.core.decodeBytecodeBlock(bytes.data(), bytes.size(), h.movie, false);
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_EQ(h.lines[0], "VerifyError: Error #1107");
    EXPECT_TRUE(h.core.verifyErrorSeen());
    // The report had the movie's toplevel: the realm has one.
    EXPECT_NE(h.realm.toplevel(), nullptr);
}

// A movie's code context: its domain environment, the flags of its header
// version's level and the movie, a fresh record on every call.
TEST_F(PlayerOxmCoreTest, CodeContextsCarryTheLevelOfTheHeaderVersion)
{
    struct Case {
        int32_t version;
        int32_t level;
    };
    // Versions up to 9 share level 0. From 10 on the level is the version minus 9, so 13 gives 4
    // and 31 gives 22. Level 23, reached at version 32, is the highest, and version 40 stays
    // there.
    constexpr Case kCases[] = {{0, 0}, {9, 0}, {10, 1}, {13, 4}, {20, 11}, {31, 22}, {32, 23}, {40, 23}};
    // Called for its effect, with the result dropped: the movie's domain environment is read right
    // after it and must not be null.
    toplevel();
    DomainEnv* env = h.movie.domainEnv();
    ASSERT_TRUE(env);
    for (const Case& c : kCases) {
        EXPECT_EQ(compatibilityLevelOfVersion(c.version), c.level) << c.version;
        // Each movie differs from the next in its header version alone, so a difference in the
        // flags must come from the version and not from the environment, which is the same for
        // all.
        ScriptMovie movie(&h.gc, &h.realm, "app:/levels.qvx", c.version, false);
        PlayerCodeContext* first = h.core.newCodeContext(&movie, env);
        PlayerCodeContext* second = h.core.newCodeContext(&movie, env);
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second) << c.version;
        EXPECT_EQ(first->domainEnv(), env);
        EXPECT_EQ(first->movie(), &movie);
        EXPECT_EQ(first->compatibility().bytes(), PlayerCompatibilityFlags::forLevel(c.level).bytes()) << c.version;
    }
    // Version 13 is level 4: flags 0 to 18 of the player, not those of a
    // level 13.
    EXPECT_NE(PlayerCompatibilityFlags::forLevel(4).bytes(), PlayerCompatibilityFlags::forLevel(13).bytes());
}

TEST_F(PlayerOxmCoreTest, ClassesByQualifiedNameAndVectorForms)
{
    PlayerToplevel* t = toplevel();
    DomainEnv* env = h.movie.domainEnv();
    // The dotted and the double-colon spelling must lead to the same class object, which is also
    // the one the toplevel holds as its builtin.
    Atom dotted = t->getDefinitionFromName(env, str("zolvo.utils.ByteArray"));
    Atom colons = t->getDefinitionFromName(env, str("zolvo.utils::ByteArray"));
    EXPECT_TRUE(isObjectAtom(dotted));
    EXPECT_EQ(dotted, colons);
    EXPECT_EQ(dotted, t->getBuiltinClass(BuiltinClassId::ByteArray)->atom());

    // A player class, and a class without package in the public namespace.
    ClassClosure* overflow = t->getClassForTypeName(env, str("zolvo.errors.StackOverflowError"));
    EXPECT_EQ(overflow, t->playerClass(scriptblocks::player::classes::StackOverflowError::id));
    EXPECT_EQ(t->getDefinitionFromName(env, str("Error")), t->getBuiltinClass(BuiltinClassId::Error)->atom());

    struct Case {
        const char* name;
        const char* typeName;
    };
    // The applied types' printable names.
    const Case kVectors[] = {
        {"Vector.<String>", "__TV3__.vec.Vector.<String>"},
        {"__TV3__.vec::Vector.<int>", "__TV3__.vec.Vector$int"},
        {"Vector.<Vector.<zolvo.utils.ByteArray>>", "__TV3__.vec.Vector.<__TV3__.vec::Vector.<zolvo.utils::ByteArray>>"},
    };
    for (const Case& c : kVectors) {
        Atom applied = t->getDefinitionFromName(env, str(c.name));
        ASSERT_TRUE(isObjectAtom(applied)) << c.name;
        // The atom is the class object, whose own traits describe its static side. The printable
        // type name belongs to the instances, hence the step to instanceTraits.
        Traits* itraits = atomPointer<OxmObject>(applied)->traits()->instanceTraits();
        ASSERT_NE(itraits, nullptr) << c.name;
        EXPECT_EQ(utf8(h.core.diagnostics().formatTraits(itraits)), c.typeName) << c.name;
    }
    // Applying a type twice returns the same class object, so two lookups of one vector type can
    // be compared by identity.
    EXPECT_EQ(t->getDefinitionFromName(env, str("Vector.<String>")), t->getDefinitionFromName(env, str("Vector.<String>")));
}

TEST_F(PlayerOxmCoreTest, LookupFailuresRaiseTheirErrors)
{
    PlayerToplevel* t = toplevel();
    DomainEnv* env = h.movie.domainEnv();
    // The cases separate the ways a lookup can fail. A missing name gives 1065, while isNaN is
    // found but is a function and not a class, giving 1014. getClassByName takes no environment
    // and depends on the calling code, so calling it from the test gives 2000.
    const RaiseCase kCases[] = {
        {"unknown name", [&] { t->getDefinitionFromName(env, str("zolvo.utils.Nothing")); }, BuiltinClassId::ReferenceError, 1065},
        // Nine units: never the Vector form.
        {"short vector text", [&] { t->getDefinitionFromName(env, str("Vector.<>")); }, BuiltinClassId::ReferenceError, 1065},
        {"null name", [&] { t->getDefinitionFromName(env, nullptr); }, BuiltinClassId::ArgumentError, 1507},
        {"no environment", [&] { t->getDefinitionFromName(nullptr, str("Error")); }, BuiltinClassId::ReferenceError, 2131},
        {"not a class", [&] { t->getClassForTypeName(env, str("isNaN")); }, BuiltinClassId::ReferenceError, 1014},
        {"no running code", [&] { t->getClassByName(str("Error")); }, BuiltinClassId::SecurityError, 2000},
    };
    expectRaises(&h.core, kCases);
    // The question form answers false for the same name that raises 1065 when it is fetched.
    EXPECT_FALSE(t->hasDefinition(env, str("zolvo.utils.Nothing")));
    EXPECT_TRUE(t->hasDefinition(env, str("zolvo.xml.XMLParser")));
}

TEST_F(PlayerOxmCoreTest, ArgumentChecksAndEnumerations)
{
    PlayerToplevel* t = toplevel();
    // The names are matched by case: "normal" is accepted here while "Normal" is refused with 2008
    // in the cases below.
    EXPECT_EQ(t->blendModeFromString(str("normal")), 1);
    EXPECT_EQ(t->blendModeFromString(str("opaque")), 0);
    EXPECT_EQ(t->blendModeFromString(str("shader")), 15);
    // The list ends with the entry whose name is null. It has no length, so leaving that entry out
    // would let a failed search run past the array.
    static constexpr EnumName kNames[] = {{"left", 1}, {"right", 2}, {nullptr, 0}};
    // The same idea with indexes of constant strings in place of texts. Index 0 ends the list and
    // so cannot be used for an entry.
    static constexpr EnumConstant kConstants[] = {{216, 10}, {218, 20}, {0, 0}};   // "left", "right"
    EXPECT_EQ(t->enumStringToInt(kNames, "align", str("right")), 2);
    EXPECT_EQ(utf8(t->enumIntToString(kNames, "align", 1)), "left");
    EXPECT_EQ(t->enumConstantToInt(kConstants, "align", str("right")), 20);

    struct Case {
        const char* what;
        std::function<void()> call;
        BuiltinClassId errorClass;
        int32_t id;
        const char* firstArgument;
    };
    // The last column is the first argument kept with the error. It can be checked without the
    // debugger, because the exception stores its arguments even though the message does not show
    // them.
    const Case kCases[] = {
        {"blend mode case", [&] { t->blendModeFromString(str("Normal")); }, BuiltinClassId::ArgumentError, 2008, "blendMode"},
        {"null value", [&] { t->checkNullArgument(kNullObjectAtom, "x"); }, BuiltinClassId::TypeError, 2007, "x"},
        {"negative", [&] { t->checkNonNegativeArgument(-3, "count"); }, BuiltinClassId::RangeError, 2027, "count"},
        {"too few", [&] { t->checkArgumentCount(1, 2); }, BuiltinClassId::ArgumentError, 2001, "1"},
        {"unknown name", [&] { t->enumStringToInt(kNames, "align", str("middle")); }, BuiltinClassId::ArgumentError, 2008, "align"},
        {"null name", [&] { t->enumConstantToInt(kConstants, "align", nullptr); }, BuiltinClassId::TypeError, 2007, "align"},
        {"unknown value", [&] { t->enumIntToString(kNames, "align", 9); }, BuiltinClassId::ArgumentError, 2008, "align"},
        {"not an array", [&] {
             float out[2];
             t->numbersFromArray(str("a")->toAtom(), out, 2);
         }, BuiltinClassId::ArgumentError, 2005, "0"},
    };
    for (const Case& c : kCases) {
        Raised r = raisedBy(&h.core, c.call);
        EXPECT_EQ(r.classId, int32_t(c.errorClass)) << c.what;
        EXPECT_EQ(r.id, c.id) << c.what;
        ASSERT_NE(r.exception, nullptr) << c.what;
        EXPECT_EQ(utf8(r.exception->errorArgument(0)), c.firstArgument) << c.what;
    }
    // The class id -2 is what raisedBy gives when nothing was raised. Zero therefore counts as
    // non-negative and passes.
    EXPECT_EQ(raisedBy(&h.core, [&] { t->checkNonNegativeArgument(0, "count"); }).classId, -2);

    Atom items[2] = {h.core.doubleToAtom(1.5), h.core.intToAtom(-2)};
    // Filled with 9 so that a slot the call left untouched could be told from one it set to zero.
    float out[4] = {9, 9, 9, 9};
    // Four numbers are asked of an array with two. The missing ones become 0, so the caller gets a
    // fully written buffer. Both 1.5 and -2 are exact as floats, which allows the plain
    // comparison.
    t->numbersFromArray(t->newArray(items, 2)->atom(), out, 4);
    EXPECT_EQ(out[0], 1.5f);
    EXPECT_EQ(out[1], -2.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
}

TEST_F(PlayerOxmCoreTest, SecurityErrorsByKind)
{
    PlayerToplevel* t = toplevel();
    struct Case {
        SecurityViolation kind;
        int32_t id;
        std::vector<std::string> arguments;
    };
    // All rows get the same three strings, but each kind picks and orders its own arguments.
    // LocalResource leaves out the operation, and BrowserScripting puts the address before the
    // caller. Port splits the address: "8443" and a protocol in lower case, although the address
    // spells it in capitals.
    const Case kCases[] = {
        {SecurityViolation::Access, 2193, {"op", "u1", "HTTPS://lab.test:8443/x"}},
        {SecurityViolation::LocalResource, 2148, {"u1", "HTTPS://lab.test:8443/x"}},
        {SecurityViolation::ForbiddenProtocol, 2147, {"HTTPS://lab.test:8443/x"}},
        {SecurityViolation::AllowNetworking, 2146, {"u1", "op", "all"}},
        {SecurityViolation::Port, 2156, {"8443", "https", "u1"}},
        {SecurityViolation::BrowserScripting, 2169, {"op", "HTTPS://lab.test:8443/x", "u1"}},
    };
    for (const Case& c : kCases) {
        Raised r = raisedBy(&h.core, [&] { t->throwSecurityError(c.kind, str("op"), str("u1"), str("HTTPS://lab.test:8443/x")); });
        EXPECT_EQ(r.classId, int32_t(BuiltinClassId::SecurityError)) << c.id;
        EXPECT_EQ(r.id, c.id);
        ASSERT_NE(r.exception, nullptr);
        for (size_t i = 0; i < c.arguments.size(); ++i)
            EXPECT_EQ(utf8(r.exception->errorArgument(int(i))), c.arguments[i]) << c.id << " argument " << i;
    }
    // This address names no port and its protocol is not recognized, so the arguments fall back to
    // "0" and "<unknown>".
    Raised port = raisedBy(&h.core, [&] { t->throwSecurityError(SecurityViolation::Port, nullptr, str("u1"), str("gopher://h/")); });
    EXPECT_EQ(utf8(port.exception->errorArgument(0)), "0");
    EXPECT_EQ(utf8(port.exception->errorArgument(1)), "<unknown>");
    // These two kinds raise nothing, and the strings may then be null.
    for (SecurityViolation quiet : {SecurityViolation::None, SecurityViolation::Unused})
        EXPECT_EQ(raisedBy(&h.core, [&] { t->throwSecurityError(quiet, nullptr, nullptr, nullptr); }).classId, -2);
}

TEST_F(PlayerOxmCoreTest, PlayerErrorClassesAreNamedError)
{
    PlayerToplevel* t = toplevel();
    for (uint32_t id : {scriptblocks::player::classes::StackOverflowError::id, scriptblocks::player::classes::ScriptTimeoutError::id,
                        scriptblocks::player::classes::InvalidQVXError::id}) {
        ClassClosure* cls = t->playerClass(id);
        // The first slot is the receiver and is not counted, so construct is told 2 although the
        // array holds three atoms.
        Atom argv[3] = {cls->atom(), str("stopped")->toAtom(), h.core.intToAtom(1023)};
        Atom error = cls->construct(2, argv);
        EXPECT_EQ(utf8(h.core.atomToString(error)), "Error: stopped") << id;
        // The name alone would not prove the relation, so the instance is also tested against the
        // traits of the builtin Error.
        EXPECT_TRUE(h.core.isType(error, t->getBuiltinClass(BuiltinClassId::Error)->ivtable()->traits())) << id;
    }
    // throwPlayerError raises an instance of the class with its message and id.
    ClassClosure* invalid = t->playerClass(scriptblocks::player::classes::InvalidQVXError::id);
    Raised r = raisedBy(&h.core, [&] { h.core.throwPlayerError(invalid, 2136, str("app:/x.qvx")); });
    ASSERT_NE(r.exception, nullptr);
    EXPECT_TRUE(h.core.isType(r.exception->atom(), t->playerClassTraits(scriptblocks::player::classes::InvalidQVXError::id)));
    // The address passed as an argument is missing from the text, because without the debugger a
    // message is reduced to its id.
    EXPECT_EQ(utf8(h.core.atomToString(r.exception->atom())), "Error: Error #2136");
}

TEST_F(PlayerOxmCoreTest, TheLegacyXmlParserFillsTagsThroughItsNatives)
{
    namespace ids = scriptblocks::player::classes;
    PlayerToplevel* t = toplevel();
    auto make = [&](uint32_t id) {
        ClassClosure* cls = t->playerClass(id);
        Atom argv[1] = {cls->atom()};
        return atomPointer<OxmObject>(cls->construct(0, argv));
    };
    // The casts are unchecked and rely on the class id: each id must be paired with the native
    // type its instances have.
    auto* parser = static_cast<XMLParserObject*>(make(ids::XMLParser::id));
    auto* tag = static_cast<XMLTagObject*>(make(ids::XMLTag::id));
    EXPECT_EQ(tag->get_value(), nullptr);
    EXPECT_EQ(tag->get_attrs(), kNullObjectAtom);
    // A parser without text raises 2007 even with a valid tag, so startParse has to come before
    // the first getNext.
    EXPECT_EQ(raisedBy(&h.core, [&] { parser->getNext(tag); }).id, 2007);   // never started
    // With true as the second argument blank text is skipped. The spaces before the tag yield no
    // item, and those after it lead straight to the end, reported as -1.
    parser->startParse(str("  <a x='1' y=\"2\"/> "), true);
    ASSERT_EQ(parser->getNext(tag), 0);
    EXPECT_EQ(tag->get_type(), 1u);
    EXPECT_EQ(utf8(tag->get_value()), "a");
    EXPECT_TRUE(tag->get_empty());
    Atom attrs = tag->get_attrs();
    EXPECT_EQ(utf8(h.core.atomToString(t->getPublicProperty(attrs, h.core.strings().internStringLatin1("x")))), "1");
    EXPECT_EQ(utf8(h.core.atomToString(t->getPublicProperty(attrs, h.core.strings().internStringLatin1("y")))), "2");
    EXPECT_EQ(parser->getNext(tag), -1);
    EXPECT_EQ(utf8(tag->get_value()), "a");   // left as it was
    parser->startParse(str("<!-- open"), false);
    // The comment is never closed. Malformed input is answered with a negative code of its own and
    // not with a script error, unlike a null tag below.
    EXPECT_EQ(parser->getNext(tag), -5);
    Raised nullTag = raisedBy(&h.core, [&] { parser->getNext(nullptr); });
    EXPECT_EQ(nullTag.classId, int32_t(BuiltinClassId::TypeError));
    EXPECT_EQ(utf8(nullTag.exception->errorArgument(0)), "tag");

    auto* node = static_cast<XMLNodeClass*>(t->playerClass(ids::XMLNode::id));
    String* plain = str("abc");
    EXPECT_EQ(utf8(node->escapeXML(plain)), "abc");
    String* marked = str("a<b&\"c\"");
    // The length grows by 17: "<" becomes "&lt;" for 3 more, "&" becomes "&amp;" for 4 more, and
    // each of the two quotes becomes "&quot;" for 5 more.
    EXPECT_EQ(node->escapeXML(marked)->length(), marked->length() + 17);
    EXPECT_EQ(utf8(node->escapeXML(nullptr)), "");
    // The constants are static, so they are read as properties of the class object and no instance
    // is made.
    Atom kinds = t->playerClass(ids::XMLNodeType::id)->atom();
    EXPECT_EQ(h.core.atomToInt32(t->getPublicProperty(kinds, h.core.strings().internStringLatin1("XML_DECLARATION"))), 13);
}

} // namespace
} // namespace coreplayer::test
