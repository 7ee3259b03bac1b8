// The zolvo.filters classes on a headless player core: what a constructor
// leaves when a setter throws, clone's new instance, and the gradient stop
// arrays whose setters depend on one another.

#include "tests/player/vm/core/HeadlessCoreFixture.h"

#include "player/filters/script/FilterObjects.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/exec/definitions/DefinitionLookup.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// Works the filter classes through the same class lookup, construction, property access and method
// binding that the virtual machine offers, then checks the results as strings or on the native
// filter objects. The helpers build on one another: a name becomes a qualified name, that finds
// the class closure, and the closure constructs an instance which get, set and call then use. All
// of them share one headless core and the toplevel of its movie.
class FilterClasses : public ::testing::Test {
protected:
    PlayerToplevel* toplevel() { return h.core.toplevelFor(h.movie); }

    qorex::Multiname name(const char* text, const char* package = "")
    {
        // The default empty package serves the property and method names; the class lookup passes
        // zolvo.filters instead.
        qorex::Namespace* ns = h.core.namespaces().internNamespace(
            h.core.namespaces().newNamespace(h.core.strings().internStringLatin1(package), qorex::NamespaceKind::Public, qorex::kMaxApiVersion));
        return qorex::Multiname(ns, h.core.strings().internStringLatin1(text));
    }

    qorex::ClassClosure* filterClass(const char* className)
    {
        qorex::Multiname qualified = name(className, "zolvo.filters");
        // This finds the global object that holds the definition, not the class itself, so a
        // second step reads the class from it as a property.
        Atom global = qorex::findDefinitionStrict(h.core.builtins()->domains(), toplevel()->libraryScript(), qualified);
        Atom cls = toplevel()->getProperty(global, qualified, qorex::ExecHelpers::vtableOf(toplevel(), global));
        return qorex::atomPointer<qorex::ClassClosure>(cls);
    }

    Atom construct(const char* className, std::vector<Atom> args)
    {
        qorex::ClassClosure* cls = filterClass(className);
        args.insert(args.begin(), cls->atom());
        // Slot 0 holds the receiver and is not counted, hence size() - 1. The pointer is taken
        // after the insert, which may move the vector's storage.
        return cls->construct(int32_t(args.size() - 1), args.data());
    }

    // Runs the class's constructor again on 'self'.
    void reconstruct(const char* className, Atom self, std::vector<Atom> args)
    {
        args.insert(args.begin(), self);
        // The instance initialiser runs on the existing object and nothing is allocated, so a
        // field that it does not reach keeps its former value.
        filterClass(className)->ivtable()->init()->invoke(int32_t(args.size() - 1), args.data());
    }

    Atom get(Atom object, const char* property)
    {
        return toplevel()->getProperty(object, name(property), qorex::ExecHelpers::vtableOf(toplevel(), object));
    }

    void set(Atom object, const char* property, Atom value)
    {
        toplevel()->setProperty(object, name(property), value, qorex::ExecHelpers::vtableOf(toplevel(), object));
    }

    Atom call(Atom object, const char* method)
    {
        Atom argv[1] = {object};
        qorex::DispatchTable* vtable = qorex::ExecHelpers::vtableOf(toplevel(), object);
        qorex::Multiname m = name(method);
        // The count is 0 although argv has one entry, since the receiver in slot 0 is not an
        // argument.
        return qorex::ExecHelpers::callPropertyByBinding(toplevel(), object, m, 0, argv, vtable,
                                                         qorex::ExecHelpers::getBinding(toplevel(), vtable->traits(), m));
    }

    std::string text(Atom value) { return utf8(h.core.atomToString(value)); }
    Atom number(double v) { return h.core.doubleToAtom(v); }
    Atom array(std::vector<double> values)
    {
        std::vector<Atom> atoms;
        for (double v : values)
            atoms.push_back(number(v));
        return toplevel()->newArray(atoms.data(), uint32_t(atoms.size()))->atom();
    }
    // With no separator passed, join puts commas between the elements.
    std::string joined(Atom arrayValue) { return text(call(arrayValue, "join")); }

    // Held by pointer: the core's members may throw from their destructors.
    std::unique_ptr<HeadlessCore> m_core = std::make_unique<HeadlessCore>();
    // Must stay declared after m_core: members are initialised in declaration order, and this one
    // dereferences the pointer.
    HeadlessCore& h = *m_core;
};

