// Solid pieces (Mass) on the lab's scene movie, whose symbol carries the
// three pictures, the mask and the effect clip, with a Solid as the
// document's physics world and the catalogue installed: the forms, the
// body and its mass, heat, removal with the body destroyed once, the
// pieces a paired device may send, and the frame's size check and
// position. Operations are called by their script names; the frame
// handler runs by "enterFrame" dispatched to the piece.

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Gas.h"
#include "scriptblocks/lab/classes/Input.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Material.h"
#include "scriptblocks/lab/classes/Solid.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/ZivUru.h"
#include "scriptblocks/player/ids/PointIds.h"

#include "lab/model/pieces/PieceChecks.h"
#include "lab/model/support/LabScript.h"
#include "lab/shell/scene/SceneDriver.h"
#include "tests/lab/model/PieceHarness.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;

TEST(Mass, AFormedPieceHasItsPictureBodyAndMass)
{
    EXPECT_EQ(withPieces(2, [](Pieces& p, const std::vector<OxmObject*>& made) {
        OxmObject* m = p.at(made[0], 320, 400);
        EXPECT_EQ(ids::MassSlots::get_temp(m), 25);
        const double deep = ids::MassSlots::get_deep(m);
        EXPECT_TRUE(deep >= -0.1 && deep < 0.1) << deep;
        EXPECT_FALSE(ids::MassSlots::get_Life(m));
        EXPECT_EQ(p.body(m), qorex::kNullObjectAtom);

        // 10 g of iron: a side of 30 × sqrt(10 / 7.87) px, a body of 0.7 of
        // it, so 0.49 × 10 of body mass, whatever the density.
        p.call(m->atom(), "initForm", {p.n(10), p.chem("Fe")->atom()});
        const double uw = 30 * std::sqrt(10 / 7.87);
        EXPECT_NEAR(ids::MassSlots::get_uw(m), uw, 1e-12);
        EXPECT_TRUE(ids::MassSlots::get_Life(m));
        EXPECT_EQ(p.call(p.body(m), "GetUserData"), m->atom());
        EXPECT_NEAR(p.numberOf(p.call(m->atom(), "getMass")), 4.9, 1e-4);
        EXPECT_NEAR(p.numberOf(p.call(m->atom(), "getVolume")), 4.9 / 7.87, 1e-4);
        // initForm does not spin the piece.
        EXPECT_EQ(p.numberOf(p.call(p.body(m), "GetAngularVelocity")), 0);
        const double id = ids::MassSlots::get_ID(m);
        EXPECT_TRUE(id >= 0 && id <= 1000 && id == std::floor(id)) << id;
        EXPECT_EQ(ids::MassSlots::get_reagentName(m) != nullptr, true);
        EXPECT_EQ(script::utf8(ids::MassSlots::get_headName(m)), "Solid");
        // The pictures: the metal frame at the piece's size, copied to que1, the shadow upright.
        OxmObject* que0 = ids::MassSlots::get_que0(m);
        OxmObject* que1 = ids::MassSlots::get_que1(m);
        Atom shape0 = qorex::atomOrNull(ids::MaterialSlots::get_ImageColor(que0));
        EXPECT_EQ(p.number(shape0, "currentFrame"), 34);
        EXPECT_NEAR(p.number(shape0, "height"), uw, 0.05);
        EXPECT_EQ(p.number(qorex::atomOrNull(ids::MaterialSlots::get_ImageColor(que1)), "currentFrame"), 34);
        EXPECT_EQ(ids::MaterialSlots::get_chem(ids::MassSlots::get_ques(m)), p.chem("Fe"));

        // Heat: at most one degree a call either way.
        p.call(m->atom(), "addThermal", {p.n(0.001)});
        EXPECT_NEAR(ids::MassSlots::get_temp(m), 25 + 0.001 * 1000 / 0.449 / p.numberOf(p.call(m->atom(), "getMass")), 1e-9);
        p.call(m->atom(), "setTemp", {p.n(25)});
        p.call(m->atom(), "addThermal", {p.n(50)});
        EXPECT_EQ(ids::MassSlots::get_temp(m), 26);
        p.call(m->atom(), "addThermal", {p.n(-50)});
        EXPECT_EQ(ids::MassSlots::get_temp(m), 25);
        EXPECT_FALSE(qorex::script::toBoolean(p.env, p.call(m->atom(), "isDrawn")));
        p.call(m->atom(), "hook");
        EXPECT_TRUE(ids::MassSlots::get_isHook(m));
        p.call(m->atom(), "dishook");
        EXPECT_FALSE(ids::MassSlots::get_isHook(m));

        // produceForm spins it, by less than a radian per second either way.
        OxmObject* product = p.at(made[1], 200, 300);
        p.call(product->atom(), "produceForm", {p.chem("Na")->atom(), p.n(5)});
        const double spin = p.numberOf(p.call(p.body(product), "GetAngularVelocity"));
        EXPECT_TRUE(spin != 0 && std::fabs(spin) < 1) << spin;
    }), "");
}

