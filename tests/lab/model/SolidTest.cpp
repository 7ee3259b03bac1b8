// The vessel's physics world as script code uses it (Solid over Test), on
// the lab's scene movie's 640 × 1136 stage: construction and the walls,
// bodies by handle, the frame step under the device's tilt and the
// liquid's buoyancy, the lid and reversed gravity, dragging by the
// pointer's flags with the instruments that take part, and the hits that
// choose a hit sound. The operations are called by their script names.
// Services the document has not made are plain objects with the fields the
// world reads.

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Input.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/M_ContactListener.h"
#include "scriptblocks/lab/classes/Solid.h"
#include "scriptblocks/lab/classes/Test.h"


#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/main.h"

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

constexpr double kW = 640;
constexpr double kH = 1136;
constexpr double kScale = 30;

struct Vessel {
    Env env;
    OxmObject* solid;

    Atom n(double v) { return qorex::script::toAtom(env, v); }
    Atom text(const char* t) { return script::textAtom(env, t); }
    qorex::ClassClosure* main() { return script::blockClass(env, ids::classes::main::names::self); }
    qorex::ClassClosure* input() { return script::blockClass(env, ids::classes::Input::names::self); }
    qorex::ClassClosure* ameter() { return script::blockClass(env, ids::classes::Ameter::names::self); }
    Atom call(Atom object, const char* name, qorex::script::Args args = {})
    {
        return qorex::script::callFunction(env, script::getNamed(env, object, name), object, args);
    }
    Atom call(const char* name, qorex::script::Args args = {}) { return call(solid->atom(), name, args); }
    double number(Atom object, const char* name) { return qorex::script::toNumber(env, script::getNamed(env, object, name)); }
    bool flag(Atom object, const char* name) { return qorex::script::toBoolean(env, script::getNamed(env, object, name)); }
    Atom field(const char* name) { return script::getNamed(env, solid->atom(), name); }
    void tilt(double xfact, double yfact)
    {
        ids::AmeterStaticSlots::set_xfact(ameter(), xfact);
        ids::AmeterStaticSlots::set_yfact(ameter(), yfact);
        ids::AmeterStaticSlots::set_angle(ameter(), std::atan2(xfact, yfact));
    }
    // A box piece of side 'side' pixels at (x, y), its user data a plain
    // object with the piece's speed.
    Atom box(double x, double y, double side, double density = 2.5, double speed = 0)
    {
        Atom body = call("AddSolid", {n(x), n(y), n(0), n(density), n(side), n(side), text("box")});
        call(body, "SetUserData", {qorex::script::newObject(env, {text("speed"), n(speed)})});
        return body;
    }
    // The body's position in pixels.
    double px(Atom body) { return number(call(body, "GetPosition"), "x") * kScale; }
    double py(Atom body) { return number(call(body, "GetPosition"), "y") * kScale; }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            call("Update");
    }
    void pointer(double x, double y, bool pressed, bool released)
    {
        ids::InputStaticSlots::set_mouseX(input(), x);
        ids::InputStaticSlots::set_mouseY(input(), y);
        ids::InputStaticSlots::set_mousePressed(input(), pressed);
        ids::InputStaticSlots::set_mouseReleased(input(), released);
    }
    qorex::MathClass* math() { return static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math)); }
};

// 'body' with a new Solid on the scene's stage, the device upright, no
// liquid and no instruments; the script error that escaped, if any.
std::string withSolid(const std::function<void(Vessel&)>& body)
{
    return sceneSession().run([&](Env env) {
        ids::WindowBodies::static_init(env, script::blockClass(env, ids::classes::Window::names::self), sceneSession().stage());
        qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
        for (auto set : {ids::mainStaticSlots::set_MainLiquid, ids::mainStaticSlots::set_MainHeater, ids::mainStaticSlots::set_MainBurner,
                         ids::mainStaticSlots::set_ReagentSelector})
            set(main, qorex::kNullObjectAtom);
        Vessel v {env, nullptr};
        v.math()->randomState().seed = 20261230;
        v.tilt(0, 1);
        v.pointer(0, 0, false, false);
        v.solid = qorex::atomPointer<OxmObject>(qorex::script::construct(env, script::blockClass(env, ids::classes::Solid::names::self)->atom()));
        body(v);
    });
}

