#pragma once
// Solid pieces on the lab's scene movie: a Solid as the document's physics
// world, fresh piece layers and an empty registry (main.MassLib, MassId 1)
// for each run, the catalogue installed, a fixed random seed. Operations are
// called by their script names; a piece's frame runs by "enterFrame"
// dispatched to it after the world's step.

#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Solid.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"

#include "lab/model/support/LabScript.h"
#include "lab/model/pieces/PieceRegistry.h"
#include "tests/lab/model/SceneHarness.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace lab::test {

namespace pieceids = qorex::scriptblocks::lab;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constinit qorex::script::Literal kXName {"x"};
inline constinit qorex::script::Literal kYName {"y"};

inline qorex::OxmObject* pieceOf(qorex::Atom a) { return qorex::isObjectAtom(a) ? qorex::atomPointer<qorex::OxmObject>(a) : nullptr; }

struct Pieces {
    qorex::script::Env env;
    qorex::Atom solid;

    qorex::Atom n(double v) { return qorex::script::toAtom(env, v); }
    qorex::Atom text(const char* t) { return script::textAtom(env, t); }
    qorex::ClassClosure* main() { return script::blockClass(env, pieceids::classes::main::names::self); }
    qorex::Atom call(qorex::Atom object, const char* name, qorex::script::Args args = {})
    {
        return qorex::script::callFunction(env, script::getNamed(env, object, name), object, args);
    }
    // A static of the document class, by its script name.
    qorex::Atom mainCall(const char* name, qorex::script::Args args = {}) { return call(main()->atom(), name, args); }
    double number(qorex::Atom object, const char* name) { return qorex::script::toNumber(env, script::getNamed(env, object, name)); }
    double numberOf(qorex::Atom value) { return qorex::script::toNumber(env, value); }
    qorex::OxmObject* chem(const char* code)
    {
        return pieceids::DatabaseBodies::static_GetChem(env, script::blockClass(env, pieceids::classes::Database::names::self),
                                                        script::newText(env, code));
    }
    // A new piece on the stage, not yet formed.
    qorex::OxmObject* piece()
    {
        auto* m = qorex::atomPointer<qorex::OxmObject>(
            qorex::script::construct(env, script::blockClass(env, pieceids::classes::Mass::names::self)->atom()));
        call(sceneSession().stage()->atom(), "addChild", {m->atom()});
        return m;
    }
    qorex::OxmObject* at(qorex::OxmObject* m, double x, double y)
    {
        qorex::script::setProperty(env, m->atom(), kXName, n(x));
        qorex::script::setProperty(env, m->atom(), kYName, n(y));
        return m;
    }
    qorex::Atom body(qorex::OxmObject* m) { return qorex::atomOrNull(pieceids::MassSlots::get_body(m)); }
    void frame(qorex::OxmObject* m)
    {
        call(solid, "Update");
        dispatchFrame(m);
    }
    void dispatchFrame(qorex::OxmObject* m)
    {
        call(m->atom(), "dispatchEvent", {script::playerInstance(env, qorex::scriptblocks::player::classes::Event::id, {text("enterFrame")})});
    }
    // The registry's value under "M" + number (undefined when the key is not there).
    qorex::Atom registered(uint32_t number)
    {
        return script::getIndexed(env, qorex::atomOrNull(pieceids::mainStaticSlots::get_MassLib(main())),
                                  text(::lab::pieces::pieceKey(number).c_str()));
    }
    // The living pieces of the registry, in number order.
    std::vector<qorex::OxmObject*> living()
    {
        std::vector<qorex::OxmObject*> out;
        ::lab::pieces::forEachPiece(env, main(), [&](qorex::Atom p) {
            if (pieceids::MassSlots::get_Life(qorex::atomPointer<qorex::OxmObject>(p)))
                out.push_back(qorex::atomPointer<qorex::OxmObject>(p));
            return true;
        });
        return out;
    }
    double dev() { return pieceids::WindowBodies::static_getDev(env, script::blockClass(env, pieceids::classes::Window::names::self)); }
    // The registered piece made by addMass: (mass, chemical, temperature, x, y).
    qorex::OxmObject* added(double mass, const char* code, double temp, double x, double y)
    {
        mainCall("addMass", {n(mass), chem(code)->atom(), n(temp), n(x), n(y)});
        return pieceOf(registered(pieceids::mainStaticSlots::get_MassId(main())));
    }
};

// 'body' with a new Solid as the document's physics world, new piece
// layers on the stage, an empty registry and 'count' new pieces on the
// stage (unregistered), made one player frame before 'body' runs.
inline std::string withPieces(int count, const std::function<void(Pieces&, const std::vector<qorex::OxmObject*>&)>& body)
{
    using namespace qorex;
    std::vector<OxmObject*> made;
    std::string raised = sceneSession().run([&](script::Env env) {
        pieceids::WindowBodies::static_init(env, ::lab::script::blockClass(env, pieceids::classes::Window::names::self), sceneSession().stage());
        ClassClosure* main = ::lab::script::blockClass(env, pieceids::classes::main::names::self);
        pieceids::mainStaticSlots::set_Running(main, true);
        pieceids::mainStaticSlots::set_MainLiquid(main, kNullObjectAtom);
        pieceids::mainStaticSlots::set_MainBlender(main, kNullObjectAtom);
        pieceids::mainStaticSlots::set_MainHeater(main, kNullObjectAtom);
        pieceids::mainStaticSlots::set_MainGas(main, kNullObjectAtom);
        static_cast<MathClass*>(env.toplevel()->getBuiltinClass(BuiltinClassId::Math))->randomState().seed = 20261230;
        pieceids::mainStaticSlots::set_MainSolid(main, script::construct(env, ::lab::script::blockClass(env, pieceids::classes::Solid::names::self)->atom()));
        Atom dictionary = env.toplevel()->getBuiltinClass(BuiltinClassId::Dictionary)->atom();
        pieceids::mainStaticSlots::set_MassLib(main, atomPointer<OxmObject>(script::construct(env, dictionary, {kFalseAtom})));
        pieceids::mainStaticSlots::set_MassId(main, 1);
        Pieces p {env, kNullObjectAtom};
        for (auto layer : {&pieceids::mainStaticSlots::set_MassPlace, &pieceids::mainStaticSlots::set_TempMassPlace,
                           &pieceids::mainStaticSlots::set_ReagentPlace, &pieceids::mainStaticSlots::set_EffectPlace,
                           &pieceids::mainStaticSlots::set_EffectPlaceUp}) {
            Atom sprite = ::lab::script::playerInstance(env, qorex::scriptblocks::player::classes::Sprite::id);
            p.call(sceneSession().stage()->atom(), "addChild", {sprite});
            layer(main, atomPointer<OxmObject>(sprite));
        }
        for (int i = 0; i < count; ++i)
            made.push_back(p.piece());
    });
    if (!raised.empty())
        return raised;
    // One frame of the player: the pictures inside the new pieces show their first frames.
    EXPECT_TRUE(sceneSession().tick(nextSceneFrame()));
    return sceneSession().run([&](script::Env env) {
        Pieces p {env, pieceids::mainStaticSlots::get_MainSolid(::lab::script::blockClass(env, pieceids::classes::main::names::self))};
        body(p, made);
    });
}

} // namespace lab::test
