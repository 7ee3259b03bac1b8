// The picture of a piece (Material) on the lab's scene movie, whose symbol
// holds the shape clip ImageColor with every kind of piece frame by frame,
// with the lab's catalogue installed. The operations are called by their
// script names; what they leave is read back from the display objects.

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Material.h"

#include "lab/model/pieces/PictureFrames.h"
#include "lab/model/support/LabScript.h"
#include "tests/lab/model/SceneHarness.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;

constexpr uint32_t kSeed = 20261230;
// Alpha and colour multipliers are kept in 1/256 steps by the display objects.
constexpr double kStep = 1.0 / 256;

struct Transform {
    double multiplier[4];
    double offset[4];
};

struct Pictures {
    Env env;

    Atom n(double v) { return qorex::script::toAtom(env, v); }
    OxmObject* chem(const char* code)
    {
        OxmObject* c = ids::DatabaseBodies::static_GetChem(env, script::blockClass(env, ids::classes::Database::names::self), script::newText(env, code));
        EXPECT_NE(c, nullptr) << code;
        return c;
    }
    OxmObject* make()
    {
        return qorex::atomPointer<OxmObject>(qorex::script::construct(env, script::blockClass(env, ids::classes::Material::names::self)->atom()));
    }
    Atom call(OxmObject* object, const char* name, qorex::script::Args args = {})
    {
        return qorex::script::callFunction(env, script::getNamed(env, object->atom(), name), object->atom(), args);
    }
    double number(Atom object, const char* name) { return qorex::script::toNumber(env, script::getNamed(env, object, name)); }
    Atom shape(OxmObject* picture) { return qorex::atomOrNull(ids::MaterialSlots::get_ImageColor(picture)); }
    Atom body(OxmObject* picture) { return script::getNamed(env, shape(picture), "body"); }
    double frame(OxmObject* picture) { return number(shape(picture), "currentFrame"); }
    double height(OxmObject* picture) { return number(shape(picture), "height"); }
    double rotation(OxmObject* picture) { return number(picture->atom(), "rotation"); }
    Transform transformOf(Atom clip)
    {
        Atom t = script::getNamed(env, script::getNamed(env, clip, "transform"), "colorTransform");
        return {{number(t, "redMultiplier"), number(t, "greenMultiplier"), number(t, "blueMultiplier"), number(t, "alphaMultiplier")},
                {number(t, "redOffset"), number(t, "greenOffset"), number(t, "blueOffset"), number(t, "alphaOffset")}};
    }
    double random() { return static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->random(); }
    void seed(uint32_t value) { static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->randomState().seed = value; }
};

// 'body' as the lab's code on the scene movie; the script error that escaped it.
std::string withPictures(const std::function<void(Pictures&)>& body)
{
    return sceneSession().run([&](Env env) {
        Pictures p {env};
        p.seed(kSeed);
        body(p);
    });
}

void expectIdentity(const Transform& t)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.multiplier[i], 1) << i;
        EXPECT_EQ(t.offset[i], 0) << i;
    }
}

// The tint of 'colour' at strength m: each channel keeps 1 - m of itself
// and gains m of the colour; alpha is untouched unless the picture sets it.
void expectTint(const Transform& t, uint32_t colour, double m, bool ownAlpha = true)
{
    const double channels[3] = {double(colour >> 16 & 0xff), double(colour >> 8 & 0xff), double(colour & 0xff)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(t.multiplier[i], 1 - m, kStep) << i;
        EXPECT_NEAR(t.offset[i], channels[i] * m, 1) << i;
    }
    if (ownAlpha) {
        EXPECT_EQ(t.multiplier[3], 1);
    }
    EXPECT_EQ(t.offset[3], 0);
}

TEST(Material, SetChoosesTheFrameAndSizeByState)
{
    const struct {
        const char* code;
        bool forLibrary;
        double frame;   // 0: a lump drawn from Math.random
        double height;
        double rotation;   // the clip's own
    } cases[] = {
        {"H2O", false, 37, 14, 0},    // a liquid in the vessel: x 1.4, never rotated
        {"Litmus", true, 31, 14, 0},  // a liquid on the shelf
        {"Fe", false, 34, 10, 30},    // a metal keeps its size
        {"S", false, 35, 10, 30},     // a non-metal too
        {"NaCl", false, 0, 12, 30},   // any other solid: a random lump, x 1.2
        {"Cl2", false, 32, 30, 30},   // a gas with a visible colour, x 3
        {"H2", false, 36, 30, 30},    // a colourless gas
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(withPictures([&](Pictures& p) {
            OxmObject* m = p.make();
            double lump = 0;
            if (c.frame == 0) {
                p.seed(kSeed);
                lump = std::ceil(p.random() * 30);
                p.seed(kSeed);
            }
            p.call(m, "Set", {p.chem(c.code)->atom(), p.n(10), p.n(30), qorex::script::toAtom(p.env, c.forLibrary)});
            EXPECT_EQ(p.frame(m), c.frame == 0 ? lump : c.frame);
            EXPECT_NEAR(p.height(m), c.height, 0.05);
            // The shape keeps its proportions.
            EXPECT_EQ(p.number(p.shape(m), "scaleX"), p.number(p.shape(m), "scaleY"));
            EXPECT_NEAR(p.rotation(m), c.rotation, 1e-9);
            EXPECT_NEAR(ids::MaterialSlots::get_maxSize(m), c.height, 1e-12);
            EXPECT_EQ(ids::MaterialSlots::get_Rotation(m), 30);   // recorded even where not shown
            EXPECT_EQ(ids::MaterialSlots::get_chem(m), p.chem(c.code));
            // Setting draws no colour.
            expectIdentity(p.transformOf(p.shape(m)));
        }), "");
    }
}

