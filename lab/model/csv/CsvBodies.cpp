// CSV on the typed layer: its own completion listener, registered when it
// is made, turns the loaded text into records before any listener
// registered later runs.

#include "scriptblocks/lab/classes/CSV.h"

#include "lab/model/csv/CsvRecords.h"
#include "lab/model/support/LabScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/strings/String.h"

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using script::Literal;

constinit Literal kAddEventListener {"addEventListener"};
constinit Literal kComplete {"complete"};

} // namespace

void CSVBodies::instanceInit(Env env, OxmObject* self, OxmObject* request)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    Atom listener = script::getProperty(env, self->atom(), classes::CSV::names::parseLoaded);
    script::callProperty(env, self->atom(), kAddEventListener, {::lab::script::textAtom(env, "complete"), listener});
    if (request)
        CSVBodies::load(env, self, request);
}

// The request is kept; reading it is the URL loader's part, which this
// base does not have yet.
void CSVBodies::load(Env, OxmObject* self, OxmObject* request) { CSVSlots::set_request(self, request); }

void CSVBodies::parseLoaded(Env env, OxmObject* self, OxmObject*)
{
    Atom data = CSVSlots::get_data(self);
    if (!isStringAtom(data))
        return;
    CSVSlots::set_data(self, static_decode(env, nullptr, atomPointer<String>(data))->atom());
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
