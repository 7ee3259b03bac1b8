// The document class: the registry's class initialiser, the construction
// of the whole scene and the frame loop.
//
// The scene is built by name. A part whose class this program does not
// have (its definition is absent from the movie's domain) stays null, and
// every step on it, in the construction and in the frame loop, is left
// out; the lid, the filter and the blender, whose flags the liquid reads
// every frame, stand in as plain objects carrying those flags until their
// classes are there. The objects of the static table are made at the start
// of the construction, in the table's order, rather than by the class
// initialiser: the catalogue's and the vessel's own code use the registry
// long before (and without) a document, and hold only what they set there.

#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Saver.h"
#include "scriptblocks/lab/classes/WSocket.h"
#include "scriptblocks/lab/ids/Au_Zivuru_pairedIds.h"
#include "scriptblocks/lab/ids/Au_Zivuru_unpairedIds.h"
#include "scriptblocks/lab/ids/NoneIds.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "lab/shell/main/FrameSteps.h"
#include "lab/shell/main/MainScene.h"
#include "lab/model/pieces/PieceRegistry.h"
#include "lab/ui/basic/UiScript.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::main::Scene;
using ::lab::ui::H;
using ::lab::ui::W;
using script::Env;
using script::Literal;

using namespace ::lab::script::display;

// The frame loop's step 'name' on 'target' when it is there.
void step(Env env, const char* name, Atom target, const Literal& method)
{
    ::lab::main::reportFrameStep(name);
    if (!isNullOrUndefinedAtom(target))
        script::callProperty(env, target, method);
}

// UpdateBurner and UpdateCooler: the instrument's rate, when it is on, to
// the liquid and to every live piece whose artwork overlaps the instrument.
void heatFromInstrument(Env env, ClassClosure* main, Atom instrument, const Literal& rateName)
{
    if (isNullOrUndefinedAtom(instrument))
        return;
    if (script::toNumber(env, script::getProperty(env, instrument, called::isOpen)) != 1)
        return;
    Atom rate = script::getProperty(env, instrument, rateName);
    Atom liquid = mainStaticSlots::get_MainLiquid(main);
    if (!isNullOrUndefinedAtom(liquid))
        script::callProperty(env, liquid, called::addThermal, {rate});
    ::lab::pieces::forEachPiece(env, main, [&](Atom piece) {
        if (script::toBoolean(env, script::getProperty(env, piece, called::Life))
            && script::toBoolean(env, script::callProperty(env, script::getProperty(env, piece, called::que0), called::hitTestObject, {instrument})))
            script::callProperty(env, piece, called::addThermal, {rate});
        return true;
    });
}

// The two top icons fade together: tween1 for the shelf button, tween3 for the pairing icon.
void fadeTopIcons(Env env, OxmObject* self, ClassClosure* main, double from, double to)
{
    Atom ease = ::lab::ui::easing(env, classes::None::names::self, classes::None::names::easeNone);
    mainSlots::set_tween1(self, ::lab::ui::newTween(env, mainStaticSlots::get_LibraryMenuIcon(main), "alpha", ease, from, to, 0.15, true)->atom());
    Atom pairing = mainStaticSlots::get_ZivUruIcon(main);
    if (!isNullOrUndefinedAtom(pairing))
        mainSlots::set_tween3(self, ::lab::ui::newTween(env, pairing, "alpha", ease, from, to, 0.15, true)->atom());
}

void setVisible(Env env, Atom object, bool visible)
{
    if (!isNullOrUndefinedAtom(object))
        script::setProperty(env, object, kVisible, script::toAtom(env, visible));
}

} // namespace

void mainBodies::classInit(Env env, ClassClosure* self)
{
    // Strong keys: the registry of live pieces keeps them.
    Atom dictionary = env.toplevel()->getBuiltinClass(BuiltinClassId::Dictionary)->atom();
    mainStaticSlots::set_MassLib(self, atomPointer<OxmObject>(script::construct(env, dictionary, {kFalseAtom})));
    Atom zero = script::toAtom(env, int32_t(0));
    mainStaticSlots::set_helped(self, atomPointer<OxmObject>(script::newArray(env, {zero, zero, zero, zero})));
}

