/*
 * Plays script steps on the lab's own classes and reads the resulting state back as plain C++
 * values. The shared state lives in static slots of the lab's classes, mostly main's: setUp fills
 * them, and the step handling and the readings fetch the objects from there again, so setUp has to
 * run first. beforeFrame applies the steps that are due and then the simulation's share of the
 * frame. Messages and shown reactions gather in script arrays that stand in for the relay socket
 * and the equation panel, and takeSent and takeReactions hand over what is new in them.
 */
#include "lab/shell/scene/SceneDriver.h"

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Div.h"
#include "scriptblocks/lab/classes/Effect.h"
#include "scriptblocks/lab/classes/Gas.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/MeterBox.h"
#include "scriptblocks/lab/classes/Reacter.h"
#include "scriptblocks/lab/classes/Reaction.h"
#include "scriptblocks/lab/classes/ReagentName.h"
#include "scriptblocks/lab/classes/Selector.h"
#include "scriptblocks/lab/classes/SlideInContainer.h"
#include "scriptblocks/lab/classes/Solid.h"
#include "scriptblocks/lab/classes/Soluter.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/WSocket.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "scriptblocks/lab/classes/ZivUru.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/SpriteIds.h"

#include "lab/model/support/LabScript.h"
#include "lab/model/pieces/PieceRegistry.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lab::scene {

namespace called = qorex::scriptblocks::lab::called;

namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::ClassClosure;
using qorex::OxmObject;
using qorex::script::Env;

ClassClosure* mainClass(Env env) { return script::blockClass(env, ids::classes::main::names::self); }

// Fetched from main's slot at each call instead of being kept in the driver, so the slot has to be
// filled first; setUp does that for the liquid and the gas.
OxmObject* liquid(Env env) { return qorex::atomPointer<OxmObject>(script::notNull(env, ids::mainStaticSlots::get_MainLiquid(mainClass(env)))); }
OxmObject* gas(Env env) { return qorex::atomPointer<OxmObject>(script::notNull(env, ids::mainStaticSlots::get_MainGas(mainClass(env)))); }

// The Lid and Filter steps later write this same isLock property, so its name has to match
// called::isLock.
Atom instrument(Env env, bool locked) { return qorex::script::newObject(env, {script::textAtom(env, "isLock"), qorex::script::toAtom(env, locked)}); }

// The filtered readings a device held still at 'degrees' leaves.
void tilt(Env env, double degrees, double z)
{
    ClassClosure* ameter = script::blockClass(env, ids::classes::Ameter::names::self);
    const double a = degrees * std::numbers::pi / 180;
    // Sine goes to x and cosine to y, so the angle is measured from the y axis: 0 degrees gives x
    // = 0, y = 1, and 90 degrees gives x = 1 with y about 0.
    const double x = std::sin(a), y = std::cos(a);
    ids::AmeterStaticSlots::set_xfact(ameter, x);
    ids::AmeterStaticSlots::set_yfact(ameter, y);
    ids::AmeterStaticSlots::set_zfact(ameter, z);
    // Taking the angle from x and y keeps the slots in agreement and folds it into -pi to pi: 270
    // degrees is stored as about -pi/2, not 3pi/2.
    ids::AmeterStaticSlots::set_angle(ameter, std::atan2(x, y));
}

// A chemical's code.
std::string codeOf(Env env, Atom chem) { return script::utf8(qorex::script::toString(env, script::getNamed(env, script::notNull(env, chem), "CName"))); }

// A number as the runtime prints it.
std::string shortest(Env env, Atom value) { return script::utf8(qorex::script::toString(env, qorex::script::toAtom(env, qorex::script::toNumber(env, value)))); }

ClassClosure* window(Env env) { return script::blockClass(env, ids::classes::Window::names::self); }

// The stage the vessel is on.
Atom stageOf(Env env) { return script::notNull(env, qorex::script::getProperty(env, liquid(env)->atom(), called::stage)); }

