// Saver on the typed layer, over the local shared object "DqowcuT6".
//
// These differ from taking the stored state on trust:
// - Save does nothing until Load has run, so a periodic save while the
//   catalogue is still loading cannot replace the stored vessel with an
//   empty one;
// - Load skips, one by one and with a trace line, every record whose name
//   the catalogue does not know or whose numbers are not finite (a mass
//   must also be above 0, and a piece's one of a body the vessel can hold,
//   see bodyRefusal; a temperature one the lab can have, see
//   temperatureRefusal), and keeps every other record;
// - a restored liquid component keeps its stored temperature and stays
//   dissolved if it was, and a restored piece keeps its stored mass (see
//   Load);
// - LoadHelp ignores a stored "helped" that is not an Array;
// - a shared object the player refuses leaves the lab without a store.

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Saver.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/SharedObjectIds.h"

#include "lab/model/pieces/PieceChecks.h"
#include "lab/model/support/LabScript.h"
#include "lab/model/pieces/PieceRegistry.h"
#include "lab/shell/saver/VesselRecords.h"
#include "lab/ui/basic/UiScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>
#include <string>
#include <vector>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

constexpr const char* kObjectName = "DqowcuT6";
constexpr const char* kSeparator = "^";

constinit Literal kServer {"Server"};
constinit Literal kBegin {"Begin"};
constinit Literal kLiquidRecords {"aqliquid"};
constinit Literal kPieceRecords {"amass"};
constinit Literal kPieceLooks {"amasslook"};
using namespace ::lab::script::display;

// The shared object's data object; null without a shared object.
Atom dataOf(Env env, ClassClosure* self)
{
    Atom shared = atomOrNull(SaverStaticSlots::get_SaveObject(self));
    return isNullOrUndefinedAtom(shared) ? kNullObjectAtom : script::getProperty(env, shared, called::data);
}

void flush(Env env, ClassClosure* self)
{
    Atom shared = atomOrNull(SaverStaticSlots::get_SaveObject(self));
    if (!isNullOrUndefinedAtom(shared))
        script::callProperty(env, shared, called::flush);
}

std::string text(Env env, Atom value) { return ::lab::script::utf8(script::toString(env, value)); }

// A record's fields joined by "^", each in the runtime's text form.
Atom joined(Env env, std::initializer_list<Atom> fields)
{
    std::string record;
    for (Atom field : fields) {
        if (!record.empty())
            record += kSeparator;
        record += text(env, field);
    }
    return textAtom(env, record);
}

// One stored record taken apart: the chemical its name finds and the
// numbers after it; 'why' says what is wrong when it cannot be restored.
// A piece's record ('body') must also give a body the world can hold.
struct StoredRecord {
    Atom chem = kNullObjectAtom;
    std::vector<double> numbers;
    std::string next; // the field after the numbers, "" when there is none
    std::string why;
};

StoredRecord readRecord(Env env, Atom record, size_t numberCount, bool body)
{
    StoredRecord out;
    Atom fields = script::callProperty(env, script::toAtom(env, script::toString(env, record)), called::split, {textAtom(env, kSeparator)});
    const uint32_t count = ::lab::script::arrayLength(env, fields);
    Atom name = script::toAtom(env, script::toString(env, ::lab::script::getIndexed(env, fields, 0u)));
    ClassClosure* database = blockClass(env, classes::Database::names::self);
    OxmObject* chem = DatabaseBodies::static_GetChem(env, database, script::coerceString(env, name));
    if (!chem) {
        out.why = "no chemical " + text(env, name);
        return out;
    }
    out.chem = chem->atom();
    for (uint32_t i = 1; i <= numberCount; ++i) {
        const double value = i < count ? script::toNumber(env, ::lab::script::getIndexed(env, fields, i)) : NAN;
        if (!std::isfinite(value)) {
            out.why = i < count ? "field " + std::to_string(i) + " is not a finite number" : "field " + std::to_string(i) + " is missing";
            return out;
        }
        out.numbers.push_back(value);
    }
    if (numberCount + 1 < count)
        out.next = text(env, ::lab::script::getIndexed(env, fields, uint32_t(numberCount + 1)));
    if (out.numbers[0] <= 0)
        out.why = "the mass is not above 0";
    else if (::lab::pieces::temperatureRefusal(out.numbers[1]))
        out.why = "the temperature is not one the lab can have";
    else if (body && ::lab::pieces::bodyRefusal(out.numbers[0], ChemSlots::get_Density1(chem)))
        out.why = "the mass gives no body the vessel can hold";
    return out;
}