void mainBodies::instanceInit(Env env, OxmObject* self)
{
    Scene scene(env, self);
    scene.build();
}

void mainBodies::update(Env env, OxmObject* self, OxmObject*)
{
    ClassClosure* main = ::lab::script::blockClass(env, classes::main::names::self);
    // The relay's messages of this frame, a bounded few (not a step of the
    // document's loop: nothing reports it).
    WSocketBodies::static_Drain(env, ::lab::script::blockClass(env, classes::WSocket::names::self));
    // The catalogue's reactions, when they came in on an earlier frame (not
    // a step of the document's loop either).
    DatabaseBodies::static_InstallQueued(env, ::lab::script::blockClass(env, classes::Database::names::self));
    if (mainStaticSlots::get_Running(main)) {
        ::lab::main::reportFrameStep("m_sprite.graphics.clear");
        if (OxmObject* sprite = mainStaticSlots::get_m_sprite(main))
            script::callProperty(env, script::getProperty(env, sprite->atom(), called::graphics), called::clear);
        step(env, "MainSolid.Update", mainStaticSlots::get_MainSolid(main), called::Update);
        step(env, "MainGas.update", mainStaticSlots::get_MainGas(main), called::update);
        step(env, "MainMeter.update", mainStaticSlots::get_MainMeter(main), called::update);
        step(env, "Input.update", ::lab::script::optionalDefinition(env, called::classes::Input), called::update);
        step(env, "Soluter.update", ::lab::main::staticWith(env, called::classes::Soluter, "update"), called::update);
        step(env, "Reacter.update", ::lab::main::staticWith(env, called::classes::Reacter, "update"), called::update);
        ::lab::main::reportFrameStep("UpdateBurner");
        script::callProperty(env, self->atom(), classes::main::names::UpdateBurner);
        ::lab::main::reportFrameStep("UpdateCooler");
        script::callProperty(env, self->atom(), classes::main::names::UpdateCooler);
        ::lab::main::reportFrameStep("UpdateSaver");
        script::callProperty(env, self->atom(), classes::main::names::UpdateSaver);
        ::lab::main::reportFrameStep("UpdateHelp");
        script::callProperty(env, self->atom(), classes::main::names::UpdateHelp);
    }
    step(env, "ReagentLibrary.update", mainStaticSlots::get_ReagentLibrary(main), called::update);
    step(env, "MainInfoBox.update", mainStaticSlots::get_MainInfoBox(main), called::update);
    ::lab::main::reportFrameStep("UpdateIcon");
    script::callProperty(env, self->atom(), classes::main::names::UpdateIcon);
}

void mainBodies::UpdateBurner(Env env, OxmObject*)
{
    ClassClosure* main = ::lab::script::blockClass(env, classes::main::names::self);
    heatFromInstrument(env, main, mainStaticSlots::get_MainBurner(main), called::HEAT);
}

void mainBodies::UpdateCooler(Env env, OxmObject*)
{
    ClassClosure* main = ::lab::script::blockClass(env, classes::main::names::self);
    heatFromInstrument(env, main, mainStaticSlots::get_MainCooler(main), called::COOL);
}

// The first save comes on the 51st frame, then one every 50 frames.
void mainBodies::UpdateSaver(Env env, OxmObject* self)
{
    if (mainSlots::get_SaveTime(self) == mainSlots::get_SavePeriod(self)) {
        mainSlots::set_SaveTime(self, 0);
        ClassClosure* saver = ::lab::script::blockClass(env, classes::Saver::names::self);
        script::callStatic(env, saver, classes::Saver::static_Save);
    }
    mainSlots::set_SaveTime(self, mainSlots::get_SaveTime(self) + 1);
}