// The meter, made as the document makes it at its first use: the screen's
// height, a fifth of its width, at the right edge; then pulled fully in
// or pushed fully out.
void showMeter(Env env, bool in)
{
    ClassClosure* main = mainClass(env);
    Atom meter = ids::mainStaticSlots::get_MainMeter(main);
    const double w = ids::WindowBodies::static_getWidth(env, window(env), 100);
    const double h = ids::WindowBodies::static_getHeight(env, window(env), 100);
    // The meter is built once; later calls find it in the slot and just move it. beforeFrame and
    // panels look in the same slot, so until a Meter step has run they find no object there and
    // skip the meter.
    if (!qorex::isObjectAtom(meter)) {
        meter = qorex::script::construct(env, script::blockClass(env, ids::classes::MeterBox::names::self)->atom());
        ids::mainStaticSlots::set_MainMeter(main, meter);
        qorex::script::callProperty(env, stageOf(env), called::addChild, {meter});
        OxmObject* panel = qorex::atomPointer<OxmObject>(meter);
        auto n = [&](double v) { return qorex::script::toAtom(env, v); };
        qorex::script::callMethod(env, panel, ids::classes::Div::setDiv, {n(h), n(w * 0.2), n(0), n(0), n(0), n(0)});
        qorex::script::callMethod(env, panel, ids::classes::MeterBox::draw);
        qorex::script::callMethod(env, panel, ids::classes::SlideInContainer::init, {script::textAtom(env, "RIGHT")});
    }
    // The shift equals the panel's own width of w * 0.2. With w = 1000 the panel is 200 wide and x
    // is 1000 when in, 1200 when out.
    qorex::script::setProperty(env, meter, called::x, qorex::script::toAtom(env, in ? w : w * 1.2));
}

// The selector (made at its first use, above the pieces) on the last piece put in.
void selectLastPiece(Env env)
{
    ClassClosure* main = mainClass(env);
    Atom selector = ids::mainStaticSlots::get_ReagentSelector(main);
    // Like the meter, the selector is kept in main's slot and reused. Since setUp has already
    // added the piece layers, adding it here puts it above them.
    if (!qorex::isObjectAtom(selector)) {
        selector = qorex::script::construct(env, script::blockClass(env, ids::classes::Selector::names::self)->atom());
        ids::mainStaticSlots::set_ReagentSelector(main, selector);
        qorex::script::callProperty(env, stageOf(env), called::addChild, {selector});
        qorex::script::callMethod(env, qorex::atomPointer<OxmObject>(selector), ids::classes::Selector::init);
    }
    Atom last = qorex::kNullObjectAtom;
    // The callback returns true for each piece so the walk goes on to the end, and each piece
    // overwrites the one before. What remains is the last in the registry's order.
    lab::pieces::forEachPiece(env, main, [&](Atom piece) {
        last = piece;
        return true;
    });
    // With no piece in the vessel the selector still gets made, but Select is not called and an
    // earlier selection is left as it was.
    if (qorex::isObjectAtom(last))
        qorex::script::callMethod(env, qorex::atomPointer<OxmObject>(selector), ids::classes::Selector::Select, {qorex::kTrueAtom, last});
}

std::string joined(Env env, Atom field)
{
    std::string text = script::utf8(qorex::script::toString(env, qorex::script::getProperty(env, field, called::text)));
    // Carriage return and line feed are replaced one by one, so a pair of them gives two bars:
    // "a\rb" becomes "a|b", and "a\r\nb" becomes "a||b".
    std::replace(text.begin(), text.end(), '\r', '|');
    std::replace(text.begin(), text.end(), '\n', '|');
    return text;
}

void panels(Env env, SceneReadings& r)
{
    ClassClosure* main = mainClass(env);
    if (Atom selector = ids::mainStaticSlots::get_ReagentSelector(main); qorex::isObjectAtom(selector)) {
        OxmObject* s = qorex::atomPointer<OxmObject>(selector);
        // The label is read only while the selector holds an object. Otherwise r.label keeps its
        // empty default, whatever text the field may still contain.
        if (ids::SelectorSlots::get_obj(s))
            r.label = joined(env, qorex::atomOrNull(ids::ReagentNameSlots::get_txtName(script::notNull(env, ids::SelectorSlots::get_txt(s)))));
    }
    if (Atom meter = ids::mainStaticSlots::get_MainMeter(main); qorex::isObjectAtom(meter)) {
        OxmObject* m = qorex::atomPointer<OxmObject>(meter);
        // The names come from txtInfo2 and the readings from txtInfo, the reverse of what the
        // numbering suggests, so the two must not be swapped.
        r.meterNames = joined(env, qorex::atomOrNull(ids::MeterBoxSlots::get_txtInfo2(m)));
        r.meterReadings = joined(env, qorex::atomOrNull(ids::MeterBoxSlots::get_txtInfo(m)));
    }
}

} // namespace