TEST(Mass, TheBodyIsDestroyedOnce)
{
    EXPECT_EQ(withPieces(1, [](Pieces& p, const std::vector<OxmObject*>& made) {
        OxmObject* m = p.at(made[0], 320, 400);
        p.call(m->atom(), "initForm", {p.n(10), p.chem("Fe")->atom()});
        Atom body = p.body(m);
        Atom tween = qorex::kNullObjectAtom;
        p.call(m->atom(), "Remove");
        EXPECT_FALSE(ids::MassSlots::get_Life(m));
        EXPECT_EQ(p.body(m), qorex::kNullObjectAtom);
        // The old body object finds nothing in the world.
        EXPECT_EQ(p.numberOf(p.call(body, "GetMass")), 0);
        tween = qorex::atomOrNull(ids::MassSlots::get_tween1(m));
        EXPECT_TRUE(qorex::isObjectAtom(tween));
        // A second Remove does not fade again; Destroy after it, twice, is harmless.
        p.call(m->atom(), "Remove");
        EXPECT_EQ(qorex::atomOrNull(ids::MassSlots::get_tween1(m)), tween);
        p.call(m->atom(), "Destroy");
        p.call(m->atom(), "Destroy");
        EXPECT_EQ(script::getNamed(p.env, m->atom(), "parent"), qorex::kNullObjectAtom);
        // The world steps on without it.
        for (int i = 0; i < 5; ++i)
            p.call(p.solid, "Update");
    }), "");
}

TEST(Mass, APairedDevicesPieceIsMadeOnlyOfWhatFits)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double size, temp;
        bool made;
    } cases[] = {
        {"Na", 45, 80, true}, {"Xx", 45, 80, false}, {"Na", kNaN, 80, false}, {"Na", -1, 80, false},
        {"Na", 0, 80, false}, {"Na", 1e12, 80, false}, {"Na", inf, 80, false}, {"Na", 45, kNaN, false},
        // Sizes of bodies far too small for the physics world.
        {"Na", 1e-9, 80, false}, {"Na", 0.01, 80, false},
        // Temperatures no piece has in the lab: below absolute zero, and
        // past the hottest the catalogue names (a piece that hot in the
        // liquid would make bubbles without end); the limits themselves are taken.
        {"Na", 45, 1e308, false}, {"Na", 45, -1e308, false}, {"Na", 45, inf, false}, {"Na", 45, -inf, false},
        {"Na", 45, -273.16, false}, {"Na", 45, 10000.5, false}, {"Na", 45, -273.15, true}, {"Na", 45, 10000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size) + " " + std::to_string(c.temp));
        EXPECT_EQ(withPieces(1, [&](Pieces& p, const std::vector<OxmObject*>& made) {
            OxmObject* m = p.at(made[0], 320, 400);
            p.call(m->atom(), "transferMass", {p.text(c.name), p.n(c.size), p.n(c.temp)});
            EXPECT_EQ(ids::MassSlots::get_Life(m), c.made);
            EXPECT_EQ(qorex::isObjectAtom(p.body(m)), c.made);
            if (c.made) {
                EXPECT_EQ(ids::MassSlots::get_uw(m), 45);
                EXPECT_EQ(ids::MassSlots::get_temp(m), c.temp);
                const double spin = p.numberOf(p.call(p.body(m), "GetAngularVelocity"));
                EXPECT_LT(std::fabs(spin), 1);
            } else {
                EXPECT_EQ(ids::MassSlots::get_chem(m), nullptr);
            }
        }), "");
    }
    // The text "abc" as a temperature is not a number either.
    EXPECT_TRUE(pieces::transferRefusal(true, 45, std::nan(""), 640));
    EXPECT_FALSE(pieces::transferRefusal(true, 640, 25, 640));
}

