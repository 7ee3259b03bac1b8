// CSVLoader on the typed layer: both files are requested together, the
// chemicals first; a reactions file that completes before the chemicals
// have been installed waits for them.

#include "scriptblocks/lab/classes/CSV.h"
#include "scriptblocks/lab/classes/CSVLoader.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/URLRequestIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using script::Env;
using script::Literal;

constexpr const char* kChemicalsFile = "../../CSV/cdb.csv";
constexpr const char* kReactionsFile = "../../CSV/rdb.csv";

// The listener is attached before load is called, so the completion cannot be missed. The handler
// is looked up by name on the class to obtain a function value that can be registered.
void startLoad(Env env, ClassClosure* self, OxmObject* parser, uint32_t listenerName, const char* path)
{
    Atom listener = script::getProperty(env, self->atom(), listenerName);
    script::callProperty(env, atomOrNull(parser), called::addEventListener, {::lab::script::textAtom(env, "complete"), listener});
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom request = script::construct(env, toplevel->playerClass(player::classes::URLRequest::id)->atom(),
        {::lab::script::textAtom(env, path)});
    script::callProperty(env, atomOrNull(parser), called::load, {request});
}

// Relies on the parser having already replaced its text with records. The coercion lets null
// through and rejects a value that is not an array.
Atom loadedRows(Env env, OxmObject* parser)
{
    return script::coerce(env, script::getProperty(env, atomOrNull(parser), called::data), BuiltinClassId::Array);
}

// The reactions go in on a later frame than the chemicals (both files
// usually complete together); Database installs them at once when they
// are looked up before.
void queueReactions(Env env, Atom rows)
{
    script::callStatic(env, blockClass(env, classes::Database::names::self), classes::Database::static_QueueReactions, {rows});
}

OxmObject* newParser(Env env)
{
    return atomPointer<OxmObject>(script::construct(env, blockClass(env, classes::CSV::names::self)->atom()));
}

} // namespace

// One parser per file, created once with the class and used again by each Load, so the two loads
// never share data.
void CSVLoaderBodies::classInit(Env env, ClassClosure* self)
{
    CSVLoaderStaticSlots::set_csv(self, newParser(env));
    CSVLoaderStaticSlots::set_csvr(self, newParser(env));
}

void CSVLoaderBodies::static_Load(Env env, ClassClosure* self)
{
    startLoad(env, self, CSVLoaderStaticSlots::get_csv(self), classes::CSVLoader::names::loaded, kChemicalsFile);
    startLoad(env, self, CSVLoaderStaticSlots::get_csvr(self), classes::CSVLoader::names::loadedr, kReactionsFile);
}

// Installs the chemicals first and only then releases reactions that were waiting for them.
void CSVLoaderBodies::static_loaded(Env env, ClassClosure* self, OxmObject*)
{
    script::callStatic(env, blockClass(env, classes::Database::names::self), classes::Database::static_Install,
        {loadedRows(env, CSVLoaderStaticSlots::get_csv(self))});
    OxmObject* held = CSVLoaderStaticSlots::get_heldReactions(self);
    if (!held)
        return;
    // Cleared before queueing, so that a later chemicals load does not queue the same rows again.
    CSVLoaderStaticSlots::set_heldReactions(self, nullptr);
    queueReactions(env, held->atom());
}

void CSVLoaderBodies::static_loadedr(Env env, ClassClosure* self, OxmObject*)
{
    Atom rows = loadedRows(env, CSVLoaderStaticSlots::get_csvr(self));
    ClassClosure* database = blockClass(env, classes::Database::names::self);
    // The test is on the installed state, not on which request finished first. Before installation
    // the rows are parked in a single slot, where a newer set replaces an older one. Rows that are
    // null are stored as nullptr, and static_loaded then queues nothing.
    if (!DatabaseStaticSlots::get_Installed(database)) {
        CSVLoaderStaticSlots::set_heldReactions(self, isObjectAtom(rows) ? atomPointer<OxmObject>(rows) : nullptr);
        return;
    }
    queueReactions(env, rows);
}

} // namespace qorex::scriptblocks::lab