// The order of the addChild calls is the stacking order, back to front: gas, liquid, the two
// effect layers, the explosion, then the two piece layers. Moving a block changes what covers
// what. The meter and the selector are not made here but by their first step.
void SceneDriver::setUp(Env env, OxmObject* stage)
{
    ids::WindowBodies::static_init(env, script::blockClass(env, ids::classes::Window::names::self), stage);
    ids::AmeterBodies::static_init(env, script::blockClass(env, ids::classes::Ameter::names::self));
    recordPairing(env);
    // recordPairing has just put in an empty array, so the count of messages already taken must go
    // back to zero; an old count would make takeSent skip the first new ones.
    m_sentSeen = 0;
    ClassClosure* main = mainClass(env);
    // The lid and the filter get separate objects, both unlocked, so that locking one leaves the
    // other alone.
    ids::mainStaticSlots::set_MainCap(main, instrument(env, false));
    ids::mainStaticSlots::set_MainFilter(main, instrument(env, false));
    ids::mainStaticSlots::set_MainBlender(main, qorex::script::newObject(env, {script::textAtom(env, "isOpen"), qorex::kFalseAtom, script::textAtom(env, "blending"), qorex::script::toAtom(env, 1)}));
    Atom panel = qorex::script::newArray(env);
    // The array's own push is stored under the name showReaction, so calling showReaction on the
    // panel appends the reaction to the panel itself. takeReactions later reads these elements.
    script::setNamed(env, panel, script::newText(env, "showReaction"), script::getNamed(env, panel, "push"));
    ids::mainStaticSlots::set_MainInfoBox(main, panel);
    Atom layer = qorex::script::construct(env, script::blockClass(env, ids::classes::Gas::names::self)->atom());
    // The slot is filled before addChild and init run, so code reached from those calls can
    // already find the layer through main. The liquid below follows the same order, with the gas
    // already in place.
    ids::mainStaticSlots::set_MainGas(main, layer);
    qorex::script::callProperty(env, stage->atom(), called::addChild, {layer});
    ids::GasBodies::init(env, qorex::atomPointer<OxmObject>(layer));
    Atom column = qorex::script::construct(env, script::blockClass(env, ids::classes::Liquid::names::self)->atom());
    ids::mainStaticSlots::set_MainLiquid(main, column);
    qorex::script::callProperty(env, stage->atom(), called::addChild, {column});
    ids::LiquidBodies::init(env, qorex::atomPointer<OxmObject>(column));
    // The stage layers of the effects: in front of the vessel, and on top.
    for (auto set : {&ids::mainStaticSlots::set_EffectPlace, &ids::mainStaticSlots::set_EffectPlaceUp}) {
        // A new Sprite for each setter: EffectPlace gets the first, and EffectPlaceUp gets the
        // second, which lies above it.
        Atom effects = script::playerInstance(env, qorex::scriptblocks::player::classes::Sprite::id);
        set(main, qorex::atomPointer<OxmObject>(effects));
        qorex::script::callProperty(env, stage->atom(), called::addChild, {effects});
    }
    // The gas layer's explosion, idle on its first frame.
    Atom explosion = qorex::script::construct(env, script::blockClass(env, ids::classes::Effect::names::self)->atom());
    qorex::script::callProperty(env, stage->atom(), called::addChild, {explosion});
    ids::mainStaticSlots::set_gasEffect(main, explosion);
    // The physics world and the piece layers, also for a scene that puts
    // no piece in: its reactions may make precipitates.
    ids::mainStaticSlots::set_MainSolid(main, qorex::script::construct(env, script::blockClass(env, ids::classes::Solid::names::self)->atom()));
    // MassPlace is added first and so lies under TempMassPlace. It is also the one layer that
    // watched walks, so pieces in the other layer get no line there.
    for (auto set : {&ids::mainStaticSlots::set_MassPlace, &ids::mainStaticSlots::set_TempMassPlace}) {
        Atom pieces = script::playerInstance(env, qorex::scriptblocks::player::classes::Sprite::id);
        set(main, qorex::atomPointer<OxmObject>(pieces));
        qorex::script::callProperty(env, stage->atom(), called::addChild, {pieces});
    }
}