TEST_F(FilterClasses, AThrowingSetterStopsTheConstructorAfterTheEarlierAssignments)
{
    Atom bevel = construct("BevelFilter", {});
    set(bevel, "knockout", qorex::kTrueAtom);
    // distance .. strength are assigned, then type (null) throws: knockout,
    // assigned after it, keeps its value.
    Raised raised = raisedBy(&h.core, [&] {
        // The last argument is false while knockout was set to true beforehand, so a constructor
        // that ran to its end would show.
        reconstruct("BevelFilter", bevel,
                    {number(9), number(90), number(0x123456), number(0.5), number(0x654321), number(0.25), number(7),
                     number(8), number(3), number(2), qorex::kNullObjectAtom, qorex::kFalseAtom});
    });
    EXPECT_EQ(raised.id, 2007);
    EXPECT_EQ(text(get(bevel, "distance")), "9");
    EXPECT_EQ(text(get(bevel, "highlightColor")), std::to_string(0x123456));
    EXPECT_EQ(text(get(bevel, "shadowColor")), std::to_string(0x654321));
    EXPECT_EQ(text(get(bevel, "blurY")), "8");
    // Strength comes before quality in the argument list: 3 goes to strength and 2 to quality.
    EXPECT_EQ(text(get(bevel, "quality")), "2");
    EXPECT_EQ(text(get(bevel, "strength")), "3");
    // Left from the first construction, as the null was refused before it could replace the value.
    EXPECT_EQ(text(get(bevel, "type")), "inner");
    EXPECT_EQ(get(bevel, "knockout"), qorex::kTrueAtom);
}

TEST_F(FilterClasses, CloneIsANewInstanceWithEqualParameters)
{
    Atom shadow = construct("DropShadowFilter", {number(5), number(30), number(0x112233), number(0.25), number(7),
                                                  number(8), number(3), number(2), qorex::kTrueAtom, qorex::kTrueAtom,
                                                  qorex::kTrueAtom});
    Atom copy = call(shadow, "clone");
    ASSERT_NE(copy, shadow);
    auto* a = qorex::atomPointer<qorex::DropShadowFilterObject>(shadow);
    auto* b = qorex::atomPointer<qorex::DropShadowFilterObject>(copy);
    // The same vtable means that the copy has the very class of the original, not just equal
    // parameters.
    EXPECT_EQ(b->vtable(), a->vtable());
    EXPECT_TRUE(b->effect()->equals(*a->effect()));
    set(copy, "distance", number(1));
    // The copy was changed and the original still has 5, so the two do not share an effect.
    EXPECT_EQ(text(get(shadow, "distance")), "5");
    // Also shows that equals notices a different distance, which gives the earlier true its worth.
    EXPECT_FALSE(b->effect()->equals(*a->effect()));

    // A 3 by 1 filter whose parameters include an array, so clone is tried on more than plain
    // numbers.
    Atom convolution = construct("ConvolutionFilter", {number(3), number(1), array({1, 2, 3}), number(5)});
    Atom convolutionCopy = call(convolution, "clone");
    EXPECT_TRUE(qorex::atomPointer<qorex::ConvolutionFilterObject>(convolutionCopy)
                    ->effect()
                    ->equals(*qorex::atomPointer<qorex::ConvolutionFilterObject>(convolution)->effect()));
}

TEST_F(FilterClasses, GradientStopsAreCountedByColorsAndLoweredByRatios)
{
    Atom glow = construct("GradientGlowFilter", {});
    std::vector<double> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(i);
    set(glow, "colors", array(many));
    // Twenty colours were given and 16 are kept, the most stops that a gradient holds.
    EXPECT_EQ(text(get(get(glow, "colors"), "length")), "16");
    // Stops keep their alpha byte (0 until alphas are set); alphas beyond the
    // array's length are 1.
    set(glow, "alphas", array({0.5}));
    // One alpha was given, yet the count stays 16: setting alphas fills the existing stops and
    // does not change how many there are.
    EXPECT_EQ(text(get(get(glow, "alphas"), "length")), "16");
    set(glow, "ratios", array({0, 128, 300}));
    // Three ratios lower the count from 16 to 3, and the first three colours remain.
    EXPECT_EQ(joined(get(glow, "colors")), "0,1,2");
    // 300 is clamped to 255.
    EXPECT_EQ(joined(get(glow, "ratios")), "0,128,255");
    // An alpha is kept as a byte: 0.5 * 255 = 127.5 is stored as 127, and 127 / 255 reads back as
    // 0.498. The other two are 255, which reads as 1.
    EXPECT_EQ(joined(get(glow, "alphas")), "0.4980392156862745,1,1");
    auto* object = qorex::atomPointer<qorex::GradientGlowFilterObject>(glow);
    EXPECT_EQ(object->gradient().record().count, 3);
    // The ramp follows the stops: entry 0 is stop 0 at alpha 127.
    EXPECT_EQ(object->gradient().ramp()[0] >> 24, 127u);

    Raised raised = raisedBy(&h.core, [&] { set(glow, "ratios", qorex::kNullObjectAtom); });
    EXPECT_EQ(raised.id, 2007);
    // The null was refused before the stops were touched.
    EXPECT_EQ(object->gradient().record().count, 3);
}

} // namespace
} // namespace coreplayer::test