void mainBodies::UpdateIcon(Env env, OxmObject* self)
{
    ClassClosure* main = ::lab::script::blockClass(env, classes::main::names::self);
    Atom shelfButton = mainStaticSlots::get_LibraryMenuIcon(main);
    if (mainStaticSlots::get_isWelcome(main) != 0 && !isNullOrUndefinedAtom(shelfButton)) {
        // 1. The top icons fade out while a liquid is poured, and back in after.
        Atom liquid = mainStaticSlots::get_MainLiquid(main);
        const bool pouring = !isNullOrUndefinedAtom(liquid) && script::toBoolean(env, script::getProperty(env, liquid, called::isPouring));
        const double alpha = script::toNumber(env, script::getProperty(env, shelfButton, kAlpha));
        // A fade that is still playing (the later run's fade-in among them)
        // is left to finish: started again on every frame it would hold the
        // icon at its first value.
        Atom running = mainSlots::get_tween1(self);
        const bool fading = !isNullOrUndefinedAtom(running) && script::toBoolean(env, script::getProperty(env, running, called::isPlaying));
        if (!fading && pouring && alpha == 1)
            fadeTopIcons(env, self, main, 1, 0);
        else if (!fading && !pouring && alpha == 0)
            fadeTopIcons(env, self, main, 0, 1);
        // 2. The shelf's state: the button's frame and the two bottom buttons.
        Atom library = mainStaticSlots::get_ReagentLibrary(main);
        const bool open = !isNullOrUndefinedAtom(library) && script::toBoolean(env, script::getProperty(env, library, called::isOpen));
        script::callProperty(env, shelfButton, called::gotoAndStop, {script::toAtom(env, int32_t(open ? 2 : 1))});
        setVisible(env, mainStaticSlots::get_HelpIconIn(main), open);
        setVisible(env, mainStaticSlots::get_InfoIconIn(main), open);
        // The pairing icon would stand over the shelf's first labels.
        setVisible(env, mainStaticSlots::get_ZivUruIcon(main), !open);
    }
    // 3. The pairing indicator, while the pairing link is open.
    Atom pairing = ::lab::main::staticWith(env, called::classes::ZivUru, "isOpen");
    Atom icon = mainStaticSlots::get_ZivUruIcon(main);
    if (isNullOrUndefinedAtom(pairing) || isNullOrUndefinedAtom(icon) || !script::toBoolean(env, script::getProperty(env, pairing, called::isOpen)))
        return;
    const double frame = script::toNumber(env, script::getProperty(env, icon, called::currentFrame));
    if (script::toBoolean(env, script::getProperty(env, pairing, called::isPaired))) {
        if (frame == 1) {
            script::callProperty(env, icon, called::play);
            script::setProperty(env, icon, kMouseEnabled, kTrueAtom);
            ::lab::ui::playAsset(env, classes::Au_Zivuru_paired::names::self);
        }
    } else if (frame == 11) {
        script::setProperty(env, pairing, called::isMute, kFalseAtom);
        script::setProperty(env, icon, kMouseEnabled, kFalseAtom);
        script::callProperty(env, icon, called::play);
        ::lab::ui::playAsset(env, classes::Au_Zivuru_unpaired::names::self);
    }
}

void mainBodies::static_distempMass(Env env, ClassClosure* self)
{
    OxmObject* above = mainStaticSlots::get_TempMassPlace(self);
    OxmObject* pieces = mainStaticSlots::get_MassPlace(self);
    if (!above || !pieces || script::toNumber(env, script::getProperty(env, above->atom(), called::numChildren)) < 1)
        return;
    Atom first = script::callProperty(env, above->atom(), called::getChildAt, {script::toAtom(env, int32_t(0))});
    script::callProperty(env, pieces->atom(), kAddChild, {first});
}

} // namespace qorex::scriptblocks::lab