TEST(Solid, ConstructionWallsAndBodies)
{
    EXPECT_EQ(withSolid([](Vessel& v) {
        EXPECT_EQ(v.number(v.solid->atom(), "m_physScale"), 30);
        EXPECT_EQ(v.number(v.solid->atom(), "antiG"), 1);
        EXPECT_FALSE(v.flag(v.solid->atom(), "isDragging"));
        EXPECT_EQ(v.number(v.solid->atom(), "m_timeStep"), 1.0 / 30);
        // The lid is off, the floor's top at H(99); walls carry no piece.
        EXPECT_FALSE(qorex::script::toBoolean(v.env, v.call(v.field("WallUp"), "IsActive")));
        EXPECT_TRUE(qorex::script::toBoolean(v.env, v.call(v.field("WallB"), "IsActive")));
        EXPECT_EQ(v.call(v.field("WallB"), "GetUserData"), qorex::kNullObjectAtom);
        EXPECT_NEAR(v.py(v.field("WallB")), kH + kH * 0.99, 1e-3);
        v.call("OpenUp", {qorex::kFalseAtom});
        EXPECT_TRUE(qorex::script::toBoolean(v.env, v.call(v.field("WallUp"), "IsActive")));

        // A box of side 42 px and density 2.5: 1.4 × 1.4 × 2.5 of mass; the
        // user data set on the body is what it gives back.
        Atom body = v.box(320, 500, 42);
        EXPECT_NEAR(qorex::script::toNumber(v.env, v.call(body, "GetMass")), 4.9, 1e-5);
        Atom piece = qorex::script::newObject(v.env);
        v.call(body, "SetUserData", {piece});
        EXPECT_EQ(v.call(body, "GetUserData"), piece);
        // Destroyed through the world, the body is gone: reads give nothing,
        // writes are ignored, and destroying again does nothing.
        Atom world = v.field("m_world");
        v.call(world, "DestroyBody", {body});
        EXPECT_EQ(v.call(body, "GetUserData"), qorex::kNullObjectAtom);
        EXPECT_EQ(qorex::script::toNumber(v.env, v.call(body, "GetMass")), 0);
        v.call(body, "SetAngularVelocity", {v.n(3)});
        v.call(world, "DestroyBody", {body});
        v.frames(3);

        // Only "circle" and "box" make bodies.
        v.call("AddSolid", {v.n(100), v.n(100), v.n(0), v.n(1), v.n(10), v.n(10), v.text("triangle")});
    }).find("ArgumentError"), 0u);
}

TEST(Solid, FramesUnderTheTilt)
{
    const struct {
        const char* name;
        double xfact, yfact;
        double wantX, wantY;   // where the box's centre rests, pixels
    } cases[] = {
        {"upright: down onto the floor", 0, 1, 320, kH * 0.99 - 21},
        {"on its side: against the left wall", 1, 0, 21, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withSolid([&](Vessel& v) {
            v.tilt(c.xfact, c.yfact);
            Atom body = v.box(320, 500, 42);
            v.frames(240);
            EXPECT_NEAR(v.px(body), c.wantX, 1.5);
            if (c.wantY >= 0) {
                EXPECT_NEAR(v.py(body), c.wantY, 1.5);
            }
        }), "");
    }
}

TEST(Solid, LidAndReversedGravity)
{
    EXPECT_EQ(withSolid([](Vessel& v) {
        Atom body = v.box(320, 500, 42);
        v.call("SetAntiG", {qorex::kTrueAtom});
        EXPECT_EQ(v.number(v.solid->atom(), "antiG"), -1);
        v.call("OpenUp", {qorex::kFalseAtom});
        v.call("MoveUp", {v.n(200)});
        v.frames(240);
        // Against the lid's lower face at y = 200.
        EXPECT_NEAR(v.py(body), 200 + 21, 1.5);
        // Lid open: out through the top.
        v.call("OpenUp", {qorex::kTrueAtom});
        v.frames(60);
        EXPECT_LT(v.py(body), 0);
        v.call("SetAntiG", {qorex::kFalseAtom});
        EXPECT_EQ(v.number(v.solid->atom(), "antiG"), 1);
    }), "");
}

TEST(Solid, TheLiquidHoldsALightPieceUp)
{
    // Water whose surface the liquid's own step put at 400 px above the
    // bottom edge: a box of density 0.5 floats with half of it under the
    // surface, one of density 3 sinks to the floor.
    EXPECT_EQ(withSolid([](Vessel& v) {
        OxmObject* liquid = qorex::atomPointer<OxmObject>(
            qorex::script::construct(v.env, script::blockClass(v.env, ids::classes::Liquid::names::self)->atom()));
        OxmObject* water = ids::DatabaseBodies::static_GetChem(v.env, script::blockClass(v.env, ids::classes::Database::names::self),
                                                              script::newText(v.env, "H2O"));
        v.call(liquid->atom(), "addVolume", {v.n(1000), water->atom(), v.n(25)});
        const double density = qorex::script::toNumber(v.env, v.call(liquid->atom(), "getDensity"));
        ASSERT_GT(density, 0.9);
        ids::LiquidSlots::set_realVolume(liquid, 1000);
        ids::LiquidSlots::set_liquidX(liquid, kW / 2);
        ids::LiquidSlots::set_liquidY(liquid, 400);
        ids::mainStaticSlots::set_MainLiquid(v.main(), liquid->atom());
        Atom light = v.box(200, 300, 60, 0.5);
        Atom heavy = v.box(450, 300, 60, 3);
        v.frames(400);
        const double surface = kH - 400;
        EXPECT_NEAR(v.py(light), surface - 30 + 60 * 0.5 / density, 2);
        EXPECT_NEAR(v.py(heavy), kH * 0.99 - 30, 1.5);
        // Without liquid the surface is the bottom edge: the light box sinks too.
        ids::LiquidSlots::set_realVolume(liquid, 0);
        v.frames(200);
        EXPECT_NEAR(v.py(light), kH * 0.99 - 30, 1.5);
    }), "");
}

