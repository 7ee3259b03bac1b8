#pragma once
// What the condition tests meet, made as the lab's code: a component
// (LiquidMass of a chemical that stays liquid), a stand-in piece (a plain
// object with the fields the tests read, Life, y and speed, and a getTemp
// answered by a component holding its temperature), and a reaction whose
// condition is built from texts as the catalogue builds it.

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/ConPasser.h"
#include "scriptblocks/lab/classes/Con.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/Reaction.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

#include <string>
#include <vector>

namespace lab::test {

namespace participants_ids = qorex::scriptblocks::lab;

struct Encounter {
    qorex::script::Env env;

    qorex::Atom text(const std::string& s) { return script::textAtom(env, s); }
    qorex::OxmObject* chem()
    {
        auto n = [&](double v) { return script::toAtom(env, v); };
        return qorex::atomPointer<qorex::OxmObject>(script::construct(env, script::blockClass(env, participants_ids::classes::Chem::names::self)->atom(),
                                                               {text("Liquid"), n(2), n(1), text("X"), text("X"), text("X"), n(1), n(1),
                                                                n(1), n(10), n(10), n(-1000), n(1000), n(1)}));
    }
    qorex::Atom component(double temp, bool solute = false)
    {
        return script::construct(env, script::blockClass(env, participants_ids::classes::LiquidMass::names::self)->atom(),
                                 {chem()->atom(), script::toAtom(env, 10.0), script::toAtom(env, temp), script::toAtom(env, solute)});
    }
    qorex::Atom piece(double temp, bool life = true, double y = 0, double speed = 0)
    {
        qorex::Atom holder = component(temp);
        return script::newObject(env, {text("Life"), script::toAtom(env, life), text("getTemp"), script::getNamed(env, holder, "getTemp"),
                                       text("y"), script::toAtom(env, y), text("speed"), script::toAtom(env, speed)});
    }
    // A reaction whose condition is built from the temperature and state texts, as the catalogue builds it.
    qorex::OxmObject* reaction(std::vector<std::string> temps, std::vector<std::string> states)
    {
        auto array = [&](const std::vector<std::string>& texts) {
            qorex::Atom a = script::newArray(env);
            for (const std::string& t : texts)
                script::push(env, a, text(t));
            return a;
        };
        qorex::Atom con = script::construct(env, script::blockClass(env, participants_ids::classes::Con::names::self)->atom(), {array(temps), array(states)});
        qorex::Atom empty = script::newArray(env);
        return qorex::atomPointer<qorex::OxmObject>(script::construct(env, script::blockClass(env, participants_ids::classes::Reaction::names::self)->atom(),
                                                               {script::toAtom(env, 1.0), empty, empty, empty, con, text(""),
                                                                script::toAtom(env, 0.0), script::toAtom(env, 0.0)}));
    }
    qorex::ClassClosure* passer() { return script::blockClass(env, participants_ids::classes::ConPasser::names::self); }
};

} // namespace lab::test