// Steps come first and the simulation after them, so a step acts in the very frame it is written
// for. The simulation's share depends on main's Running flag; the meter's update does not.
bool SceneDriver::beforeFrame(Env env, int frame, std::string& error)
{
    ClassClosure* main = mainClass(env);
    ClassClosure* database = script::blockClass(env, ids::classes::Database::names::self);
    // m_next persists between calls and the test is "at or before", so steps of frames that were
    // passed over are caught up: a call for frame 7 applies waiting steps of frames 5 and 7. The
    // steps must be sorted by frame, since a step of frame 10 placed before one of frame 8 would
    // hold the latter back until 10.
    for (; m_next < m_script.steps.size() && m_script.steps[m_next].frame <= frame; ++m_next) {
        const SceneStep& s = m_script.steps[m_next];
        OxmObject* chem = nullptr;
        // These four kinds name a chemical by its code. For the rest chem stays null and their
        // cases do not use it.
        if (s.kind == SceneStep::Kind::Pour || s.kind == SceneStep::Kind::Solo || s.kind == SceneStep::Kind::Gas || s.kind == SceneStep::Kind::Piece) {
            chem = ids::DatabaseBodies::static_GetChem(env, database, script::newText(env, s.code));
            if (!chem) {
                // Returning here skips the increment of m_next, so the failed step remains the
                // next one. Steps applied before it stay applied, and this frame's simulation
                // share does not run.
                error = "line " + std::to_string(s.line) + ": no chemical " + s.code;
                return false;
            }
        }
        switch (s.kind) {
        case SceneStep::Kind::Pour:
            ids::LiquidBodies::addVolume(env, liquid(env), s.value, chem, s.extra);
            break;
        case SceneStep::Kind::Solo:
            ids::LiquidBodies::addSoloVolume(env, liquid(env), s.value, chem, s.extra);
            break;
        case SceneStep::Kind::Gas:
            // addGas takes the chemical before the amount, while the two liquid calls above take
            // the amount first.
            ids::GasBodies::addGas(env, gas(env), chem, s.value);
            break;
        case SceneStep::Kind::Tilt:
            tilt(env, s.value, s.extra);
            break;
        case SceneStep::Kind::Burner:
            // The value is just stored here. It heats the liquid in each running frame until
            // another Burner step replaces it, and zero turns it off.
            m_burner = s.value;
            break;
        case SceneStep::Kind::Lid:
            // The object from setUp is kept and its flag rewritten, so whoever holds a reference
            // to the lid sees the change. The filter works the same way.
            qorex::script::setProperty(env, ids::mainStaticSlots::get_MainCap(main), called::isLock, qorex::script::toAtom(env, s.on));
            break;
        case SceneStep::Kind::Filter:
            qorex::script::setProperty(env, ids::mainStaticSlots::get_MainFilter(main), called::isLock, qorex::script::toAtom(env, s.on));
            break;
        case SceneStep::Kind::Running:
            // The flag is read further down in this same call, so starting or stopping takes
            // effect in this frame.
            ids::mainStaticSlots::set_Running(main, s.on);
            break;
        case SceneStep::Kind::Light:
            qorex::script::callProperty(env, main->atom(), called::light);
            break;
        case SceneStep::Kind::Watch:
            m_watch = s.on;
            break;
        case SceneStep::Kind::Piece:
            ids::mainBodies::static_addMass(env, main, s.value, chem, s.extra, s.x, s.y);
            break;
        case SceneStep::Kind::Meter:
            showMeter(env, s.on);
            break;
        case SceneStep::Kind::Select:
            // The piece is chosen when the step runs. To select a piece put in during the same
            // frame, the script has to list Select after Piece.
            selectLastPiece(env);
            break;
        case SceneStep::Kind::Tap:
            // Replayed into the view by the runner, outside the lab's code.
            break;
        case SceneStep::Kind::Shake: {
            ClassClosure* ameter = script::blockClass(env, ids::classes::Ameter::names::self);
            // Both slots take the same value, and nothing in this driver clears them afterwards; a
            // script ends the shaking with another Shake step.
            ids::AmeterStaticSlots::set_shaking(ameter, s.value);
            ids::AmeterStaticSlots::set_shaking2(ameter, s.value);
            break;
        }
        }
    }
    // The physics step comes before the gas, the heat, the dissolver and the reactions, so these
    // work with the positions the world has just produced.
    if (ids::mainStaticSlots::get_Running(main))
        qorex::script::callProperty(env, script::notNull(env, ids::mainStaticSlots::get_MainSolid(main)), called::Update);
    // The meter is updated even while the simulation stands still. It runs ahead of the gas, heat
    // and reaction steps, so it cannot take in their results before the next frame.
    if (Atom meter = ids::mainStaticSlots::get_MainMeter(main); qorex::isObjectAtom(meter))
        ids::MeterBoxBodies::update(env, qorex::atomPointer<OxmObject>(meter));
    // The flag is read afresh, so if the physics step or the meter's update changed it, the new
    // value decides here.
    if (ids::mainStaticSlots::get_Running(main)) {
        ids::GasBodies::update(env, gas(env));
        // The test is for zero alone, so a negative value is passed on to the liquid as well.
        if (m_burner != 0)
            ids::LiquidBodies::addThermal(env, liquid(env), m_burner);
        // The dissolver goes before the reactions, so these see what has been dissolved in this
        // frame; swapping the two would delay that by a frame.
        ids::SoluterBodies::static_update(env, script::blockClass(env, ids::classes::Soluter::names::self));
        ids::ReacterBodies::static_update(env, script::blockClass(env, ids::classes::Reacter::names::self));
    }
    return true;
}