TEST(Solid, DraggingFollowsThePointerAndTheInstruments)
{
    EXPECT_EQ(withSolid([](Vessel& v) {
        Atom body = v.box(320, 1000, 60);
        v.frames(60);
        const double x = v.px(body), y = v.py(body);
        Atom burner = qorex::script::newObject(v.env, {v.text("dragging"), qorex::kFalseAtom, v.text("ok"), qorex::kTrueAtom});
        ids::mainStaticSlots::set_MainBurner(v.main(), burner);

        // The heater panel open: nothing can be grabbed.
        Atom heater = qorex::script::newObject(v.env, {v.text("isOpen"), qorex::kTrueAtom});
        ids::mainStaticSlots::set_MainHeater(v.main(), heater);
        v.pointer(x, y, true, false);
        v.frames(1);
        EXPECT_FALSE(v.flag(v.solid->atom(), "isDragging"));
        ids::mainStaticSlots::set_MainHeater(v.main(), qorex::kNullObjectAtom);

        // A press over empty space starts nothing.
        v.pointer(x + 200, y - 300, true, false);
        v.frames(1);
        EXPECT_FALSE(v.flag(v.solid->atom(), "isDragging"));

        // A press over the piece: the drag starts and the burner ignores the finger.
        v.pointer(x, y, true, false);
        EXPECT_EQ(v.call("GetBodyAtMouse"), qorex::kNullObjectAtom);   // the pointer in world units is the last frame's
        v.frames(1);
        EXPECT_TRUE(v.flag(v.solid->atom(), "isDragging"));
        EXPECT_FALSE(v.flag(burner, "ok"));
        EXPECT_EQ(v.call("GetBodyAtMouse"), body);
        EXPECT_NEAR(v.number(v.field("mousePVec"), "x"), x / kScale, 1e-9);
        // Held: the piece follows the pointer up.
        v.pointer(x, 600, false, false);
        v.frames(60);
        EXPECT_NEAR(v.py(body), 600, 30);
        EXPECT_EQ(qorex::script::toNumber(v.env, script::getNamed(v.env, script::blockClass(v.env, ids::classes::Test::names::self)->atom(), "mouseYWorld")), 600);
        // Released below the top fifth: the piece stays and drops.
        v.pointer(x, 600, false, true);
        v.frames(1);
        EXPECT_FALSE(v.flag(v.solid->atom(), "isDragging"));
        EXPECT_TRUE(v.flag(burner, "ok"));
        v.pointer(x, 600, false, false);
        v.frames(90);
        EXPECT_GT(v.py(body), 1000);
        EXPECT_TRUE(qorex::script::toBoolean(v.env, v.call(body, "IsActive")));
    }), "");
}

TEST(Solid, HardHitsOfFastPiecesChooseAHitSound)
{
    // The choice between the two sounds is a fresh Math.random draw, made only
    // for a hit that plays: whether the generator moved tells which did.
    const struct {
        double energy, speed;
        bool piece;
        bool plays;
    } cases[] = {
        {15001, 30, true, true}, {15000, 100, true, false}, {1e9, 29.99, true, false}, {4e6, 1000, true, true},
        {1e9, 1000, false, false},   // the contact's first body is a wall
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.energy);
        EXPECT_EQ(withSolid([&](Vessel& v) {
            Atom listener = qorex::script::construct(v.env, script::blockClass(v.env, ids::classes::M_ContactListener::names::self)->atom());
            EXPECT_TRUE(qorex::isObjectAtom(script::getNamed(v.env, listener, "A_hitmetal")));
            EXPECT_TRUE(qorex::isObjectAtom(script::getNamed(v.env, listener, "A_hitnonmetal")));
            Atom piece = c.piece ? qorex::script::newObject(v.env, {v.text("speed"), v.n(c.speed)}) : qorex::kNullObjectAtom;
            v.math()->randomState().seed = 77;
            const double first = v.math()->random();
            v.math()->randomState().seed = 77;
            v.call(listener, "PostSolve", {piece, v.n(c.energy)});
            EXPECT_EQ(v.math()->random() != first, c.plays);
        }), "");
    }
    // Pieces falling hard onto the floor in the frame step reach the listener.
    EXPECT_EQ(withSolid([](Vessel& v) {
        Atom body = v.box(320, 100, 90, 3, 1000);
        v.frames(20);
        v.math()->randomState().seed = 77;
        const double first = v.math()->random();
        v.math()->randomState().seed = 77;
        double landed = 0;
        for (int i = 0; i < 40 && v.math()->random() == first; ++i) {
            v.math()->randomState().seed = 77;
            v.frames(1);
            landed = v.py(body);
        }
        EXPECT_NEAR(landed, kH * 0.99 - 45, 20);
    }), "");
}

} // namespace
} // namespace lab::test