TEST(Mass, TheFrameKeepsThePictureOnTheBody)
{
    EXPECT_EQ(withPieces(2, [](Pieces& p, const std::vector<OxmObject*>& made) {
        OxmObject* m = p.at(made[0], 320, 300);
        p.call(m->atom(), "initForm", {p.n(10), p.chem("Fe")->atom()});
        for (int i = 0; i < 30; ++i)
            p.frame(m);
        Atom at = p.call(p.body(m), "GetPosition");
        EXPECT_NEAR(p.number(m->atom(), "x"), p.number(at, "x") * 30, 0.05);
        EXPECT_NEAR(p.number(m->atom(), "y"), p.number(at, "y") * 30, 0.05);
        EXPECT_GT(p.number(m->atom(), "y"), 300);
        // While taken from the shelf the body follows the picture, inactive.
        p.call(m->atom(), "beginDrag");
        EXPECT_FALSE(qorex::script::toBoolean(p.env, p.call(p.body(m), "IsActive")));
        qorex::script::setProperty(p.env, m->atom(), kYName, p.n(150));
        p.frame(m);
        EXPECT_NEAR(p.number(p.call(p.body(m), "GetPosition"), "y") * 30, 150, 0.01);
        p.call(m->atom(), "endDrag");
        EXPECT_TRUE(qorex::script::toBoolean(p.env, p.call(p.body(m), "IsActive")));

        // A piece whose body is no heavier than the smallest piece goes at its first frame.
        OxmObject* crumb = p.at(made[1], 100, 300);
        // The smallest piece is MIN_MASS x the device factor: 0.49 x m just under it.
        const double dev = ids::WindowBodies::static_getDev(p.env, script::blockClass(p.env, ids::classes::Window::names::self));
        p.call(crumb->atom(), "initForm", {p.n(0.5 * dev / 0.49 * 0.98), p.chem("Fe")->atom()});
        ASSERT_LE(p.numberOf(p.call(crumb->atom(), "getMass")), 0.5 * dev);
        ASSERT_TRUE(ids::MassSlots::get_Life(crumb));
        p.frame(crumb);
        EXPECT_FALSE(ids::MassSlots::get_Life(crumb));
        EXPECT_EQ(p.body(crumb), qorex::kNullObjectAtom);

        // Out through the open top under reversed gravity: gone.
        p.call(p.solid, "SetAntiG", {qorex::kTrueAtom});
        for (int i = 0; i < 120 && ids::MassSlots::get_Life(m); ++i)
            p.frame(m);
        EXPECT_FALSE(ids::MassSlots::get_Life(m));
        EXPECT_EQ(p.body(m), qorex::kNullObjectAtom);
    }), "");
}

TEST(Mass, HeatWithTheRoomAndTheLiquid)
{
    EXPECT_EQ(withPieces(3, [](Pieces& p, const std::vector<OxmObject*>& made) {
        // Out of the liquid the piece goes towards room temperature: d x 0.005,
        // or a fixed -0.25 above 75 degrees. A large ice block keeps each step
        // under the one-degree limit (body mass 490, heat capacity 4.18).
        OxmObject* ice = p.at(made[0], 320, 400);
        p.call(ice->atom(), "initForm", {p.n(1000), p.chem("H2O")->atom()});
        const double capacity = 4.18 * p.numberOf(p.call(ice->atom(), "getMass"));
        const struct {
            double temp, heat;
        } air[] = {{30, -5 * 0.005}, {76, -0.25}, {75, -50 * 0.005}, {25, 0}, {-10, 35 * 0.005}};
        for (const auto& a : air) {
            SCOPED_TRACE(a.temp);
            ids::MassSlots::set_temp(ice, a.temp);
            ids::MassBodies::AirThermal(p.env, ice);
            EXPECT_NEAR(ids::MassSlots::get_temp(ice), a.temp + a.heat * 1000 / capacity, 1e-12);
        }

        // In the liquid, heat goes both ways with each component: a piece at
        // 80 next to water at 20 gives 3 units (one degree at most for the
        // piece); the water takes them by its own rule: 3 / 4.18 / its mass.
        OxmObject* liquid = qorex::atomPointer<OxmObject>(
            qorex::script::construct(p.env, script::blockClass(p.env, ids::classes::Liquid::names::self)->atom()));
        p.call(liquid->atom(), "addVolume", {p.n(100), p.chem("H2O")->atom(), p.n(25)});
        ids::mainStaticSlots::set_MainLiquid(p.main(), liquid->atom());
        // A piece that leaves the liquid meets the gas layer's reactions.
        Atom gas = qorex::script::construct(p.env, script::blockClass(p.env, ids::classes::Gas::names::self)->atom());
        p.call(gas, "init");
        ids::mainStaticSlots::set_MainGas(p.main(), gas);
        Atom water = script::getIndexed(p.env, qorex::atomOrNull(ids::LiquidSlots::get_chemList(liquid)), 0u);
        p.call(water, "setTemp", {p.n(20)});
        OxmObject* iron = p.at(made[1], 200, 400);
        p.call(iron->atom(), "initForm", {p.n(10), p.chem("Fe")->atom()});
        ids::MassSlots::set_temp(iron, 80);
        ids::MassBodies::Thermal(p.env, iron);
        EXPECT_EQ(ids::MassSlots::get_temp(iron), 79);
        EXPECT_NEAR(p.numberOf(p.call(water, "getTemp")), 20 + 3 / 4.18 / p.numberOf(p.call(water, "getMass")), 1e-12);

        // Entering the liquid (below the bottom edge counts as in it), staying
        // in a frozen liquid holds the piece still, leaving frees it.
        ids::LiquidSlots::set_realVolume(liquid, 100);
        OxmObject* m = p.at(made[2], 320, 1136 + 10);
        p.call(m->atom(), "initForm", {p.n(10), p.chem("Fe")->atom()});
        ids::MassBodies::UpdateHit(p.env, m);
        EXPECT_TRUE(ids::MassSlots::get_isUnderWater(m));
        EXPECT_TRUE(qorex::script::toBoolean(p.env, p.call(m->atom(), "isDrawn")));
        EXPECT_EQ(ids::MassSlots::get_speed(m), 0);
        ids::LiquidSlots::set_isFrozen(liquid, true);
        ids::MassBodies::UpdateHit(p.env, m);
        EXPECT_FALSE(qorex::script::toBoolean(p.env, p.call(p.body(m), "IsActive")));
        p.at(m, 320, 300);
        ids::MassBodies::UpdateHit(p.env, m);
        EXPECT_FALSE(ids::MassSlots::get_isUnderWater(m));
        EXPECT_TRUE(qorex::script::toBoolean(p.env, p.call(p.body(m), "IsActive")));
        ids::mainStaticSlots::set_MainGas(p.main(), qorex::kNullObjectAtom);
        ids::mainStaticSlots::set_MainLiquid(p.main(), qorex::kNullObjectAtom);
    }), "");
}

