// The liquid's and the gas's colour and opacity mixed from their
// components, on the lab's harness with the lab's own liquid layer, and the
// two-colour blend in hue, saturation and brightness.

#include "tests/lab/LabHarness.h"

#include "scriptblocks/lab/classes/AverageColor.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/ConvertColor.h"
#include "scriptblocks/lab/classes/Gas.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/ids/GasMassIds.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::ClassClosure;
using qorex::OxmObject;
using qorex::script::Env;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Look {
    double colour, alpha;      // as a liquid (MP 0, BP 100 at 25 degrees) or, for Type Gas, as a gas
    double solColour = 16777215, solAlpha = 0;
    double solubility = 10;
    const char* pmh = "";
};

struct Mixer {
    Env env;
    OxmObject* liquid;
    Atom blender;

    OxmObject* chem(const char* code, const Look& look, bool gas = false)
    {
        auto n = [&](double v) { return script::toAtom(env, v); };
        auto t = [&](const char* s) { return script::textAtom(env, s); };
        // A gas boils below room temperature; the others are liquids there.
        const double bp = gas ? -100 : 100, mp = gas ? -200 : 0;
        Atom made = script::construct(env, script::blockClass(env, ids::classes::Chem::names::self)->atom(),
                                      {t(gas ? "Gas" : "Liquid"), n(2), n(1), t(code), t(code), t(code), n(1), n(1), n(0.001), n(10),
                                       n(look.solubility), n(mp), n(bp), n(1), n(0), n(1), n(look.colour), n(look.alpha), n(look.colour),
                                       n(look.alpha), n(look.solColour), n(look.solAlpha), n(0.5), n(0.15), t(""), t(""), t(""), t(""),
                                       n(0), t(""), t(""), t(look.pmh), t("")});
        return qorex::atomPointer<OxmObject>(made);
    }
    Atom component(OxmObject* chem, double mass, bool solute = false, bool intoLiquid = true)
    {
        Atom made = script::construct(env, script::blockClass(env, ids::classes::LiquidMass::names::self)->atom(),
                                      {chem->atom(), script::toAtom(env, mass), script::toAtom(env, 25.0), script::toAtom(env, solute)});
        if (intoLiquid)
            script::push(env, list(), made);
        return made;
    }
    Atom list() { return qorex::atomOrNull(ids::LiquidSlots::get_chemList(liquid)); }
    ClassClosure* average() { return script::blockClass(env, ids::classes::AverageColor::names::self); }
    double colour(Atom components) { return ids::AverageColorBodies::static_CalcColor(env, average(), qorex::atomPointer<OxmObject>(components)); }
    double alpha(Atom components) { return ids::AverageColorBodies::static_CalcAlpha(env, average(), qorex::atomPointer<OxmObject>(components)); }
    double colour() { return colour(list()); }
    double alpha() { return alpha(list()); }
    void openBlender(bool open) { script::setProperty(env, blender, script::Literal {"isOpen"}, script::toAtom(env, open)); }
    uint32_t hsb(int32_t h, int32_t s, int32_t b)
    {
        ClassClosure* convert = script::blockClass(env, ids::classes::ConvertColor::names::self);
        Atom rgb = ids::ConvertColorBodies::static_HSBToRGB(env, convert, h, s, b);
        auto part = [&](const char* name) { return script::toInt32(env, script::getNamed(env, rgb, name)); };
        return ids::ConvertColorBodies::static_RGBToHex(env, convert, part("r"), part("g"), part("b"));
    }
};

void withMixer(const std::function<void(Mixer&)>& body)
{
    LabHarness().run([&](Env env, const LabHarness::Clock&) {
        ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
        Atom liquid = script::construct(env, script::blockClass(env, ids::classes::Liquid::names::self)->atom());
        Atom blender = script::newObject(env, {script::textAtom(env, "isOpen"), qorex::kFalseAtom});
        ids::mainStaticSlots::set_MainLiquid(main, liquid);
        ids::mainStaticSlots::set_MainBlender(main, blender);
        Mixer mixer {env, qorex::atomPointer<OxmObject>(liquid), blender};
        body(mixer);
    });
}

constexpr double kRed = 0xFF0000, kBlue = 0x0000FF;

