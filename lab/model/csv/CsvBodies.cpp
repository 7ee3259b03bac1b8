// CSV on the typed layer: a URLLoader whose own completion listener,
// registered when it is made and before its first load starts, turns the
// loaded text into records before any listener registered later runs.

#include "scriptblocks/lab/classes/CSV.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/csv/CsvRecords.h"
#include "lab/model/support/LabScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/strings/String.h"

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using script::Literal;

} // namespace

void CSVBodies::instanceInit(Env env, OxmObject* self, OxmObject* request)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    Atom listener = script::getProperty(env, self->atom(), classes::CSV::names::parseLoaded);
    script::callProperty(env, self->atom(), called::addEventListener, {::lab::script::textAtom(env, "complete"), listener});
    if (request)
        script::callProperty(env, self->atom(), called::load, {request->atom()});
}

void CSVBodies::parseLoaded(Env env, OxmObject* self, OxmObject*)
{
    Atom data = script::getProperty(env, self->atom(), called::data);
    if (!isStringAtom(data))
        return;
    script::setProperty(env, self->atom(), called::data, static_decode(env, nullptr, atomPointer<String>(data))->atom());
}

OxmObject* CSVBodies::static_decode(Env env, ClassClosure*, String* text)
{
    const std::vector<::lab::csv::Record> records = ::lab::csv::parseRecords(::lab::script::utf8(text));
    Atom rows = script::newArray(env);
    for (uint32_t r = 0; r < records.size(); ++r) {
        Atom row = script::newArray(env);
        for (uint32_t f = 0; f < records[r].size(); ++f)
            ::lab::script::setIndexed(env, row, f, ::lab::script::textAtom(env, records[r][f]));
        ::lab::script::setIndexed(env, rows, r, row);
    }
    return atomPointer<OxmObject>(rows);
}

} // namespace qorex::scriptblocks::lab