SceneReadings SceneDriver::readings(Env env) const
{
    OxmObject* l = liquid(env);
    SceneReadings r;
    r.volume = ids::LiquidSlots::get_realVolume(l);
    r.temperature = ids::LiquidBodies::getAvgTemp(env, l);
    // Going through the runtime's 32-bit conversion and then to unsigned keeps the bit pattern
    // when the top bit is set: 4294967295 becomes -1 and then 0xFFFFFFFF.
    r.colour = uint32_t(qorex::script::toInt32(env, qorex::script::toAtom(env, ids::LiquidSlots::get_color(l))));
    r.alpha = ids::LiquidSlots::get_colorAlpha(l);
    r.angle = ids::LiquidSlots::get_angle(l);
    r.depth = ids::LiquidSlots::get_depth(l);
    Atom list = qorex::atomOrNull(ids::LiquidSlots::get_chemList(l));
    // The object test is part of the loop condition, so a liquid without a component list gives a
    // mass of 0 instead of a script error.
    for (uint32_t i = 0; qorex::isObjectAtom(list) && i < script::arrayLength(env, list); ++i)
        if (OxmObject* c = qorex::atomPointer<OxmObject>(script::notNull(env, script::getIndexed(env, list, i))))
            r.liquidMass += ids::LiquidMassSlots::get_mass(c);
    panels(env, r);
    // Set before the walk, because 0 could be a real temperature and would not show that no piece
    // was counted.
    r.pieceTemp = std::nan("");
    lab::pieces::forEachPiece(env, mainClass(env), [&](Atom piece) {
        OxmObject* m = qorex::atomPointer<OxmObject>(piece);
        // A piece without Life or without a body is left out of the count, the mass and the
        // underwater number alike: of three registered pieces with one lacking a body, pieces ends
        // at 2.
        if (!ids::MassSlots::get_Life(m) || !ids::MassSlots::get_body(m))
            return true;
        // The post-increment counts the piece and compares the old count, so the temperature is
        // taken once, from the first piece that passed the test above.
        if (r.pieces++ == 0)
            r.pieceTemp = ids::MassSlots::get_temp(m);
        r.pieceMass += ids::MassBodies::getMass(env, m);
        r.underWater += ids::MassSlots::get_isUnderWater(m) ? 1 : 0;
        return true;
    });
    return r;
}

// Each call installs a fresh, empty recorder, so messages kept by an earlier one are no longer
// returned by pairingSent.
void recordPairing(Env env)
{
    qorex::ClassClosure* pairing = script::blockClass(env, ids::classes::ZivUru::names::self);
    ids::ZivUruStaticSlots::set_isOpen(pairing, true);
    ids::ZivUruStaticSlots::set_isPaired(pairing, true);
    ids::ZivUruStaticSlots::set_isMute(pairing, false);
    // The recorder is an Array whose sendUTF is the Array's own push.
    Atom sent = qorex::script::newArray(env);
    script::setNamed(env, sent, script::newText(env, "sendUTF"), script::getNamed(env, sent, "push"));
    // Code that checks the socket's connected property before sending finds it true and goes on to
    // sendUTF.
    script::setNamed(env, sent, script::newText(env, "connected"), qorex::kTrueAtom);
    ids::WSocketStaticSlots::set_websocket(script::blockClass(env, ids::classes::WSocket::names::self), sent);
}