TEST(Material, LiquidTransparencyAndUnknownTypes)
{
    EXPECT_EQ(withPictures([](Pictures& p) {
        // Insoluble: Alpha2 x 0.7 - 0.15; soluble: Alpha4 - 0.15.
        OxmObject* water = p.make();
        p.call(water, "Set", {p.chem("H2O")->atom(), p.n(10), p.n(0)});
        EXPECT_NEAR(p.number(p.body(water), "alpha"), 0.3 * 0.7 - 0.15, kStep);
        OxmObject* litmus = p.make();
        p.call(litmus, "Set", {p.chem("Litmus")->atom(), p.n(10), p.n(0)});
        EXPECT_NEAR(p.number(p.body(litmus), "alpha"), 0.8 - 0.15, kStep);
        EXPECT_EQ(p.number(p.shape(litmus), "alpha"), 1);
        // A type that is none of the three keeps the frame and the size.
        OxmObject* iron = p.make();
        p.call(iron, "Set", {p.chem("Fe")->atom(), p.n(10), p.n(0)});
        OxmObject* odd = p.chem("NaCl");
        qorex::String* type = ids::ChemSlots::get_Type(odd);
        ids::ChemSlots::set_Type(odd, script::newText(p.env, "Powder"));
        p.call(iron, "Set", {odd->atom(), p.n(20), p.n(45)});
        ids::ChemSlots::set_Type(odd, type);
        EXPECT_EQ(p.frame(iron), 34);
        EXPECT_NEAR(p.height(iron), 20, 0.05);
        EXPECT_NEAR(p.rotation(iron), 45, 1e-9);
        EXPECT_EQ(ids::MaterialSlots::get_maxSize(iron), 20);
    }), "");
}

TEST(Material, TintUsesThePicturesOwnColourAndDistintClearsIt)
{
    EXPECT_EQ(withPictures([](Pictures& p) {
        // A solid: the ratio given, on the whole shape; its room-temperature colour is the solid's.
        OxmObject* sulfur = p.make();
        p.call(sulfur, "Set", {p.chem("S")->atom(), p.n(10), p.n(0)});
        p.call(sulfur, "tint", {p.chem("S")->atom(), p.n(0.6)});
        expectTint(p.transformOf(p.shape(sulfur)), ids::ChemSlots::get_Color1(p.chem("S")), 0.6);
        // The default ratio is 0.4.
        p.call(sulfur, "tint", {p.chem("S")->atom()});
        expectTint(p.transformOf(p.shape(sulfur)), ids::ChemSlots::get_Color1(p.chem("S")), 0.4);
        p.call(sulfur, "distint");
        expectIdentity(p.transformOf(p.shape(sulfur)));

        // A liquid: 0.95 whatever the ratio, on "body" only, in the colour of
        // the chemical at room temperature, and the body's alpha Alpha2 x 0.7 -
        // 0.03 (insoluble) or Alpha4 - 0.05 (soluble). Litmus melts at 300:
        // its room-temperature colour is its solid one.
        const struct {
            const char* code;
            uint32_t colour;
            double alpha;
        } liquids[] = {{"H2O", ids::ChemSlots::get_Color2(p.chem("H2O")), 0.3 * 0.7 - 0.03},
                       {"Litmus", ids::ChemSlots::get_Color1(p.chem("Litmus")), 0.8 - 0.05}};
        for (const auto& l : liquids) {
            SCOPED_TRACE(l.code);
            OxmObject* m = p.make();
            p.call(m, "Set", {p.chem(l.code)->atom(), p.n(10), p.n(0)});
            p.call(m, "tint", {p.chem(l.code)->atom(), p.n(0.2)});
            expectTint(p.transformOf(p.body(m)), l.colour, 0.95, false);
            EXPECT_NEAR(p.number(p.body(m), "alpha"), l.alpha, kStep);
            expectIdentity(p.transformOf(p.shape(m)));
            p.call(m, "distint");
            expectIdentity(p.transformOf(p.body(m)));
        }

        // The colour is the picture's own chemical's, not the argument's.
        OxmObject* iron = p.make();
        p.call(iron, "Set", {p.chem("Fe")->atom(), p.n(10), p.n(0)});
        p.call(iron, "tint", {p.chem("S")->atom(), p.n(0.6)});
        expectTint(p.transformOf(p.shape(iron)), ids::ChemSlots::get_Color1(p.chem("Fe")), 0.6);
    }), "");
}