uint32_t componentCount(Env env, Atom column)
{
    Atom list = script::getProperty(env, column, called::chemList);
    return isNullOrUndefinedAtom(list) ? 0 : ::lab::script::arrayLength(env, list);
}

bool sameChemical(Env env, Atom part, Atom chem)
{
    Atom own = script::getProperty(env, part, called::chem);
    return isObjectAtom(own) && text(env, script::getProperty(env, own, called::CName)) == text(env, script::getProperty(env, chem, called::CName));
}

// Each element of the stored Array under 'key' that reads as a record of
// 'numberCount' numbers (and, for pieces, a body) goes to 'restore' with its
// index; the others are traced and skipped.
template<typename Restore>
void restoreRecords(Env env, ClassClosure* self, Atom data, const Literal& key, size_t numberCount, bool body, Restore&& restore)
{
    Atom records = script::getProperty(env, data, key);
    if (isNullOrUndefinedAtom(records))
        return;
    if (!script::isType(env, records, BuiltinClassId::Array)) {
        ::lab::script::trace(env, self, "Saver: the stored " + std::string(key.text()) + " is not a list; nothing restored from it");
        return;
    }
    const uint32_t count = ::lab::script::arrayLength(env, records);
    for (uint32_t i = 0; i < count; ++i) {
        Atom record = ::lab::script::getIndexed(env, records, i);
        StoredRecord stored = readRecord(env, record, numberCount, body);
        if (!stored.why.empty()) {
            ::lab::script::trace(env, self, "Saver: skipped the stored record \"" + text(env, record) + "\" of " + key.text() + ": " + stored.why);
            continue;
        }
        restore(stored, i);
    }
}

// The stored look of the piece at 'index': a picture frame of the artwork,
// a height above 0 and a finite angle; false for anything else.
bool storedLook(Env env, Atom data, uint32_t index, double& frame, double& height, double& angle)
{
    Atom looks = script::getProperty(env, data, kPieceLooks);
    if (!script::isType(env, looks, BuiltinClassId::Array) || index >= ::lab::script::arrayLength(env, looks))
        return false;
    Atom fields = script::callProperty(env, script::toAtom(env, script::toString(env, ::lab::script::getIndexed(env, looks, index))),
        called::split, {textAtom(env, kSeparator)});
    if (::lab::script::arrayLength(env, fields) != 3)
        return false;
    frame = script::toNumber(env, ::lab::script::getIndexed(env, fields, 0u));
    height = script::toNumber(env, ::lab::script::getIndexed(env, fields, 1u));
    angle = script::toNumber(env, ::lab::script::getIndexed(env, fields, 2u));
    return frame >= 1 && frame <= 37 && frame == std::floor(frame) && std::isfinite(height) && height > 0 && std::isfinite(angle);
}

} // namespace