std::vector<std::string> pairingSent(Env env)
{
    std::vector<std::string> out;
    Atom sent = ids::WSocketStaticSlots::get_websocket(script::blockClass(env, ids::classes::WSocket::names::self));
    // If the slot holds something other than an Array, such as null or a real socket, the result
    // is empty. The messages are copied as strings and stay in the recorder.
    if (!qorex::script::isType(env, sent, qorex::BuiltinClassId::Array))
        return out;
    for (uint32_t i = 0; i < script::arrayLength(env, sent); ++i)
        out.push_back(script::utf8(qorex::script::toString(env, script::getIndexed(env, sent, i))));
    return out;
}

std::vector<std::string> SceneDriver::takeSent(Env env)
{
    std::vector<std::string> all = pairingSent(env);
    // With 3 messages seen out of 5, this returns those at index 3 and 4, and the count becomes 5.
    // The minimum keeps the start within the list when the recorder was replaced by a shorter one
    // after the last call.
    std::vector<std::string> out(all.begin() + std::min<size_t>(m_sentSeen, all.size()), all.end());
    m_sentSeen = static_cast<uint32_t>(all.size());
    return out;
}

std::vector<std::string> SceneDriver::takeReactions(Env env)
{
    std::vector<std::string> out;
    Atom panel = ids::mainStaticSlots::get_MainInfoBox(mainClass(env));
    // The elements are the reactions that showReaction pushed, in the order shown. One shown twice
    // appears twice in the result.
    for (uint32_t i = 0; i < script::arrayLength(env, panel); ++i) {
        OxmObject* reaction = qorex::atomPointer<OxmObject>(script::notNull(env, script::getIndexed(env, panel, i)));
        Atom reactants = qorex::atomOrNull(ids::ReactionSlots::get_Reactant(reaction));
        std::string key;
        // The separator goes before each code but the first, so reactants A and B give "A_B" and a
        // single A gives "A". The order is that of the reaction's own list, not sorted.
        for (uint32_t k = 0; k < script::arrayLength(env, reactants); ++k)
            key += (k ? "_" : "") + codeOf(env, script::getIndexed(env, reactants, k));
        out.push_back(key);
    }
    // Emptying the array in place keeps the same object in main's slot together with its
    // showReaction property; a plain new array would lack that property. This is why no counter is
    // needed here, unlike in takeSent.
    qorex::script::setProperty(env, panel, called::length, qorex::script::toAtom(env, 0));
    return out;
}

std::vector<std::string> SceneDriver::watched(Env env) const
{
    std::vector<std::string> out;
    if (!m_watch)
        return out;
    Atom layer = qorex::atomOrNull(ids::mainStaticSlots::get_MassPlace(mainClass(env)));
    // A missing layer counts as zero pieces, so the loop below is skipped and the liquid and gas
    // lines still follow.
    const double pieces = qorex::isObjectAtom(layer) ? qorex::script::toNumber(env, script::getNamed(env, layer, "numChildren")) : 0;
    for (int i = 0; i < pieces; ++i) {
        Atom m = qorex::script::callFunction(env, script::getNamed(env, layer, "getChildAt"), layer, {qorex::script::toAtom(env, i)});
        // Children without a body get no line but keep their place in the numbering: if child 1 of
        // 0, 1 and 2 has none, the lines read piece=0 and piece=2.
        if (!qorex::isObjectAtom(script::getNamed(env, m, "body")))
            continue;
        out.push_back("piece=" + std::to_string(i) + " code=" + codeOf(env, script::getNamed(env, m, "chem")) + " mass="
            + shortest(env, qorex::script::callFunction(env, script::getNamed(env, m, "getMass"), m)) + " x="
            + shortest(env, script::getNamed(env, m, "x")) + " y=" + shortest(env, script::getNamed(env, m, "y")));
    }
    // The liquid's components come first, then the gas's; both holders keep their parts under the
    // name chemList, so one loop serves both.
    for (bool ofGas : {false, true}) {
        OxmObject* holder = ofGas ? gas(env) : liquid(env);
        Atom list = script::getNamed(env, holder->atom(), "chemList");
        for (uint32_t i = 0; i < script::arrayLength(env, list); ++i) {
            Atom part = script::getIndexed(env, list, i);
            // The soluted flag is read for liquid parts alone, so a gas line never carries the
            // plus sign.
            const bool dissolved = !ofGas && qorex::script::toBoolean(env, script::getNamed(env, part, "soluted"));
            out.push_back(std::string(ofGas ? "gas=" : "liquid=") + codeOf(env, script::getNamed(env, part, "chem")) + (dissolved ? "+" : "")
                + " mass=" + shortest(env, script::getNamed(env, part, "mass")));
        }
    }
    return out;
}

} // namespace lab::scene
