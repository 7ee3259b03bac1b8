// Solid pieces (Mass) on the lab's scene movie, whose symbol carries the
// three pictures, the mask and the effect clip, with a Solid as the
// document's physics world and the catalogue installed: the forms, the
// body and its mass, heat, removal with the body destroyed once, the
// pieces a paired device may send, and the frame's size check and
// position. Operations are called by their script names; the frame
// handler runs by "enterFrame" dispatched to the piece.

#include "scriptblocks/lab/LabBlockIds.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Material.h"
#include "scriptblocks/lab/classes/Solid.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/player/PlayerBlockIds.h"

#include "lab/model/pieces/PieceChecks.h"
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
#include <limits>
#include <string>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constinit qorex::script::Literal kXName {"x"};
constinit qorex::script::Literal kYName {"y"};

struct Pieces {
    Env env;
    Atom solid;

    Atom n(double v) { return qorex::script::toAtom(env, v); }
    Atom text(const char* t) { return script::textAtom(env, t); }
    qorex::ClassClosure* main() { return script::blockClass(env, ids::classes::main::names::self); }
    Atom call(Atom object, const char* name, qorex::script::Args args = {})
    {
        return qorex::script::callFunction(env, script::getNamed(env, object, name), object, args);
    }
    double number(Atom object, const char* name) { return qorex::script::toNumber(env, script::getNamed(env, object, name)); }
    double numberOf(Atom value) { return qorex::script::toNumber(env, value); }
    OxmObject* chem(const char* code)
    {
        return ids::DatabaseBodies::static_GetChem(env, script::blockClass(env, ids::classes::Database::names::self), script::newText(env, code));
    }
    // A new piece at (x, y), not yet formed.
    OxmObject* piece()
    {
        auto* m = qorex::atomPointer<OxmObject>(qorex::script::construct(env, script::blockClass(env, ids::classes::Mass::names::self)->atom()));
        call(sceneSession().stage()->atom(), "addChild", {m->atom()});
        return m;
    }
    OxmObject* at(OxmObject* m, double x, double y)
    {
        qorex::script::setProperty(env, m->atom(), kXName, n(x));
        qorex::script::setProperty(env, m->atom(), kYName, n(y));
        return m;
    }
    Atom body(OxmObject* m) { return qorex::atomOrNull(ids::MassSlots::get_body(m)); }
    void frame(OxmObject* m)
    {
        call(solid, "Update");
        call(m->atom(), "dispatchEvent", {script::playerInstance(env, qorex::scriptblocks::player::classes::Event::id, {text("enterFrame")})});
    }
};

// 'body' with a new Solid as the document's physics world and 'count' new
// pieces on the stage. The pieces are made before a frame of the player:
// the pictures inside a piece place their shape clips when they show
// their first frame, as clips placed by a timeline do.
std::string withPieces(int count, const std::function<void(Pieces&, const std::vector<OxmObject*>&)>& body)
{
    std::vector<OxmObject*> made;
    std::string raised = sceneSession().run([&](Env env) {
        ids::WindowBodies::static_init(env, script::blockClass(env, ids::classes::Window::names::self), sceneSession().stage());
        qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
        ids::mainStaticSlots::set_Running(main, true);
        ids::mainStaticSlots::set_MainLiquid(main, qorex::kNullObjectAtom);
        static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->randomState().seed = 20261230;
        ids::mainStaticSlots::set_MainSolid(main, qorex::script::construct(env, script::blockClass(env, ids::classes::Solid::names::self)->atom()));
        Pieces p {env, qorex::kNullObjectAtom};
        for (int i = 0; i < count; ++i)
            made.push_back(p.piece());
    });
    if (!raised.empty())
        return raised;
    // One frame of the player: the pictures inside the new pieces show their first frames.
    static int frame = 0;
    EXPECT_TRUE(sceneSession().tick(++frame));
    return sceneSession().run([&](Env env) {
        Pieces p {env, ids::mainStaticSlots::get_MainSolid(script::blockClass(env, ids::classes::main::names::self))};
        body(p, made);
    });
}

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
                EXPECT_EQ(ids::MassSlots::get_temp(m), 80);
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

} // namespace
} // namespace lab::test