// A player that keeps no shared objects for this content (SharedObject
// refuses it, Error 2134) leaves SaveObject null: the lab then starts with
// nothing stored and saves nothing.
void SaverBodies::classInit(Env env, ClassClosure* self)
{
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom sharedObject = toplevel->playerClass(player::classes::SharedObject::id)->atom();
    Atom shared = kNullObjectAtom;
    ExceptionFrame frame(env.core());
    try {
        shared = script::callProperty(env, sharedObject, called::getLocal, {textAtom(env, kObjectName)});
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    SaverStaticSlots::set_SaveObject(self, isObjectAtom(shared) ? atomPointer<OxmObject>(shared) : nullptr);
}

void SaverBodies::static_Save(Env env, ClassClosure* self)
{
    Atom data = dataOf(env, self);
    if (!SaverStaticSlots::get_restored(self) || !script::toBoolean(env, data))
        return;
    // 1. The liquid's components, 2. the live pieces, 3. copies of both
    // lists, then 4. the flush.
    const ::lab::saver::VesselRecords records = ::lab::saver::vesselRecords(env, blockClass(env, classes::main::names::self));
    script::setProperty(env, data, kPieceRecords, script::callProperty(env, records.pieces, called::concat));
    script::setProperty(env, data, kPieceLooks, script::callProperty(env, records.looks, called::concat));
    script::setProperty(env, data, kLiquidRecords, script::callProperty(env, records.liquid, called::concat));
    flush(env, self);
}

void SaverBodies::static_Load(Env env, ClassClosure* self)
{
    Atom data = dataOf(env, self);
    if (script::toBoolean(env, data)) {
        ClassClosure* main = blockClass(env, classes::main::names::self);
        Atom column = mainStaticSlots::get_MainLiquid(main);
        // Every liquid component first, then every piece.
        if (!isNullOrUndefinedAtom(column)) {
            restoreRecords(env, self, data, kLiquidRecords, 2, false, [&](const StoredRecord& r, uint32_t) {
                // A dissolved component comes back dissolved, with its own
                // mass: through addVolume it would come back undissolved (or,
                // for a ready-made solution, as half its mass and more water).
                const bool dissolved = r.next == "true";
                const uint32_t before = componentCount(env, column);
                script::callProperty(env, column, dissolved ? called::addSoloVolume : called::addVolume,
                    {script::toAtom(env, r.numbers[0]), r.chem, script::toAtom(env, r.numbers[1])});
                // Either starts a new component at room temperature (and
                // mixes the temperature into one it finds): the component
                // this record added takes its stored temperature back.
                Atom list = script::getProperty(env, column, called::chemList);
                for (uint32_t i = before; i < componentCount(env, column); ++i) {
                    Atom part = ::lab::script::getIndexed(env, list, i);
                    if (sameChemical(env, part, r.chem))
                        script::callProperty(env, part, called::setTemp, {script::toAtom(env, r.numbers[1])});
                }
            });
        }
        // A piece formed for a mass m has a body of kBodyShare^2 m, and a
        // record holds the body's mass: the piece is formed for the mass
        // that gives that body back.
        // Its look, stored beside it, gives it back its picture and angle.
        restoreRecords(env, self, data, kPieceRecords, 4, true, [&](const StoredRecord& r, uint32_t index) {
            script::callProperty(env, main->atom(), called::addMass,
                {script::toAtom(env, ::lab::pieces::formMassForBody(r.numbers[0])), r.chem, script::toAtom(env, r.numbers[1]),
                    script::toAtom(env, r.numbers[2]), script::toAtom(env, r.numbers[3])});
            double frame = 0, height = 0, angle = 0;
            if (!storedLook(env, data, index, frame, height, angle))
                return;
            Atom piece = ::lab::script::getIndexed(env, ::lab::script::notNull(env, mainStaticSlots::get_MassLib(main))->atom(),
                textAtom(env, ::lab::pieces::pieceKey(mainStaticSlots::get_MassId(main))));
            if (isObjectAtom(piece))
                script::callProperty(env, piece, called::setLook, {script::toAtom(env, frame), script::toAtom(env, height), script::toAtom(env, angle)});
        });
    }
    SaverStaticSlots::set_restored(self, true);
}

void SaverBodies::static_SaveServer(Env env, ClassClosure* self, String* address)
{
    Atom data = dataOf(env, self);
    if (!script::toBoolean(env, data))
        return;
    script::setProperty(env, data, kServer, script::toAtom(env, address));
    flush(env, self);
}

void SaverBodies::static_LoadServer(Env env, ClassClosure* self)
{
    Atom data = dataOf(env, self);
    if (!script::toBoolean(env, data))
        return;
    Atom server = script::getProperty(env, data, kServer);
    // The relay link is the pairing's; a build without it has nothing to set.
    Atom link = ::lab::script::optionalDefinition(env, called::classes::WSocket);
    if (script::toBoolean(env, server) && isObjectAtom(link))
        script::setProperty(env, link, called::server, script::toAtom(env, script::toString(env, server)));
}

void SaverBodies::static_SaveBegin(Env env, ClassClosure* self)
{
    Atom data = dataOf(env, self);
    if (!script::toBoolean(env, data))
        return;
    script::setProperty(env, data, kBegin, script::toAtom(env, int32_t(1)));
    flush(env, self);
}

bool SaverBodies::static_LoadBegin(Env env, ClassClosure* self)
{
    Atom data = dataOf(env, self);
    return script::toBoolean(env, data) && script::equals(env, script::getProperty(env, data, kBegin), script::toAtom(env, int32_t(1)));
}

void SaverBodies::static_LoadHelp(Env env, ClassClosure* self)
{
    Atom data = dataOf(env, self);
    if (!script::toBoolean(env, data))
        return;
    Atom helped = script::getProperty(env, data, called::helped);
    if (!script::toBoolean(env, helped))
        return;
    if (!script::isType(env, helped, BuiltinClassId::Array)) {
        ::lab::script::trace(env, self, "Saver: the stored helped is not a list; kept the help progress as it is");
        return;
    }
    ClassClosure* main = blockClass(env, classes::main::names::self);
    mainStaticSlots::set_helped(main, atomPointer<OxmObject>(script::callProperty(env, helped, called::concat)));
}

} // namespace qorex::scriptblocks::lab