TEST(Mass, SubmergedLookAndShadowFollowTheLiquid)
{
    EXPECT_EQ(withPieces(1, [](Pieces& p, const std::vector<OxmObject*>& made) {
        // A liquid whose surface lies 400 px above the bottom, tilted by 0.1
        // rad, with a surface ellipse 64 px deep (a depth scale of 0.1) and an
        // opacity of 0.2 below it.
        OxmObject* liquid = qorex::atomPointer<OxmObject>(
            qorex::script::construct(p.env, script::blockClass(p.env, ids::classes::Liquid::names::self)->atom()));
        ids::LiquidSlots::set_realVolume(liquid, 100);
        ids::LiquidSlots::set_depth(liquid, 64);
        ids::LiquidSlots::set_liquidX(liquid, 320);
        ids::LiquidSlots::set_liquidY(liquid, 400);
        ids::LiquidSlots::set_angle(liquid, 0.1);
        Atom alphas = qorex::script::newArray(p.env);
        script::push(p.env, alphas, p.n(0.2));
        ids::LiquidSlots::set_alphaArray(liquid, qorex::atomPointer<OxmObject>(alphas));
        ids::mainStaticSlots::set_MainLiquid(p.main(), liquid->atom());

        OxmObject* m = p.at(made[0], 320, 700);
        p.call(m->atom(), "initForm", {p.n(10), p.chem("Fe")->atom()});
        ids::MassBodies::UpdateMask(p.env, m);
        ids::MassBodies::UpdateShadow(p.env, m);
        Atom mask = qorex::atomOrNull(ids::MassSlots::get_qMask(m));
        Atom que0 = qorex::atomOrNull(ids::MassSlots::get_que0(m));
        Atom que1 = qorex::atomOrNull(ids::MassSlots::get_que1(m));
        Atom shadow = qorex::atomOrNull(ids::MassSlots::get_ques(m));
        const double h0 = p.number(que0, "height"), w0 = p.number(que0, "width");
        constexpr double kStep = 1.0 / 256;

        EXPECT_EQ(script::getNamed(p.env, que1, "mask"), mask);
        EXPECT_EQ(script::getNamed(p.env, mask, "parent"), m->atom());
        EXPECT_NEAR(p.number(que0, "alpha"), 0.5, kStep);
        const double submerged = p.numberOf(p.call(liquid->atom(), "getSubmerged", {p.n(320), p.n(700 - 64 * ids::MassSlots::get_deep(m))}));
        EXPECT_NEAR(p.number(mask, "y"), std::fmin(submerged, 0.5 * h0), 0.05);
        EXPECT_NEAR(p.number(mask, "rotation"), 0.1 / 3.141592653589793 * 180, 0.01);

        const double floor = 1136 * 0.98;
        EXPECT_NEAR(p.number(shadow, "y"), floor - 700 + h0 / 3, 0.05);
        const double width = w0 * 700 / floor;
        EXPECT_NEAR(p.number(shadow, "width"), width, 0.05);
        EXPECT_NEAR(p.number(shadow, "height"), 0.1 * width * 3, 0.05);
        EXPECT_NEAR(p.number(shadow, "alpha"), 0.8 * (700 - 1136 * 0.5) / (1136 * 0.48), kStep);

        // Reversed gravity takes the mask off; que0 keeps its last opacity.
        p.call(p.solid, "SetAntiG", {qorex::kTrueAtom});
        ids::MassBodies::UpdateMask(p.env, m);
        EXPECT_EQ(script::getNamed(p.env, que1, "mask"), qorex::kNullObjectAtom);
        EXPECT_EQ(script::getNamed(p.env, mask, "parent"), qorex::kNullObjectAtom);
        EXPECT_NEAR(p.number(que0, "alpha"), 0.5, kStep);
        ids::mainStaticSlots::set_MainLiquid(p.main(), qorex::kNullObjectAtom);
    }), "");
}