TEST(ColourAveraging, LiquidColourAndOpacity)
{
    // Blue water at 0.5: its own colour and opacity, or 0.8 while the blender is open.
    withMixer([](Mixer& m) {
        m.component(m.chem("H2O", {kBlue, 0.5, 16777215, 0, 0}), 100);
        EXPECT_EQ(m.colour(), kBlue);
        EXPECT_EQ(m.alpha(), 0.5);
        m.openBlender(true);
        EXPECT_EQ(m.alpha(), 0.8);
    });
    // Equal red and blue: the truncated means.
    withMixer([](Mixer& m) {
        m.component(m.chem("R", {kRed, 1}), 10);
        m.component(m.chem("B", {kBlue, 1}), 10);
        EXPECT_EQ(m.colour(), 0x7F007F);
    });
    // Opacity 0 adds nothing; a NaN opacity adds to the colour but not to the opacity.
    withMixer([](Mixer& m) {
        m.component(m.chem("R", {kRed, kNaN}), 10);
        m.component(m.chem("B", {kBlue, 0.5}), 10);
        m.component(m.chem("G", {0x00FF00, 0}), 10);
        EXPECT_EQ(m.colour(), 0x7F007F);
        EXPECT_EQ(m.alpha(), 0.5);
    });
    // Empty lists.
    withMixer([](Mixer& m) {
        EXPECT_EQ(m.colour(), 0);
        EXPECT_TRUE(std::isnan(m.alpha()));
        ClassClosure* average = m.average();
        OxmObject* none = qorex::atomPointer<OxmObject>(script::newArray(m.env));
        EXPECT_EQ(ids::AverageColorBodies::static_CalcColorGas(m.env, average, none), 0);
        EXPECT_EQ(ids::AverageColorBodies::static_CalcAlphaGas(m.env, average, none), 0);
    });
    // A solute of 10 g, solubility 20, in 100 g of water weighs 5: (5·255·10, 0, 255·100) / (5·10 + 100).
    withMixer([](Mixer& m) {
        m.component(m.chem("H2O", {kBlue, 1, 16777215, 0, 0}), 100);
        m.component(m.chem("S", {16777215, 0, kRed, 1, 20}), 10, true);
        EXPECT_EQ(m.colour(), 0x5500AA);
    });
    // Aqua regia adds the yellow (240, 230, 10) with weight 100.
    withMixer([](Mixer& m) {
        m.component(m.chem("HNO3", {16777215, 0}), 10);
        m.component(m.chem("HCl", {16777215, 0}), 10);
        EXPECT_EQ(m.colour(), 0xF0E60A);
    });
}

TEST(ColourAveraging, LitmusFollowsThePh)
{
    // With hydrochloric acid of e^-3 mol the pH is 3: red, and full opacity weight.
    withMixer([](Mixer& m) {
        m.component(m.chem("Litmus", {16777215, 0, 0x9933CC, 0.8}), 2, true);
        m.component(m.chem("HCl", {16777215, 0, 16777215, 0, 50, "1"}), std::exp(-3.0) * 10, true);
        EXPECT_EQ(m.colour(), 16711680);
        EXPECT_EQ(m.alpha(), 1);
    });
    // Alone it is neutral (pH 7): purple, and it adds no opacity.
    withMixer([](Mixer& m) {
        m.component(m.chem("Litmus", {16777215, 0, 0x9933CC, 0.8}), 2, true);
        EXPECT_EQ(m.colour(), 10040268);
        EXPECT_TRUE(std::isnan(m.alpha()));
    });
}

TEST(ColourAveraging, GasColourAndOpacity)
{
    withMixer([](Mixer& m) {
        Atom list = script::newArray(m.env);
        auto gas = [&](const char* code, double colour, double alpha, double mass) {
            Atom component = script::construct(m.env, script::blockClass(m.env, ids::classes::GasMass::names::self)->atom(),
                                               {script::textAtom(m.env, code), script::toAtom(m.env, mass)});
            script::setNamed(m.env, component, script::newText(m.env, "chem"), m.chem(code, {colour, alpha}, true)->atom());
            script::push(m.env, list, component);
        };
        gas("Cl2", 0xD4E157, 0.4, 1);
        gas("O2", 16777215, 0, 10);
        ClassClosure* average = m.average();
        EXPECT_EQ(ids::AverageColorBodies::static_CalcColorGas(m.env, average, qorex::atomPointer<OxmObject>(list)), 0xD4E157);
        EXPECT_EQ(ids::AverageColorBodies::static_CalcAlphaGas(m.env, average, qorex::atomPointer<OxmObject>(list)), 0.4);
    });
}