TEST(Material, CopiesTakeThePictureButNotItsColour)
{
    EXPECT_EQ(withPictures([](Pictures& p) {
        OxmObject* source = p.make();
        p.call(source, "Set", {p.chem("S")->atom(), p.n(10), p.n(40)});
        p.call(source, "tint", {p.chem("S")->atom(), p.n(0.6)});
        p.call(source, "changeSize", {p.n(25)});

        OxmObject* copy = p.make();
        p.call(copy, "Copy", {source->atom()});
        EXPECT_EQ(p.frame(copy), 35);
        EXPECT_NEAR(p.height(copy), 25, 0.05);
        EXPECT_NEAR(p.rotation(copy), 40, 1e-9);
        EXPECT_EQ(ids::MaterialSlots::get_chem(copy), p.chem("S"));
        expectIdentity(p.transformOf(p.shape(copy)));
        // A copy does not record the stored size and rotation.
        EXPECT_TRUE(std::isnan(ids::MaterialSlots::get_maxSize(copy)));
        EXPECT_TRUE(std::isnan(ids::MaterialSlots::get_Rotation(copy)));

        OxmObject* upright = p.make();
        p.call(upright, "semiCopy", {source->atom()});
        EXPECT_EQ(p.frame(upright), 35);
        EXPECT_NEAR(p.height(upright), 25, 0.05);
        EXPECT_EQ(p.rotation(upright), 0);

        // A liquid shelf icon copied: its frame and height; the vessel's transparency.
        OxmObject* icon = p.make();
        p.call(icon, "Set", {p.chem("Litmus")->atom(), p.n(10), p.n(0), qorex::kTrueAtom});
        OxmObject* poured = p.make();
        p.call(poured, "Copy", {icon->atom()});
        EXPECT_EQ(p.frame(poured), 31);
        EXPECT_NEAR(p.height(poured), 14, 0.05);
        EXPECT_NEAR(p.number(p.body(poured), "alpha"), 0.8 - 0.15, kStep);

        // CopyMorph sets anew from the stored size: the state factor applies
        // again and a lump is drawn again.
        OxmObject* salt = p.make();
        p.call(salt, "Set", {p.chem("NaCl")->atom(), p.n(10), p.n(15)});
        p.seed(kSeed + 1);
        const double drawn = std::ceil(p.random() * 30);
        p.seed(kSeed + 1);
        OxmObject* morph = p.make();
        p.call(morph, "CopyMorph", {salt->atom()});
        EXPECT_EQ(p.frame(morph), drawn);
        EXPECT_NEAR(p.height(morph), 14.4, 0.05);
        EXPECT_NEAR(ids::MaterialSlots::get_maxSize(morph), 14.4, 1e-12);
        EXPECT_EQ(ids::MaterialSlots::get_Rotation(morph), 15);
        EXPECT_NEAR(p.rotation(morph), 15, 1e-9);
    }), "");
}

TEST(Material, SizeAndRotationAlone)
{
    EXPECT_EQ(withPictures([](Pictures& p) {
        OxmObject* m = p.make();
        p.call(m, "Set", {p.chem("Fe")->atom(), p.n(10), p.n(0)});
        p.call(m, "changeSize", {p.n(33)});
        p.call(m, "changeRotation", {p.n(-60)});
        EXPECT_NEAR(p.height(m), 33, 0.05);
        EXPECT_EQ(p.number(p.shape(m), "scaleX"), p.number(p.shape(m), "scaleY"));
        EXPECT_NEAR(p.rotation(m), -60, 1e-9);
        EXPECT_EQ(ids::MaterialSlots::get_maxSize(m), 10);   // only Set records it
    }), "");
}

TEST(Material, ColouringBeforeAnyPictureIsANullReference)
{
    for (const char* operation : {"tint", "distint"}) {
        SCOPED_TRACE(operation);
        const std::string raised = withPictures([&](Pictures& p) {
            OxmObject* m = p.make();
            if (std::string(operation) == "tint")
                p.call(m, operation, {p.chem("Fe")->atom()});
            else
                p.call(m, operation);
        });
        EXPECT_NE(raised.find("1009"), std::string::npos) << raised;
    }
}

TEST(Material, LumpFrames)
{
    // A draw of exactly 0 would name frame 0, which no clip has.
    const struct {
        double r, frame;
    } cases[] = {{0, 1}, {1e-12, 1}, {1.0 / 30, 1}, {0.5, 15}, {0.5000001, 16}, {0.9999999, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(pieces::frames::lumpFrame(c.r), c.frame) << c.r;
}

} // namespace
} // namespace lab::test