TEST(Mass, SplittingReplacesThePieceByItsShares)
{
    const struct {
        uint32_t count;
        double part;
        bool isRatio;
        double side;   // each new piece's side, of the source's; 0: destroyed instead
    } cases[] = {{2, 0.8, true, 0.4}, {1, 3, false, 0.75}, {3, 1.5, true, 0.5}, {2, 0, true, 0}, {2, -1, true, 0}, {2, kNaN, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.part));
        EXPECT_EQ(withPieces(0, [&](Pieces& p, const std::vector<OxmObject*>&) {
            // A piece whose body has a mass of 4 (0.49 x its mass).
            OxmObject* m = p.added(4 / 0.49, "Fe", 0, 300, 600);
            const double uw = ids::MassSlots::get_uw(m), before = p.numberOf(p.call(m->atom(), "getMass"));
            ASSERT_NEAR(before, 4, 1e-5);
            Atom result = p.call(m->atom(), "Split", {p.n(c.count), p.n(c.part), qorex::script::toAtom(p.env, c.isRatio)});
            EXPECT_FALSE(ids::MassSlots::get_Life(m));
            EXPECT_EQ(p.body(m), qorex::kNullObjectAtom);
            if (c.side == 0) {
                // Destroyed, not faded, and answered itself; nothing new.
                EXPECT_EQ(result, m->atom());
                EXPECT_EQ(script::getNamed(p.env, m->atom(), "parent"), qorex::kNullObjectAtom);
                EXPECT_EQ(p.registered(2), qorex::kNullObjectAtom);
                EXPECT_EQ(ids::mainStaticSlots::get_MassId(p.main()), 2u);
                return;
            }
            EXPECT_EQ(ids::MassSlots::get_tween1(m) != nullptr, true);
            std::vector<OxmObject*> parts = p.living();
            ASSERT_EQ(parts.size(), c.count);
            EXPECT_EQ(result, parts.back()->atom());
            // Of a mass: the part over the body's mass, which is a float's.
            const double side = c.isRatio ? c.side : c.part / before / c.count;
            EXPECT_NEAR(side, c.side, 1e-6);
            for (size_t i = 0; i < parts.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_NEAR(ids::MassSlots::get_uw(parts[i]), side * uw, 1e-9);
                EXPECT_NEAR(p.numberOf(p.call(parts[i]->atom(), "getMass")), before * c.side * c.side, 1e-4);
                EXPECT_EQ(p.number(parts[i]->atom(), "x"), 300 + 5.0 * double(i));
                EXPECT_EQ(p.number(parts[i]->atom(), "y"), 600 - 5.0 * double(i));
            }
        }), "");
    }
}

TEST(Mass, DissolvingFadesOverItsMassAndShakingEndsIt)
{
    const struct {
        double blending, seconds;
    } cases[] = {{1, 3}, {4, 0.75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blending);
        EXPECT_EQ(withPieces(0, [&](Pieces& p, const std::vector<OxmObject*>&) {
            Atom blender = qorex::script::newObject(p.env, {p.text("blending"), p.n(c.blending)});
            ids::mainStaticSlots::set_MainBlender(p.main(), blender);
            OxmObject* m = p.added(3 / 0.49, "NaCl", 0, 300, 600);
            const double mass = p.numberOf(p.call(m->atom(), "getMass"));
            p.call(m->atom(), "SlowRemove");
            EXPECT_FALSE(ids::MassSlots::get_Life(m));
            // The body stays while it dissolves.
            EXPECT_TRUE(qorex::isObjectAtom(p.body(m)));
            OxmObject* fade = ids::MassSlots::get_tween1(m);
            ASSERT_NE(fade, nullptr);
            EXPECT_NEAR(p.number(fade->atom(), "duration"), mass / c.blending, 1e-12);
            EXPECT_NEAR(mass / c.blending, c.seconds, 1e-5);
            // Never twice.
            p.call(m->atom(), "SlowRemove");
            EXPECT_EQ(ids::MassSlots::get_tween1(m), fade);
            // Its frame goes on: the world moves the picture with the body.
            const double y0 = p.number(m->atom(), "y");
            for (int i = 0; i < 5; ++i)
                p.frame(m);
            EXPECT_GT(p.number(m->atom(), "y"), y0);
            // Shaking the liquid: the next step of the fade ends it at once.
            qorex::ClassClosure* ameter = script::blockClass(p.env, ids::classes::Ameter::names::self);
            ids::AmeterStaticSlots::set_shaking(ameter, 6);
            ids::MassBodies::removing(p.env, m, nullptr);
            ids::AmeterStaticSlots::set_shaking(ameter, 1);
            EXPECT_EQ(p.body(m), qorex::kNullObjectAtom);
            EXPECT_EQ(script::getNamed(p.env, m->atom(), "parent"), qorex::kNullObjectAtom);
            EXPECT_EQ(p.registered(2), qorex::kNullObjectAtom);
            for (int i = 0; i < 3; ++i)
                p.call(p.solid, "Update");
            ids::mainStaticSlots::set_MainBlender(p.main(), qorex::kNullObjectAtom);
        }), "");
    }
}