TEST(ColourAveraging, BlendsInHueSaturationAndBrightness)
{
    withMixer([](Mixer& m) {
        ClassClosure* average = m.average();
        // The first red hue wraps to 360 and blends with 350 to 355.
        EXPECT_EQ(ids::AverageColorBodies::static_averageHsb(m.env, average, 10, 50, 50, 350, 50, 50), m.hsb(355, 50, 50));
        // Only the second is saturated: the first hue (non-zero) wins, saturation 40, brightness 75.
        EXPECT_EQ(ids::AverageColorBodies::static_averageHsb(m.env, average, 120, 0, 100, 240, 80, 50), m.hsb(120, 40, 75));
        // Two greys: no hue, no saturation.
        EXPECT_EQ(ids::AverageColorBodies::static_averageHsb(m.env, average, 0, 0, 20, 0, 0, 60), m.hsb(0, 0, 40));
        // Through RGB and through colour values alike.
        EXPECT_EQ(ids::AverageColorBodies::static_averageHex(m.env, average, 0xFF0000, 0x0000FF),
                  ids::AverageColorBodies::static_averageRgb(m.env, average, 255, 0, 0, 0, 0, 255));
        EXPECT_EQ(ids::AverageColorBodies::static_averageRgb(m.env, average, 255, 0, 0, 0, 0, 255), m.hsb(300, 100, 100));
    });
}

// Over seeded random lists of plain components (no water, so every weight is 1).
TEST(ColourAveraging, PropertiesOverRandomComponentLists)
{
    withMixer([](Mixer& m) {
        std::mt19937 random(129);
        auto channel = [&](uint32_t c, int shift) { return int((c >> shift) & 255); };
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(trial);
            const size_t n = 1 + random() % 5;
            // The chemicals in a script Array on the stack, where the collector sees them.
            Atom chemArray = script::newArray(m.env);
            std::vector<double> masses;
            for (size_t i = 0; i < n; ++i) {
                script::push(m.env, chemArray, m.chem("X", {double(random() % 0x1000000), 0.05 + (random() % 95) / 100.0})->atom());
                masses.push_back(0.5 + (random() % 1000) / 10.0);
            }
            auto chem = [&](size_t i) { return qorex::atomPointer<OxmObject>(script::getIndexed(m.env, chemArray, uint32_t(i))); };
            auto listOf = [&](bool reversed, double scale) {
                Atom list = script::newArray(m.env);
                for (size_t k = 0; k < n; ++k) {
                    const size_t i = reversed ? n - 1 - k : k;
                    script::push(m.env, list, m.component(chem(i), masses[i] * scale, false, false));
                }
                return list;
            };
            const uint32_t base = uint32_t(m.colour(listOf(false, 1)));
            if (n == 1) {
                // Its own colour and opacity, but for the truncation: (r·m)/m can come out a
                // hair below r in doubles, and the integer part is then r − 1.
                const uint32_t own = ids::ChemSlots::get_Color2(chem(0));
                for (int shift : {16, 8, 0}) {
                    const int drop = channel(own, shift) - channel(base, shift);
                    EXPECT_TRUE(drop == 0 || drop == 1) << shift << ": " << drop;
                }
                EXPECT_NEAR(m.alpha(listOf(false, 1)), ids::ChemSlots::get_Alpha2(chem(0)), 1e-15);
            }
            for (auto [reversed, scale] : {std::pair {true, 1.0}, std::pair {false, 3.0}}) {
                const uint32_t other = uint32_t(m.colour(listOf(reversed, scale)));
                for (int shift : {16, 8, 0})
                    EXPECT_LE(std::abs(channel(other, shift) - channel(base, shift)), 1) << shift;
                EXPECT_NEAR(m.alpha(listOf(reversed, scale)), m.alpha(listOf(false, 1)), 1e-12);
            }
        }
    });
}

} // namespace
} // namespace lab::test
