// Color through the lab block: tints, brightness, the interpolations and
// the tint read from XML.

#include "tests/lab/LabWorld.h"

#include "scriptblocks/lab/classes/Color.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/objects/ObjectAtom.h"

#include <gtest/gtest.h>

namespace lab::test {
namespace {

// Each row gives a script expression and the kind and text its evaluation must end with, so
// numbers are compared as printed. The tint 16744448 is 0xFF8000, whose channels 255, 128 and 0 at
// a fraction of 0.5 become the offsets 128, 64 and 0, while each colour multiplier drops to 1 -
// 0.5.
TEST(Color, TintBrightnessAndInterpolation)
{
    probe::LabProber prober({});
    // Rounding differs by operation, and the rows pin that down. setTint rounds 127.5 up to 128,
    // interpolateColor cuts fractions off (255 to 65280 at 0.25 gives green 63.75 as 3f and blue
    // 191.25 as bf), and interpolateTransform keeps 127.5 as it is.
    expectOutcomes(prober, {
        {"new zo.motion.Color().redMultiplier", Kind::Returned, "1"},
        {"new zo.motion.Color()..setTint(16744448, 0.5).greenMultiplier", Kind::Returned, "0.5"},
        // 127.5 rounds to 128.
        {"new zo.motion.Color()..setTint(16744448, 0.5).redOffset", Kind::Returned, "128"},
        {"new zo.motion.Color()..setTint(16744448, 0.5).greenOffset", Kind::Returned, "64"},
        {"new zo.motion.Color()..setTint(16744448, 0.5).blueOffset", Kind::Returned, "0"},
        {"new zo.motion.Color()..setTint(16744448, 0.5).alphaMultiplier", Kind::Returned, "1"},
        {"new zo.motion.Color()..setTint(16744448, 0.5).tintColor", Kind::Returned, "16744448"},
        // Red at 0.9: on white, 255 × 0.1 + 230 and 255 × 0.1 + 0 give (255, 25, 25).
        {"new zo.motion.Color()..setTint(16711680, 0.9).redOffset", Kind::Returned, "230"},
        {"new zo.motion.Color()..setTint(16711680, 0.9).redMultiplier", Kind::Returned, "0.09999999999999998"},
        // A black tint leaves the offsets 0: the brightness reads the multiplier.
        {"new zo.motion.Color()..setTint(0, 0.25).brightness", Kind::Returned, "-0.25"},
        {"new zo.motion.Color()..setTint(16711680, 0.25).brightness", Kind::Returned, "0.25"},
        {"zo.motion.Color.interpolateColor(4278190080, 4294967295, 0.5).toString(16)", Kind::Returned, "ff7f7f7f"},
        {"zo.motion.Color.interpolateColor(255, 65280, 0.25).toString(16)", Kind::Returned, "3fbf"},
        {"zo.motion.Color.interpolateTransform(new zo.motion.Color(), new zolvo.geom.ColorTransform(0, 0, 0, 0, 255, 255, 255, 255), 0.5).redOffset",
         Kind::Returned, "127.5"},
        {"zo.motion.Color.interpolateTransform(null, new zo.motion.Color(), 0.5)", Kind::Raised, "TypeError #1009"},
    });
}

// XML attributes in document order, each a property set by its name; a tint
// colour with a fraction counts as 0.
TEST(Color, FromXml)
{
    probe::LabProber prober({});
    struct Case {
        const char* xml;
        const char* field;
        double value;
    };
    // The attributes sit on the child element, not on the root. In the first row the offset 255 ×
    // 0.5 = 127.5, rounded to 128, needs both attributes, so setting the multiplier second must
    // keep the colour set before it. A root without a child leaves the default multiplier of 1.
    const Case cases[] = {
        {"<c><t tintColor='65280' tintMultiplier='0.5'/></c>", "greenOffset", 128},
        {"<c><t tintColor='1.5' tintMultiplier='0.5'/></c>", "tintColor", 0},
        {"<c><t brightness='-0.5'/></c>", "redMultiplier", 0.5},
        {"<c/>", "redMultiplier", 1},
    };
    // Color.fromXML(new XML(text)), made in the lab's code (the probe's own
    // expressions have no default XML namespace).
    auto fromXml = [](qorex::script::Env env, const char* text) {
        namespace ids = qorex::scriptblocks::lab;
        // The body is called directly from C++, so the class closure that a script call would
        // supply is looked up here and passed as the receiver.
        qorex::ClassClosure* cls = script::blockClass(env, ids::classes::Color::names::self);
        qorex::Atom xmlClass = env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::XML)->atom();
        qorex::Atom xml = script::construct(env, xmlClass, {script::textAtom(env, text)});
        return ids::ColorBodies::static_fromXML(env, cls, qorex::atomPointer<qorex::OxmObject>(xml));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // The work runs inside the prober because a script error raised in the lambda comes back
        // as an outcome, which the unknown attribute below relies on.
        qorex::tvxrun::Outcome outcome = prober.run([&](qorex::script::Env env) {
            qorex::OxmObject* colour = fromXml(env, c.xml);
            EXPECT_EQ(script::toNumber(env, script::getNamed(env, colour->atom(), c.field)), c.value);
        });
        // A raise in fromXml would leave the lambda before its comparison, so without this check
        // the case could pass with nothing compared.
        EXPECT_EQ(outcome.kind, Kind::Returned) << outcome.text;
    }
    // An attribute that names no property must raise an error, not be skipped.
    qorex::tvxrun::Outcome unknown = prober.run([&](qorex::script::Env env) { fromXml(env, "<c><t nothing='1'/></c>"); });
    EXPECT_EQ(unknown.text, "ReferenceError #1056");
}

// Brightness is a setter: set through the typed layer, read back by script.
TEST(Color, BrightnessAndDerivedTint)
{
    probe::LabProber prober({});
    qorex::tvxrun::Outcome outcome = prober.run([](qorex::script::Env env) {
        namespace ids = qorex::scriptblocks::lab;
        qorex::ClassClosure* cls = script::blockClass(env, ids::classes::Color::names::self);
        // Reads a property by name, as script does, so values set through the typed calls are
        // checked from the other side.
        auto field = [&](qorex::OxmObject* c, const char* name) {
            return script::toNumber(env, script::getNamed(env, c->atom(), name));
        };
        qorex::OxmObject* white = qorex::atomPointer<qorex::OxmObject>(script::construct(env, cls->atom()));
        // A brightness of 2 is held to 1: the multiplier becomes 0, the offset 255, and the getter
        // returns 1, not 2.
        ids::ColorBodies::set_brightness(env, white, 2);
        EXPECT_EQ(field(white, "redMultiplier"), 0);
        EXPECT_EQ(field(white, "blueOffset"), 255);
        EXPECT_EQ(ids::ColorBodies::get_brightness(env, white), 1);
        qorex::OxmObject* dark = qorex::atomPointer<qorex::OxmObject>(script::construct(env, cls->atom()));
        // Darkening scales the channels and adds nothing: -0.5 gives a multiplier of 1 - 0.5 and
        // an offset of 0, so the getter has to take the sign from the offsets.
        ids::ColorBodies::set_brightness(env, dark, -0.5);
        EXPECT_EQ(field(dark, "greenMultiplier"), 0.5);
        EXPECT_EQ(field(dark, "greenOffset"), 0);
        EXPECT_EQ(ids::ColorBodies::get_brightness(env, dark), -0.5);
        qorex::OxmObject* tinted = qorex::atomPointer<qorex::OxmObject>(script::construct(env, cls->atom()));
        ids::ColorBodies::setTint(env, tinted, 0x336699, 0.5);
        // The colour is worked back from rounded offsets, so it differs slightly from the one set.
        // Red 0x33 is 51, halved to 25.5, stored as 26 and doubled to 52 (0x34); blue 0x99 goes
        // from 153 to 76.5, 77 and 154 (0x9a). Green 0x66 halves evenly and survives.
        EXPECT_EQ(ids::ColorBodies::deriveTintColor(env, tinted), 0x34669au);
    });
    EXPECT_EQ(outcome.kind, Kind::Returned) << outcome.text;
}

} // namespace
} // namespace lab::test