TEST(Mass, ShakingTheDryVesselBreaksOnlyHeavyPieces)
{
    const struct {
        double bodyMass;
        bool breaks;
    } cases[] = {{3, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bodyMass);
        EXPECT_EQ(withPieces(0, [&](Pieces& p, const std::vector<OxmObject*>&) {
            qorex::ClassClosure* ameter = script::blockClass(p.env, ids::classes::Ameter::names::self);
            OxmObject* m = p.added(c.bodyMass / 0.49, "Fe", 0, 300, 600);
            const double uw = ids::MassSlots::get_uw(m);
            // Not shaken hard enough: never.
            ids::AmeterStaticSlots::set_shaking2(ameter, 5);
            for (int i = 0; i < 200; ++i)
                ids::MassBodies::ShakeBreak(p.env, m);
            EXPECT_TRUE(ids::MassSlots::get_Life(m));
            // Shaken: a knock about one frame in ten.
            ids::AmeterStaticSlots::set_shaking2(ameter, 6);
            int tries = 0;
            while (ids::MassSlots::get_Life(m) && tries < 200) {
                ids::MassBodies::ShakeBreak(p.env, m);
                ++tries;
            }
            ids::AmeterStaticSlots::set_shaking2(ameter, 1);
            EXPECT_EQ(!ids::MassSlots::get_Life(m), c.breaks);
            if (!c.breaks)
                return;
            EXPECT_LT(tries, 200);
            std::vector<OxmObject*> parts = p.living();
            ASSERT_EQ(parts.size(), 2u);
            for (OxmObject* part : parts)
                EXPECT_NEAR(ids::MassSlots::get_uw(part), 0.4 * uw, 1e-9);
        }), "");
    }
}

TEST(Mass, AMeltingPieceGivesTheLiquidWhatItLoses)
{
    const struct {
        const char* code;
        bool liquidGains;
    } cases[] = {{"H2O", true}, {"I2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(withPieces(0, [&](Pieces& p, const std::vector<OxmObject*>&) {
            OxmObject* liquid = pieceOf(qorex::script::construct(p.env, script::blockClass(p.env, ids::classes::Liquid::names::self)->atom()));
            p.call(liquid->atom(), "addVolume", {p.n(100), p.chem("H2O")->atom(), p.n(40)});
            ids::mainStaticSlots::set_MainLiquid(p.main(), liquid->atom());
            auto liquidMass = [&] {
                double total = 0;
                Atom list = qorex::atomOrNull(ids::LiquidSlots::get_chemList(liquid));
                for (uint32_t i = 0; i < script::arrayLength(p.env, list); ++i)
                    total += p.number(script::getIndexed(p.env, list, i), "mass");
                return total;
            };
            auto piecesMass = [&] {
                double total = 0;
                for (OxmObject* m : p.living())
                    total += p.numberOf(p.call(m->atom(), "getMass"));
                return total;
            };
            OxmObject* m = p.added(5, c.code, 0, 320, 1136 + 10);
            const double mp = ids::ChemSlots::get_MP(p.chem(c.code));
            ids::MassSlots::set_temp(m, mp - 10);
            const double start = liquidMass() + piecesMass();
            const double liquid0 = liquidMass();
            // Warmed by the water, then melting in steps about once in a thousand frames.
            int frames = 0;
            for (; frames < 20000 && !p.living().empty(); ++frames) {
                for (OxmObject* piece : p.living()) {
                    // Iodine is kept at its melting point, as a burner would.
                    if (c.liquidGains)
                        ids::MassBodies::Thermal(p.env, piece);
                    else
                        ids::MassSlots::set_temp(piece, mp);
                    ids::MassBodies::UpdateTemp(p.env, piece);
                }
                const double now = liquidMass() + piecesMass();
                ASSERT_FALSE(std::isnan(now)) << frames;
                if (c.liquidGains) {
                    ASSERT_NEAR(now, start, 1e-9) << frames;
                } else {
                    ASSERT_NEAR(liquidMass(), liquid0, 1e-9) << frames;
                }
            }
            EXPECT_TRUE(p.living().empty()) << frames;
            EXPECT_GT(frames, 100);
            if (c.liquidGains) {
                EXPECT_NEAR(liquidMass(), start, 1e-9);
            }
            ids::mainStaticSlots::set_MainLiquid(p.main(), qorex::kNullObjectAtom);
        }), "");
    }
}

