// zolvo.sampler's package functions and zolvo.trace.Trace as movie code
// sees them through the player probe's evaluator: without a sampler or a
// debugger object, and with the core's sampler made.

#include "tests/tools/tvxprobe/ProbeCases.h"
#include "tools/tvxprobe/Prober.h"

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/frames/MethodFrame.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/sampler/ProfilerSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace qorex::tvxprobe {
namespace {

using Kind = tvxrun::Outcome::Kind;
using test::expectOutcomes;

// With neither a sampler nor a debugger, script gets a fixed answer from each function in the
// table, even for arguments that would raise an error once the sampler exists. The answers differ
// by function: -1 for the sample count, 0 for a size, null for a master string or lexical scopes,
// undefined for getSamples and getSavedThis.
TEST(SamplerScript, WithoutASamplerOrADebuggerEveryFunctionAnswersItsUnavailableValue)
{
    // The rows share this prober and run in order, so a row sees what the earlier ones did. That
    // is how the trace rows show that setLevel(3, 1) is dropped without a debugger: the
    // getLevel(1) after it still gives 0.
    Prober prober {PlayerProbe {false, 0}};
    expectOutcomes(prober, {
        {"zolvo.sampler.getSampleCount()", Kind::Returned, "-1"},
        {"zolvo.sampler.getSize(1.5)", Kind::Returned, "0"},
        {"zolvo.sampler.getSize(null)", Kind::Returned, "0"},
        {"zolvo.sampler.getMasterString(\"abc\")", Kind::Returned, "null"},
        {"zolvo.sampler.getSamples()", Kind::Returned, "undefined"},
        {"zolvo.sampler.getSavedThis(new zolvo.sampler.StackFrame().toString)", Kind::Returned, "undefined"},
        {"zolvo.sampler.getLexicalScopes(new zolvo.sampler.StackFrame().toString)", Kind::Returned, "null"},
        {"zolvo.sampler.setSamplerCallback(null)", Kind::Returned, "undefined"},
        {"zolvo.sampler.isGetterSetter(null, null)", Kind::Returned, "false"},
        {"zolvo.sampler.getMemberNames(new zolvo.sampler.StackFrame())", Kind::Returned, "undefined"},
        {"zolvo.sampler.startSampling()", Kind::Returned, "undefined"},
        {"zolvo.sampler.pauseSampling()", Kind::Returned, "undefined"},
        {"zolvo.sampler.clearSamples()", Kind::Returned, "undefined"},
        {"zolvo.sampler.stopSampling()", Kind::Returned, "undefined"},
        {"zolvo.sampler.sampleInternalAllocs(true)", Kind::Returned, "undefined"},
        {"zolvo.trace.Trace.getLevel()", Kind::Returned, "0"},
        {"zolvo.trace.Trace.setLevel(3, 1)", Kind::Returned, "undefined"},
        {"zolvo.trace.Trace.getLevel(1)", Kind::Returned, "0"},
        // No debugger object: even a bad listener is ignored.
        {"zolvo.trace.Trace.setListener(1)", Kind::Returned, "undefined"},
        {"zolvo.trace.Trace.getListener()", Kind::Returned, "null"},
        {"zolvo.trace.Trace.LISTENER", Kind::Returned, "2"},
        {"zolvo.trace.Trace.METHODS_AND_LINES_WITH_ARGS", Kind::Returned, "4"},
    }, true);
}

// Making the sampler is enough for the count and the sizes to become real, while the functions
// that control sampling also depend on the security context of the calling code. The test checks
// the two conditions separately.
TEST(SamplerScript, SizesFollowTheValueWordsAndSamplingNeedsATrustedSandbox)
{
    Prober prober {PlayerProbe {false, 0}};
    SamplerOptions options;
    // With the tick thread off, no samples arrive by time. The count of 0 below therefore holds
    // however long the test takes.
    options.tickThread = false;
    ProfilerSampler* sampler = ProfilerSampler::makeFor(prober.playerToplevel()->core(), options);
    ASSERT_NE(sampler, nullptr);
    // Named strings own the characters that the table's c_str() pointers refer to, so they must
    // outlive the expectOutcomes call. The sizes come from sizeof rather than literals because an
    // Atom follows the platform's word: with 8-byte atoms, getSize(1), getSize(null) and
    // getSize(true) each give "8".
    const std::string word = std::to_string(sizeof(Atom));
    const std::string doubleSize = std::to_string(sizeof(double));
    expectOutcomes(prober, {
        {"zolvo.sampler.getSampleCount()", Kind::Returned, "0"},
        {"zolvo.sampler.getSize(1.5)", Kind::Returned, doubleSize.c_str()},
        {"zolvo.sampler.getSize(1)", Kind::Returned, word.c_str()},
        {"zolvo.sampler.getSize(null)", Kind::Returned, word.c_str()},
        {"zolvo.sampler.getSize(true)", Kind::Returned, word.c_str()},
    }, true);
    // The probe's code runs in no security context: the controls are
    // refused, as for a remote movie.
    EXPECT_EQ(prober.evaluate("zolvo.sampler.startSampling()").text, "undefined");
    // A refused call returns undefined, just as startSampling does when there is no sampler, so
    // the script's answer cannot show the refusal. The sampler's own state has to be read from
    // C++.
    EXPECT_FALSE(sampler->isSampling());
    EXPECT_EQ(prober.evaluate("zolvo.sampler.sampleInternalAllocs(true)").text, "undefined");
    EXPECT_FALSE(sampler->sampleInternalAllocs());
    // The sampler exists here, so this null comes from the refusal and not from a missing sampler
    // as in the first test.
    EXPECT_EQ(prober.evaluate("zolvo.sampler.getMasterString(\"abc\")").text, "null");
}

// The samples as script sees them: getSamples' iterator read as a for-each
// reads it (next index, then value), its objects' properties by name.
struct SampleReader {
    // Samplers made here have no tick thread, so samples come from what a test does itself. With
    // withSampler false the pointer stays null, which lets a test look at the core before any
    // sampler is made. makeFor's result is not checked here; a test that needs the sampler asserts
    // it.
    explicit SampleReader(Prober& prober, bool withSampler = true) : top(prober.playerToplevel()), core(top->core())
    {
        SamplerOptions options;
        options.tickThread = false;
        sampler = withSampler ? ProfilerSampler::makeFor(core, options) : nullptr;
    }
    // Names are found as the movie's code finds them.
    Atom definition(const char* name)
    {
        MethodFrame movieCode;
        // The lookup takes no domain argument and finds the current one through the frame entered
        // here. The result is taken before the exit, and each enter needs its exit on the same
        // core so that later calls do not run under a leftover frame.
        movieCode.enter(core, top->domainEnvironment()->asCodeContext());
        const Atom found = top->getDefinitionInCurrentDomain(core->strings().internConstantString(name));
        movieCode.exit(core);
        return found;
    }
    Atom property(Atom object, const char* name) { return top->getPublicProperty(object, core->strings().internConstantString(name)); }
    std::string text(Atom value)
    {
        // The copy must be a named local because data() points into it. Passing the length keeps a
        // zero character inside the text, and the returned string owns its characters after the
        // copy is gone.
        StringUtf8Copy copy(core->atomToString(value));
        return std::string(copy.data(), size_t(copy.length()));
    }
    // What zolvo.sampler.getSamples() answers.
    Atom getSamples()
    {
        const Atom sampler = definition("zolvo.sampler.getSamples");
        // Slot 0 of an argument array is the receiver and is not counted, so a call without
        // arguments passes a count of 0 and an array of one atom.
        Atom argv[1] = {kUndefinedAtom};
        return atomPointer<OxmObject>(sampler)->call(0, argv);
    }
    // This gives the class as script prints it, for example "[class NewObjectSample]", so
    // comparisons need the brackets and the word class.
    std::string className(Atom value) { return text(property(value, "constructor")); }
    // A package function or class of the library called with 'arguments'.
    Atom call(const char* function, std::vector<Atom> arguments)
    {
        // The vector is taken by value, so putting the receiver in front leaves the caller's list
        // unchanged. For {object, name} it grows to three atoms and the count passed is 2.
        arguments.insert(arguments.begin(), kUndefinedAtom);
        // The frame that definition entered is already gone when the function runs, so no movie
        // code is current during this call. A function that resolves names in the running code's
        // domain has to go through callFromMovie instead.
        return atomPointer<OxmObject>(definition(function))->call(int32_t(arguments.size() - 1), arguments.data());
    }
    // The same, called from the movie's code (its domain the running code's).
    Atom callFromMovie(const char* function, std::vector<Atom> arguments)
    {
        const Atom found = definition(function);
        arguments.insert(arguments.begin(), kUndefinedAtom);
        MethodFrame movieCode;
        // Unlike in call, the frame stays entered while the function runs. The invocation counts
        // looked up by name without an object, such as isNaN, are read this way because the name
        // has to be found in the movie's domain.
        movieCode.enter(core, top->domainEnvironment()->asCodeContext());
        const Atom result = atomPointer<OxmObject>(found)->call(int32_t(arguments.size() - 1), arguments.data());
        movieCode.exit(core);
        return result;
    }
    Atom construct(const char* cls, std::vector<Atom> arguments)
    {
        const Atom made = definition(cls);
        // For a construction slot 0 holds the class itself, where a plain call has its receiver.
        // The count again leaves that slot out.
        arguments.insert(arguments.begin(), made);
        return atomPointer<OxmObject>(made)->construct(int32_t(arguments.size() - 1), arguments.data());
    }
    Atom string(const char* text) { return core->strings().newStringUTF8(text)->toAtom(); }
    Atom qname(const char* local) { return construct("QName", {string(""), string(local)}); }

    // The order of these fields matters: members are initialised as declared, and core is read
    // through top. Putting core first would use top before it has a value.
    coreplayer::PlayerToplevel* top;
    OxmCore* core;
    ProfilerSampler* sampler;
};

// One recording is made, read back through the iterator, and checked in two passes: the first
// gathers the samples by kind and the sizes of freed objects by id, the second matches each
// creation with its deletion. The end of the test covers the two ways an iterator stops early.
TEST(SamplerScript, SamplesAreReadAsObjectsAndEndWhenClearedOrNamed)
{
    Prober prober {PlayerProbe {false, 0}};
    SampleReader r(prober);
    ASSERT_NE(r.sampler, nullptr);
    EXPECT_EQ(r.getSamples(), kUndefinedAtom);
    // Allocations are sampled when made, with their sizes.
    r.sampler->setSampleInternalAllocs(true);
    // The sampler is driven from C++ because the same calls from the probe's script are refused.
    // Before this point getSamples gave undefined, since nothing had been recorded.
    r.sampler->startSampling();
    for (int i = 0; i < 50; ++i)
        r.top->objectClass()->constructNoArgs();
    // The new objects are not kept, so the collection can free them. It has to run before the
    // pause, while sampling is still on, for the frees to become delete samples.
    r.core->gc()->collect();
    r.sampler->pauseSampling();
    // Paused with samples: still an iterator.
    Atom samples = r.getSamples();
    ASSERT_TRUE(isObjectAtom(samples));
    auto* iterator = atomPointer<OxmObject>(samples);
    std::map<std::string, int> kinds;
    std::map<double, double> freedSizes;
    std::vector<Atom> made;
    std::map<std::string, int> types;
    int read = 0;
    // Indexes start at 1 and 0 means the end, so the loop passes 0 to get the first index and
    // stops when 0 comes back. nextValue is asked for each index before moving on.
    for (int32_t i = iterator->nextNameIndex(0); i; i = iterator->nextNameIndex(i)) {
        const Atom sample = iterator->nextValue(i);
        ASSERT_TRUE(isObjectAtom(sample)) << read;
        ++read;
        const std::string kind = r.className(sample);
        ++kinds[kind];
        EXPECT_FALSE(std::isnan(r.core->atomToNumber(r.property(sample, "time")))) << kind;
        if (kind == "[class DeleteObjectSample]")
            freedSizes[r.core->atomToNumber(r.property(sample, "id"))] = r.core->atomToNumber(r.property(sample, "size"));
        if (kind == "[class NewObjectSample]") {
            made.push_back(sample);
            // The type property is a class object, and its text is the printed form, so the 50
            // plain objects are counted under "[class Object]". The check below asks for at least
            // 50 because other code may make Objects too.
            ++types[r.text(r.property(sample, "type"))];
        }
    }
    // The total includes samples of other kinds than the two handled in the loop, so this shows
    // that the iterator neither skips nor repeats a sample.
    EXPECT_EQ(uint32_t(read), r.sampler->sampleCount());
    // The 50 Objects made, typed by their class.
    EXPECT_GE(types["[class Object]"], 50);
    ASSERT_GT(kinds["[class NewObjectSample]"], 0);
    ASSERT_GT(kinds["[class DeleteObjectSample]"], 0) << "the collection freed nothing sampled";
    // A collected object's sample has no object but keeps the size it was
    // recorded with, which its delete sample gives too.
    int collected = 0;
    for (Atom sample : made) {
        const double id = r.core->atomToNumber(r.property(sample, "id"));
        auto freed = freedSizes.find(id);
        // An id without a delete sample belongs to an object that was still alive when sampling
        // paused. Its object and size are not compared here.
        if (freed == freedSizes.end())
            continue;
        ++collected;
        EXPECT_EQ(r.property(sample, "object"), kUndefinedAtom);
        EXPECT_EQ(r.core->atomToNumber(r.property(sample, "size")), freed->second);
        EXPECT_GT(freed->second, 0);
    }
    // The checks in the loop run just for ids found in both lists. Without this line the loop
    // could pass without having compared anything.
    EXPECT_GT(collected, 0);

    // Cleared during the reading: the next step ends it.
    iterator = atomPointer<OxmObject>(r.getSamples());
    ASSERT_EQ(iterator->nextNameIndex(0), 1);
    EXPECT_TRUE(isObjectAtom(iterator->nextValue(1)));
    // Index 2 is obtained before the clear, so the iterator has already announced an element that
    // then disappears. Its value must read as undefined instead of reaching a released sample, and
    // the step after it gives 0.
    ASSERT_EQ(iterator->nextNameIndex(1), 2);
    r.sampler->clearSamples();
    EXPECT_EQ(iterator->nextValue(2), kUndefinedAtom);
    EXPECT_EQ(iterator->nextNameIndex(2), 0);
    EXPECT_EQ(r.getSamples(), kUndefinedAtom);

    // A for-in ends at its first name.
    r.sampler->startSampling();
    // The sampler was paused and its samples cleared, so it is started again and one object is
    // made to give the iterator something to announce. This time the samples are read without a
    // pause.
    r.top->objectClass()->constructNoArgs();
    iterator = atomPointer<OxmObject>(r.getSamples());
    ASSERT_EQ(iterator->nextNameIndex(0), 1);
    EXPECT_EQ(iterator->nextName(1), kUndefinedAtom);
    EXPECT_EQ(iterator->nextNameIndex(1), 0);
}

// A sample or frame constructed by script describes no recorded event, so its numbers are NaN and
// its references null or undefined. The test also covers the functions that inspect closures and
// properties, which need the sampler made by the reader.
TEST(SamplerScript, SampleClassesStartEmptyAndStackFramesPrintTheirPlace)
{
    Prober prober {PlayerProbe {false, 0}};
    SampleReader r(prober);
    expectOutcomes(prober, {
        {"new zolvo.sampler.Sample().time", Kind::Returned, "NaN"},
        {"new zolvo.sampler.Sample().stack", Kind::Returned, "null"},
        {"new zolvo.sampler.NewObjectSample().id", Kind::Returned, "NaN"},
        {"new zolvo.sampler.NewObjectSample().object", Kind::Returned, "undefined"},
        {"new zolvo.sampler.DeleteObjectSample().size", Kind::Returned, "NaN"},
        {"new zolvo.sampler.StackFrame().scriptID", Kind::Returned, "NaN"},
        {"new zolvo.sampler.StackFrame().toString()", Kind::Returned, "null()"},
        // A method closure keeps its receiver, which prints as a frame.
        {"zolvo.sampler.getSavedThis(new zolvo.sampler.StackFrame().toString)", Kind::Returned, "null()"},
        {"zolvo.sampler.getSavedThis(null)", Kind::Returned, "undefined"},
        {"zolvo.sampler.getLexicalScopes(null)", Kind::Returned, "null"},
    }, true);
    // An accessor gives true; a variable, a method and an unknown name each give false, and none
    // of these raises. A null object or a null name is an ArgumentError here, although
    // isGetterSetter(null, null) quietly gave false in the first test, where no sampler existed.
    expectOutcomes(prober, {
        {"zolvo.sampler.isGetterSetter(new zolvo.sampler.NewObjectSample(), new QName(\"\", \"size\"))", Kind::Returned, "true"},
        // Found on the base: Sample's variable.
        {"zolvo.sampler.isGetterSetter(new zolvo.sampler.NewObjectSample(), new QName(\"\", \"time\"))", Kind::Returned, "false"},
        {"zolvo.sampler.isGetterSetter(new zolvo.sampler.StackFrame(), new QName(\"\", \"toString\"))", Kind::Returned, "false"},
        {"zolvo.sampler.isGetterSetter(new zolvo.sampler.StackFrame(), new QName(\"\", \"nothing\"))", Kind::Returned, "false"},
        {"zolvo.sampler.isGetterSetter(null, new QName(\"\", \"size\"))", Kind::Raised,
            "ArgumentError #1508: The value specified for argument object is invalid."},
        // No argument text for a missing name.
        {"zolvo.sampler.isGetterSetter(new zolvo.sampler.StackFrame(), null)", Kind::Raised,
            "ArgumentError #1508: The value specified for argument  is invalid."},
    }, true);
    // Without a size of its own a sample gives a value word, as getSize does.
    EXPECT_EQ(prober.evaluate("new zolvo.sampler.NewObjectSample().size").text, std::to_string(sizeof(Atom)));
    // Just the presence of scopes is checked. Their number depends on how the class was set up, so
    // the test does not fix it.
    EXPECT_NE(prober.evaluate("zolvo.sampler.getLexicalScopes(new zolvo.sampler.StackFrame().toString).length").text, "0");
    struct Case {
        const char* name;
        const char* file;
        uint32_t line;
        const char* printed;
    } cases[] = {{"f", "", 3, "f()"}, {"f", nullptr, 3, "f()"}, {"a::B/m", "b.src", 12, "a::B/m()[b.src:12]"}};
    const Atom frameClass = r.definition("zolvo.sampler.StackFrame");
    ASSERT_TRUE(isObjectAtom(frameClass));
    for (const Case& c : cases) {
        // Each case uses a new frame, so a file or line set by an earlier case cannot show up in a
        // later text.
        const Atom frame = static_cast<ClassClosure*>(atomPointer<OxmObject>(frameClass))->constructNoArgs();
        r.top->setPublicProperty(frame, r.core->strings().internConstantString("name"), r.core->strings().newStringUTF8(c.name)->toAtom());
        r.top->setPublicProperty(frame, r.core->strings().internConstantString("file"),
            c.file ? r.core->strings().newStringUTF8(c.file)->toAtom() : kNullStringAtom);
        r.top->setPublicProperty(frame, r.core->strings().internConstantString("line"), r.core->uintToAtom(c.line));
        // Converting the frame to text runs its own toString, so the printed form is tested
        // without calling the method by name.
        EXPECT_EQ(r.text(frame), c.printed);
    }
}

// The calls are made first, with the debugger attached and no sampler. The same table is then
// asked twice: without a sampler each answer is -1, and once one exists the counts of the earlier
// calls appear. Counting therefore does not depend on the sampler, but reading the counts does.
TEST(SamplerScript, InvocationCountsFollowTheCallsOfMethodsGettersAndSetters)
{
    // Calls are counted while a debugger is attached.
    Prober prober {PlayerProbe {true, 0}};
    SampleReader r(prober, false);
    const Atom frame = r.construct("zolvo.sampler.StackFrame", {});
    const Atom printer = r.property(frame, "toString");
    // The frame goes into the receiver slot, so the three direct calls run toString on it just as
    // script would. Each raises the method's count by one, giving the "3" in the table.
    Atom self[1] = {frame};
    for (int i = 0; i < 3; ++i)
        atomPointer<OxmObject>(printer)->call(0, self);
    const Atom sample = r.construct("zolvo.sampler.NewObjectSample", {});
    // The values are not needed; reading the property runs its getter, and two reads give the
    // getter count of 2. The property has no setter, so its setter count is -1.
    r.property(sample, "size");
    r.property(sample, "size");
    // A function of another script of the domain, named without an object.
    for (int i = 0; i < 4; ++i)
        r.call("isNaN", {r.core->intToAtom(i)});
    const Atom rectangle = r.construct("zolvo.geom.Rectangle", {});
    // This assignment runs the setter once. The getter of top exists but has not run, so it
    // answers 0, where an accessor that does not exist answers -1.
    r.top->setPublicProperty(rectangle, r.core->strings().internConstantString("top"), r.core->intToAtom(5));
    struct Case {
        const char* function;
        Atom object;
        const char* name;   // null: no name
        const char* count;
    } cases[] = {
        {"zolvo.sampler.getInvocationCount", frame, "toString", "3"},
        // The function itself, without a name.
        {"zolvo.sampler.getInvocationCount", printer, nullptr, "3"},
        {"zolvo.sampler.getGetterInvocationCount", sample, "size", "2"},
        {"zolvo.sampler.getSetterInvocationCount", sample, "size", "-1"},
        {"zolvo.sampler.getInvocationCount", sample, "size", "-1"},
        {"zolvo.sampler.getSetterInvocationCount", rectangle, "top", "1"},
        {"zolvo.sampler.getGetterInvocationCount", rectangle, "top", "0"},
        // A variable holding no function, and no such name.
        {"zolvo.sampler.getInvocationCount", sample, "id", "-1"},
        {"zolvo.sampler.getInvocationCount", frame, "nothing", "-1"},
        {"zolvo.sampler.getInvocationCount", kNullObjectAtom, nullptr, "-1"},
        // Without an object: the global object of the script that defines the name.
        {"zolvo.sampler.getInvocationCount", kNullObjectAtom, "isNaN", "4"},
        {"zolvo.sampler.getInvocationCount", kUndefinedAtom, "isNaN", "4"},
        {"zolvo.sampler.getInvocationCount", kNullObjectAtom, "nothingDefinesThis", "-1"},
    };
    // Each result is kept as one line such as "zolvo.sampler.getInvocationCount toString 3".
    // Comparing the two whole lists then shows which function and name went wrong, and a failure
    // does not hide the later rows.
    std::vector<std::string> expected, got;
    for (const Case& c : cases) {
        expected.push_back(std::string(c.function) + " " + (c.name ? c.name : "-") + " " + c.count);
        // Unavailable without a sampler.
        EXPECT_EQ(r.text(r.call(c.function, {c.object, c.name ? r.qname(c.name) : kNullObjectAtom})), "-1");
    }
    SamplerOptions options;
    options.tickThread = false;
    // The sampler is made directly for the core, and r.sampler stays null because the reader was
    // built without one. From here on the same functions answer real counts.
    ASSERT_NE(ProfilerSampler::makeFor(r.core, options), nullptr);
    for (const Case& c : cases)
        got.push_back(std::string(c.function) + " " + (c.name ? c.name : "-") + " "
            + r.text(r.callFromMovie(c.function, {c.object, c.name ? r.qname(c.name) : kNullObjectAtom})));
    EXPECT_EQ(got, expected);
}

// Names are read from an instance and from a class, where the second argument chooses between the
// class's own members and those of its instances. The order is checked too, because script relies
// on a type's names coming before those it inherits.
TEST(SamplerScript, MemberNamesListATypesBindingsBeforeItsBasesAsQNames)
{
    Prober prober {PlayerProbe {false, 0}};
    SampleReader r(prober);
    auto names = [&](Atom object, bool instanceNames) {
        std::vector<std::string> found;
        const Atom iterator = r.call("zolvo.sampler.getMemberNames", {object, instanceNames ? kTrueAtom : kFalseAtom});
        // An ASSERT returns without a value and so cannot be used in a lambda that returns a
        // vector. The failure is recorded here, and the test below leaves before a value that is
        // no object is used as a pointer.
        EXPECT_TRUE(isObjectAtom(iterator));
        if (!isObjectAtom(iterator))
            return found;
        auto* names = atomPointer<OxmObject>(iterator);
        for (int32_t i = names->nextNameIndex(0); i; i = names->nextNameIndex(i)) {
            const Atom qname = names->nextValue(i);
            EXPECT_EQ(r.className(qname), "[class QName]");
            found.push_back(r.text(r.property(qname, "localName")));
        }
        return found;
    };
    auto position = [](const std::vector<std::string>& list, const char* name) {
        // The result is -1 both for a name that is missing and for one listed more than once. A
        // check for 0 or more therefore also proves that a name is listed exactly once.
        return std::count(list.begin(), list.end(), name) == 1 ? std::find(list.begin(), list.end(), name) - list.begin() : -1;
    };
    // size belongs to NewObjectSample and time to its base Sample, so comparing their positions
    // tests the order between the two types.
    const std::vector<std::string> sample = names(r.construct("zolvo.sampler.NewObjectSample", {}), false);
    for (const char* name : {"id", "type", "object", "size", "time", "stack"})
        EXPECT_GE(position(sample, name), 0) << name;
    // The sample's own names come before its base's.
    EXPECT_LT(position(sample, "size"), position(sample, "time"));
    const Atom frameClass = r.definition("zolvo.sampler.StackFrame");
    // The same class object is listed twice. With true it gives the members its instances have,
    // and with false its own static side, where the instance variable line must not appear.
    const std::vector<std::string> instances = names(frameClass, true);
    for (const char* name : {"name", "file", "line", "scriptID", "toString"})
        EXPECT_GE(position(instances, name), 0) << name;
    const std::vector<std::string> statics = names(frameClass, false);
    EXPECT_EQ(position(statics, "line"), -1);
    // Not an object, and a for-in's first name.
    EXPECT_EQ(r.call("zolvo.sampler.getMemberNames", {r.core->intToAtom(3), kFalseAtom}), kUndefinedAtom);
    // This type has several names, so the 0 after nextName(1) is not the natural end of the list.
    // Asking for a name, as a for-in does, stops the iterator.
    auto* iterator = atomPointer<OxmObject>(r.call("zolvo.sampler.getMemberNames", {frameClass, kTrueAtom}));
    ASSERT_EQ(iterator->nextNameIndex(0), 1);
    EXPECT_EQ(iterator->nextName(1), kUndefinedAtom);
    EXPECT_EQ(iterator->nextNameIndex(1), 0);
}

// Two levels are kept, and the target argument selects one. After setLevel(3, 1), targets 1 and 0
// read 3 while the default still reads 0; after setLevel(2), the default and targets 2 and 7 read
// 2 and target 1 keeps 3. With a debugger attached, a listener that is neither a function nor null
// raises an error.
TEST(SamplerScript, TraceKeepsTheFileAndListenerLevelsApart)
{
    Prober prober {PlayerProbe {true, 0}};
    expectOutcomes(prober, {
        {"zolvo.trace.Trace.getLevel()", Kind::Returned, "0"},
        {"zolvo.trace.Trace.setLevel(3, 1)", Kind::Returned, "undefined"},
        {"zolvo.trace.Trace.getLevel(1)", Kind::Returned, "3"},
        {"zolvo.trace.Trace.getLevel(0)", Kind::Returned, "3"},
        {"zolvo.trace.Trace.getLevel()", Kind::Returned, "0"},
        {"zolvo.trace.Trace.setLevel(2)", Kind::Returned, "undefined"},
        {"zolvo.trace.Trace.getLevel(2)", Kind::Returned, "2"},
        {"zolvo.trace.Trace.getLevel(7)", Kind::Returned, "2"},
        {"zolvo.trace.Trace.getLevel(1)", Kind::Returned, "3"},
        {"zolvo.trace.Trace.setListener(1)", Kind::Raised,
            "ArgumentError #1508: The value specified for argument Function is invalid."},
        {"zolvo.trace.Trace.setListener(\"f\")", Kind::Raised,
            "ArgumentError #1508: The value specified for argument Function is invalid."},
        {"zolvo.trace.Trace.setListener(null)", Kind::Returned, "undefined"},
        {"zolvo.trace.Trace.getListener()", Kind::Returned, "null"},
        // Clearing the listener keeps its level.
        {"zolvo.trace.Trace.getLevel()", Kind::Returned, "2"},
    }, true);
}

} // namespace
} // namespace qorex::tvxprobe