namespace lab::saver {

VesselRecords vesselRecords(qorex::script::Env env, qorex::ClassClosure* main)
{
    using namespace qorex;
    using namespace qorex::scriptblocks::lab;
    VesselRecords out {script::newArray(env), script::newArray(env), script::newArray(env)};
    Atom column = mainStaticSlots::get_MainLiquid(main);
    if (!isNullOrUndefinedAtom(column)) {
        Atom components = script::getProperty(env, column, called::chemList);
        const uint32_t count = isNullOrUndefinedAtom(components) ? 0 : ::lab::script::arrayLength(env, components);
        for (uint32_t i = 0; i < count; ++i) {
            Atom part = ::lab::script::getIndexed(env, components, i);
            Atom name = script::getProperty(env, script::getProperty(env, part, called::chem), called::CName);
            ::lab::script::push(env, out.liquid,
                joined(env, {name, script::callProperty(env, part, called::getMass), script::callProperty(env, part, called::getTemp), script::callProperty(env, part, called::isSolute)}));
        }
    }
    ::lab::pieces::forEachPiece(env, main, [&](Atom piece) {
        if (!script::toBoolean(env, piece) || !script::toBoolean(env, script::getProperty(env, piece, called::Life)))
            return true;
        Atom name = script::getProperty(env, script::getProperty(env, piece, called::chem), called::CName);
        ::lab::script::push(env, out.pieces,
            joined(env, {name, script::callProperty(env, piece, called::getMass), script::callProperty(env, piece, called::getTemp), script::getProperty(env, piece, kX), script::getProperty(env, piece, kY)}));
        Atom shape = script::getProperty(env, script::getProperty(env, piece, called::que0), called::ImageColor);
        Atom body = script::getProperty(env, piece, called::body);
        ::lab::script::push(env, out.looks,
            joined(env, {script::getProperty(env, shape, called::currentFrame), script::getProperty(env, shape, kHeight),
                            isObjectAtom(body) ? script::callProperty(env, body, called::GetAngle) : script::toAtom(env, 0)}));
        return true;
    });
    return out;
}

} // namespace lab::saver