TEST(Mass, TheColdLimitAndTheTopExit)
{
    EXPECT_EQ(withPieces(0, [](Pieces& p, const std::vector<OxmObject*>&) {
        OxmObject* m = p.added(10, "Fe", 0, 300, 600);
        const struct {
            double temp, after;
        } temps[] = {{-300, -273}, {-273, -273}, {-20, -20}};
        for (const auto& t : temps) {
            ids::MassSlots::set_temp(m, t.temp);
            ids::MassBodies::UpdateTemp(p.env, m);
            EXPECT_EQ(ids::MassSlots::get_temp(m), t.after) << t.temp;
        }
        // Out through the top, upright or turned over: the piece is gone
        // either way, and counted out; turned past 90 degrees it is handed
        // over to the paired device as "transfer^name^size^temperature".
        lab::scene::recordPairing(p.env);
        qorex::ClassClosure* ameter = script::blockClass(p.env, ids::classes::Ameter::names::self);
        const double angles[] = {0.2, 3.0};
        for (double angle : angles) {
            SCOPED_TRACE(angle);
            OxmObject* top = p.added(10, "Fe", 0, 300, 600);
            auto text = [&](double v) { return script::utf8(qorex::script::toString(p.env, qorex::script::toAtom(p.env, v))); };
            const std::string size = text(ids::MassSlots::get_uw(top)), temperature = text(ids::MassBodies::getTemp(p.env, top));
            ids::AmeterStaticSlots::set_angle(ameter, angle);
            p.call(p.body(top), "SetPosition", {script::playerInstance(p.env, qorex::scriptblocks::player::classes::Point::id, {p.n(10), p.n(-4)})});
            ids::MassBodies::UpdatePosition(p.env, top);
            EXPECT_FALSE(ids::MassSlots::get_Life(top));
            EXPECT_EQ(p.body(top), qorex::kNullObjectAtom);
            EXPECT_EQ(p.registered(ids::mainStaticSlots::get_MassId(p.main())), qorex::kNullObjectAtom);
            EXPECT_EQ(lab::scene::pairingSent(p.env), angle > std::numbers::pi / 2 ? std::vector<std::string> {"transfer^Fe^" + size + "^" + temperature} : std::vector<std::string>());
        }
        ids::AmeterStaticSlots::set_angle(ameter, 0);
        // The other device, upright, takes the message as a new piece of that size.
        const std::vector<std::string> sent = lab::scene::pairingSent(p.env);
        ASSERT_EQ(sent.size(), 1u);
        const double before = ids::mainStaticSlots::get_MassId(p.main());
        ids::ZivUruBodies::static_Proceed(p.env, script::blockClass(p.env, ids::classes::ZivUru::names::self), script::newText(p.env, sent[0]));
        ASSERT_EQ(ids::mainStaticSlots::get_MassId(p.main()), before + 1);
        OxmObject* arrived = pieceOf(p.registered(ids::mainStaticSlots::get_MassId(p.main())));
        EXPECT_EQ(script::utf8(ids::MassSlots::get_reagentName(arrived)), "Fe");
        EXPECT_EQ(script::utf8(qorex::script::toString(p.env, qorex::script::toAtom(p.env, ids::MassSlots::get_uw(arrived)))),
                  sent[0].substr(12, sent[0].rfind('^') - 12));
        ids::mainStaticSlots::set_MainLiquid(p.main(), qorex::kNullObjectAtom);
    }), "");
}

