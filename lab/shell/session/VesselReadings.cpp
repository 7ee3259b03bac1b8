/*
 * Takes a snapshot of the running lab and prints it as one line of text. readVessel clears the
 * reading and runs read() through runAsLabCode, which supplies the script environment that the
 * property reads and calls need. read() goes from the stage's document through the static slots of
 * the main and Saver classes to the saver's records and the pieces. Whatever does not exist yet is
 * skipped and keeps its default, so a reading can be taken early in a run. describe() needs no
 * session and works on the finished reading alone.
 */
#include "lab/shell/session/VesselReadings.h"

#include "scriptblocks/lab/classes/InfoBox.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/MeterBox.h"
#include "scriptblocks/lab/classes/Saver.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/pieces/PieceRegistry.h"
#include "lab/model/support/LabScript.h"
#include "lab/shell/code/SessionCode.h"
#include "lab/shell/saver/VesselRecords.h"
#include "player/display/script/stage/StageObject.h"
#include "player/session/PlayerSession.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>
#include <cstdio>

namespace lab::session {

namespace called = qorex::scriptblocks::lab::called;

namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::script::Env;
using qorex::script::Literal;

// Uses the runtime's own string conversion, so numbers and flags read as the lab's scripts would
// print them.
std::string text(Env env, Atom value) { return script::utf8(qorex::script::toString(env, value)); }

std::vector<std::string> texts(Env env, Atom array)
{
    std::vector<std::string> out;
    const uint32_t count = script::arrayLength(env, array);
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(text(env, script::getIndexed(env, array, i)));
    return out;
}

// The elements of the Array under 'key' of 'data' as texts; none when it is no Array.
std::vector<std::string> storedRecords(Env env, Atom data, const char* key)
{
    // The key may be absent or hold something else, so the type is tested before any element is
    // read.
    Atom records = script::getNamed(env, data, key);
    if (!qorex::isObjectAtom(records) || !qorex::script::isType(env, records, qorex::BuiltinClassId::Array))
        return {};
    return texts(env, records);
}

double number(Env env, Atom value) { return qorex::script::toNumber(env, value); }
// Declared ahead because read() formats the picture sizes with it.
std::string shortest(double value);

// The lines of a text field's text (either line end).
std::vector<std::string> lines(Env env, qorex::OxmObject* field)
{
    std::vector<std::string> out;
    if (!field)
        return out;
    std::string all = text(env, qorex::script::getProperty(env, field->atom(), called::text));
    size_t start = 0;
    // Each '\r' or '\n' ends a line by itself, and empty lines are kept so that rows stay in step
    // between two fields.
    for (size_t end; (end = all.find_first_of("\r\n", start)) != std::string::npos; start = end + 1)
        out.push_back(all.substr(start, end - start));
    // Adds the text after the last line end, if there is some: "a\rb\r" gives "a" and "b" with no
    // empty third line.
    if (start < all.size())
        out.push_back(all.substr(start));
    return out;
}

// The meter's rows: each line of its names beside the same line of its readings.
void readMeter(Env env, Atom meter, VesselReading& out)
{
    // The atom must hold an object, as the pointer is taken without a test; read() checks that
    // before the call.
    auto* box = qorex::atomPointer<qorex::OxmObject>(meter);
    out.meterShown = ids::MeterBoxSlots::get_isShowing(box);
    const std::vector<std::string> names = lines(env, ids::MeterBoxSlots::get_txtInfo2(box));
    const std::vector<std::string> readings = lines(env, ids::MeterBoxSlots::get_txtInfo(box));
    // Runs to the longer of the two lists and leaves the missing side empty: names "A", "B" with
    // the single reading "7" give "A|7" and "B|".
    for (size_t i = 0; i < names.size() || i < readings.size(); ++i)
        out.meterRows.push_back((i < names.size() ? names[i] : "") + "|" + (i < readings.size() ? readings[i] : ""));
}

void read(Env env, coreplayer::PlayerSession& session, VesselReading& out)
{
    auto* stage = static_cast<qorex::OxmObject*>(coreplayer::StageObject::ofList(session.displayList()));
    // The document is taken to be the stage's first child. The count is tested first because
    // getChildAt fails for an index that has no child.
    if (stage && qorex::script::toInt32(env, qorex::script::getProperty(env, stage->atom(), called::numChildren)) > 0) {
        Atom document = qorex::script::callProperty(env, stage->atom(), called::getChildAt, {qorex::script::toAtom(env, int32_t(0))});
        out.document = true;
        out.saveTime = number(env, script::getNamed(env, document, "SaveTime"));
    }
    qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
    out.welcome = ids::mainStaticSlots::get_isWelcome(main);

    qorex::ClassClosure* saver = script::blockClass(env, ids::classes::Saver::names::self);
    out.restored = ids::SaverStaticSlots::get_restored(saver);
    // Without a shared object, or with data that is no object, the stored fields stay empty while
    // 'restored' is still reported.
    if (qorex::OxmObject* shared = ids::SaverStaticSlots::get_SaveObject(saver)) {
        Atom data = qorex::script::getProperty(env, shared->atom(), called::data);
        if (qorex::isObjectAtom(data)) {
            out.storedLiquid = storedRecords(env, data, "aqliquid");
            out.storedPieces = storedRecords(env, data, "amass");
            out.storedBegin = text(env, script::getNamed(env, data, "Begin"));
        }
    }

    Atom box = ids::mainStaticSlots::get_MainInfoBox(main);
    if (qorex::isObjectAtom(box)) {
        // The count is the length of the info box's own list of shown entries, so nothing is
        // tallied here.
        if (qorex::OxmObject* shown = ids::InfoBoxSlots::get_showbox(qorex::atomPointer<qorex::OxmObject>(box)))
            out.reactionsSeen = script::arrayLength(env, shown->atom());
    }

    Atom column = ids::mainStaticSlots::get_MainLiquid(main);
    if (qorex::isObjectAtom(column)) {
        // Set along with the four values below; describe() leaves those values out while this is
        // false, so zeros are not taken for measurements.
        out.liquid = true;
        out.volume = number(env, qorex::script::callProperty(env, column, called::getTotalVolume));
        out.colour = number(env, qorex::script::callProperty(env, column, called::getColor));
        out.temperature = number(env, qorex::script::callProperty(env, column, called::getAvgTemp));
        out.pouring = ids::LiquidSlots::get_isPouring(qorex::atomPointer<qorex::OxmObject>(column));
    }
    Atom meter = ids::mainStaticSlots::get_MainMeter(main);
    if (qorex::isObjectAtom(meter))
        readMeter(env, meter, out);
    // Components, pieces and looks come from one call to the saver's own record builder, so they
    // have the form that gets saved and can be compared with the stored records.
    const saver::VesselRecords records = saver::vesselRecords(env, main);
    out.components = texts(env, records.liquid);
    out.pieces = texts(env, records.pieces);
    out.looks = texts(env, records.looks);
    ::lab::pieces::forEachPiece(env, main, [&](Atom piece) {
        // Empty entries and pieces whose "Life" is false in the runtime's sense are passed over.
        // The callback returns true for these too, just as for a measured piece.
        if (!qorex::script::toBoolean(env, piece) || !qorex::script::toBoolean(env, script::getNamed(env, piece, "Life")))
            return true;
        // The size is read from the piece's picture, not from the piece itself, and goes out as
        // "width,height".
        Atom picture = script::getNamed(env, piece, "que0");
        out.bounds.push_back(shortest(number(env, script::getNamed(env, picture, "width"))) + ","
            + shortest(number(env, script::getNamed(env, picture, "height"))));
        return true;
    });
}

// Joins with ';' and no escaping: "a" and "b" give "[a;b]", and an empty list gives "[]".
std::string listOf(const std::vector<std::string>& records)
{
    std::string out = "[";
    for (size_t i = 0; i < records.size(); ++i)
        out += (i ? ";" : "") + records[i];
    return out + "]";
}

std::string shortest(double value)
{
    // Handled apart because printf may write NaN in lower case or with a sign, depending on the
    // platform.
    if (std::isnan(value))
        return "NaN";
    char buffer[32];
    // Seventeen significant digits are enough to read the same double back: 0.5 prints as 0.5, and
    // 0.1 as 0.10000000000000001. The longest result has 24 characters, so the buffer holds it.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

} // namespace

std::string readVessel(coreplayer::PlayerSession& session, VesselReading& out)
{
    // Starts from the defaults, so nothing from an earlier reading survives in a field that read()
    // skips. After a failure 'out' may be partly filled; use it only when the returned text is
    // empty.
    out = VesselReading {};
    std::string error;
    if (!runAsLabCode(
            session, [&](Env env) { read(env, session, out); }, error))
        return error;
    return {};
}

std::string describe(const VesselReading& r)
{
    // The order and names of the fields are the format of the readings file, so a change here
    // changes what its readers see. No line end is added.
    std::string line = "welcome=" + shortest(r.welcome) + " save=" + shortest(r.saveTime) + " restored=" + (r.restored ? "1" : "0")
        + " reactions=" + std::to_string(r.reactionsSeen);
    // These four fields are missing from the line, not zero, when there is no liquid column.
    if (r.liquid)
        line += " volume=" + shortest(r.volume) + " colour=" + shortest(r.colour) + " temp=" + shortest(r.temperature) + " pouring=" + (r.pouring ? "1" : "0");
    line += " liquid=" + listOf(r.components) + " pieces=" + listOf(r.pieces) + " looks=" + listOf(r.looks)
        + " bounds=" + listOf(r.bounds) + " meter=" + (r.meterShown ? "1" : "0")
        + " meter-rows=" + listOf(r.meterRows) + " stored-liquid=" + listOf(r.storedLiquid)
        + " stored-pieces=" + listOf(r.storedPieces) + " stored-begin=" + (r.storedBegin.empty() ? "none" : r.storedBegin);
    return line;
}

} // namespace lab::session