TEST(Mass, ADragLetGoInTheTopFifthRemovesThePiece)
{
    // Let go at y = H(20) the piece is taken out; just below the line, or
    // with the drag dropped (MouseDestroy) on the line, it stays and falls.
    // The burner follows the finger again in every case.
    const struct {
        const char* how;
        double below;   // pixels below H(20)
        bool dropped;
        bool removed;
    } cases[] = {{"released on the line", 0, false, true}, {"released just below", 1, false, false}, {"dropped on the line", 0, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        EXPECT_EQ(withPieces(0, [&](Pieces& p, const std::vector<OxmObject*>&) {
            qorex::ClassClosure* input = script::blockClass(p.env, ids::classes::Input::names::self);
            auto pointer = [&](double x, double y, bool pressed, bool released) {
                ids::InputStaticSlots::set_mouseX(input, x);
                ids::InputStaticSlots::set_mouseY(input, y);
                ids::InputStaticSlots::set_mousePressed(input, pressed);
                ids::InputStaticSlots::set_mouseReleased(input, released);
                p.call(p.solid, "Update");
            };
            Atom burner = qorex::script::newObject(p.env, {p.text("dragging"), qorex::kFalseAtom, p.text("ok"), qorex::kTrueAtom});
            ids::mainStaticSlots::set_MainBurner(p.main(), burner);
            ids::mainStaticSlots::set_ReagentSelector(p.main(), qorex::kNullObjectAtom);
            const double line = ids::WindowBodies::static_getHeight(p.env, script::blockClass(p.env, ids::classes::Window::names::self), 20);
            const double scale = p.number(p.solid, "m_physScale");
            OxmObject* m = p.added(10, "Fe", 0, 320, 900);
            for (int i = 0; i < 30; ++i)
                pointer(0, 0, false, false);
            auto at = [&](const char* axis) { return p.number(p.call(p.body(m), "GetPosition"), axis) * scale; };
            pointer(at("x"), at("y"), true, false);
            ASSERT_TRUE(qorex::script::toBoolean(p.env, script::getNamed(p.env, p.solid, "isDragging")));
            EXPECT_FALSE(qorex::script::toBoolean(p.env, script::getNamed(p.env, burner, "ok")));
            for (int i = 0; i < 60; ++i)
                pointer(320, line + c.below, false, false);
            EXPECT_NEAR(at("y"), line + c.below, 30);
            if (c.dropped) {
                p.call(p.solid, "MouseDestroy");
                p.call(p.solid, "MouseDestroy");   // no drag: nothing
            }
            // Let go; after a drop the release finds no joint and removes nothing.
            pointer(320, line + c.below, false, true);
            EXPECT_FALSE(qorex::script::toBoolean(p.env, script::getNamed(p.env, p.solid, "isDragging")));
            EXPECT_TRUE(qorex::script::toBoolean(p.env, script::getNamed(p.env, burner, "ok")));
            EXPECT_EQ(ids::MassSlots::get_Life(m), !c.removed);
            EXPECT_EQ(qorex::isObjectAtom(p.body(m)), !c.removed);
            if (!c.removed) {
                for (int i = 0; i < 60; ++i)
                    pointer(320, line + c.below, false, false);
                EXPECT_GT(at("y"), line + 300);
            }
            ids::mainStaticSlots::set_MainBurner(p.main(), qorex::kNullObjectAtom);
        }), "");
    }
}

TEST(Mass, LifecycleEdgesLeaveTheWorldSound)
{
    EXPECT_EQ(withPieces(0, [](Pieces& p, const std::vector<OxmObject*>&) {
        // Split of a piece being dragged: the parts fall, the source's body is gone.
        OxmObject* dragged = p.added(10, "Fe", 0, 300, 400);
        p.call(dragged->atom(), "beginDrag");
        p.call(dragged->atom(), "Split", {p.n(2), p.n(0.8)});
        EXPECT_EQ(p.body(dragged), qorex::kNullObjectAtom);
        for (OxmObject* part : p.living())
            EXPECT_TRUE(qorex::script::toBoolean(p.env, p.call(p.body(part), "IsActive")));
        p.call(dragged->atom(), "endDrag");
        // Dissolving while the dry vessel is shaken: one removal, then none.
        OxmObject* salt = p.added(10, "NaCl", 0, 200, 400);
        qorex::ClassClosure* ameter = script::blockClass(p.env, ids::classes::Ameter::names::self);
        ids::AmeterStaticSlots::set_shaking2(ameter, 10);
        p.call(salt->atom(), "SlowRemove");
        for (int i = 0; i < 30; ++i)
            p.frame(salt);
        ids::AmeterStaticSlots::set_shaking(ameter, 10);
        ids::MassBodies::removing(p.env, salt, nullptr);
        p.call(salt->atom(), "Remove");
        p.call(salt->atom(), "Destroy");
        ids::AmeterStaticSlots::set_shaking(ameter, 1);
        ids::AmeterStaticSlots::set_shaking2(ameter, 1);
        EXPECT_EQ(p.body(salt), qorex::kNullObjectAtom);
        for (OxmObject* part : p.living())
            for (int i = 0; i < 10; ++i)
                p.frame(part);
        for (OxmObject* part : p.living())
            EXPECT_TRUE(std::isfinite(p.number(part->atom(), "y")));
    }), "");
}

} // namespace
} // namespace lab::test
