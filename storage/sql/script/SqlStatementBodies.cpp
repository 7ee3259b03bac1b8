// SQLStatement's compiled methods: the text (carriage returns stored as line
// feeds), the parameters object, the checks of what script code asked for
// and the calls of the private natives; and the constructors of the schema
// classes that replace a null list with an empty Array.

#include "player/events/EventNatives.h"
#include "player/system/script/ResponderNatives.h"
#include "storage/sql/script/SqlConnectionNatives.h"
#include "storage/sql/script/SqlStatementNatives.h"
#include "scriptblocks/player/classes/SQLSchemaResult.h"
#include "scriptblocks/player/classes/SQLStatement.h"
#include "scriptblocks/player/classes/SQLTableSchema.h"
#include "scriptblocks/player/classes/Security.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

// The null-reference id goes out as a TypeError, the ids from 3104 up through illegal() as an
// IllegalOperationError.
constexpr int32_t kNullReference = 1009;
constexpr int32_t kNotOpen = 3104;
constexpr int32_t kTextWhileExecuting = 3106;
constexpr int32_t kNotExecuting = 3107;
constexpr int32_t kNoText = 3108;
constexpr int32_t kNoConnection = 3109;
constexpr int32_t kExecuting = 3110;

// Does not return, so callers may use a pointer right after the check that rejected null, as
// checkAllowed does with the connection.
[[noreturn]] void illegal(script::Env env, int32_t id, String* argument = nullptr)
{
    env.toplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, id, argument);
}

// The order decides which error script code sees when several conditions fail: a missing text is
// reported before a missing connection, and that before a closed one. An empty text counts as
// none.
void checkAllowed(script::Env env, SQLStatementObject* self)
{
    String* sql = SQLStatementSlots::get__sql(self);
    if (!sql || sql->length() == 0)
        illegal(env, kNoText);
    SQLConnectionObject* connection = self->get_sqlConnection();
    if (!connection)
        illegal(env, kNoConnection);
    if (!connection->get_connected())
        illegal(env, kNotOpen);
}

// The running test comes first, so a second execute during a run reports 3110 whatever the state
// of the text or connection.
void checkReady(script::Env env, SQLStatementObject* self)
{
    if (self->isExecuting())
        illegal(env, kExecuting);
    checkAllowed(env, self);
}

// A text without a line end other than line feeds.
String* withLineFeeds(script::Env env, String* value)
{
    StringUtf16Copy copy(value);
    std::u16string units(copy.data(), size_t(copy.length()));
    bool changed = false;
    // Replacement is unit for unit and the length stays the same: "a\r\nb" becomes "a\n\nb", with
    // two line feeds, not one.
    for (char16_t& c : units) {
        if (c == u'\r') {
            c = u'\n';
            changed = true;
        }
    }
    // Without a carriage return the caller gets its own string back and nothing is allocated.
    return changed ? env.core()->strings().newStringUTF16(units.data(), int32_t(units.size())) : value;
}

OxmObject* orEmptyArray(script::Env env, OxmObject* list)
{
    return list ? list : atomPointer<OxmObject>(script::newArray(env));
}

} // namespace

// The text and the parameters object are filled in before the base constructor, so neither is null
// from then on. The sandbox test comes last: unless Security.sandboxType equals
// Security.APPLICATION, both looked up at run time, construction ends with a SecurityError.
void SQLStatementBodies::instanceInit(script::Env env, SQLStatementObject* self)
{
    SQLStatementSlots::set__sql(self, env.core()->strings().emptyString());
    SQLStatementSlots::set__params(self, script::newObject(env));
    eb::constructBase(env, self, {});
    Atom security = script::global(env, classes::Security::names::self);
    if (!script::equals(env, script::getProperty(env, security, classes::Security::names::sandboxType),
                        script::getProperty(env, security, classes::Security::names::APPLICATION)))
        env.toplevel()->throwErrorOfClass(BuiltinClassId::SecurityError, 3205);
}

bool SQLStatementBodies::get_executing(script::Env, SQLStatementObject* self) { return self->isExecuting(); }

String* SQLStatementBodies::get_text(script::Env, SQLStatementObject* self) { return SQLStatementSlots::get__sql(self); }

void SQLStatementBodies::set_text(script::Env env, SQLStatementObject* self, String* value)
{
    // Setting the text it already has does nothing, even during a run. The comparison is with the
    // stored, converted text: after "a\rb" was set, setting "a\rb" again differs from the stored
    // "a\nb" and counts as a change.
    String* current = SQLStatementSlots::get__sql(self);
    if (value == current || (value && current && String::equals(value, current)))
        return;
    if (self->isExecuting())
        illegal(env, kTextWhileExecuting);
    // Asks the next execute to prepare again only if something is prepared now; a text replaced
    // before its first run has no old statement to drop.
    SQLStatementSlots::set__finalize(self, self->get_prepared());
    if (!value)
        env.toplevel()->throwTypeError(kNullReference);
    SQLStatementSlots::set__sql(self, withLineFeeds(env, value));
}

Atom SQLStatementBodies::get_parameters(script::Env, SQLStatementObject* self) { return SQLStatementSlots::get__params(self); }

// Installs a new object instead of emptying the old one. A reference that script code took earlier
// keeps its properties but no longer feeds this statement.
void SQLStatementBodies::clearParameters(script::Env env, SQLStatementObject* self)
{
    SQLStatementSlots::set__params(self, script::newObject(env));
}

void SQLStatementBodies::execute(script::Env env, SQLStatementObject* self, int32_t prefetch, ResponderObject* responder)
{
    checkReady(env, self);
    const bool reprepare = SQLStatementSlots::get__finalize(self);
    if (reprepare) {
        String* sql = SQLStatementSlots::get__sql(self);
        // The completed text is stored, not just passed on, so the text property reads back with
        // the added semicolon.
        if (!self->isSQLComplete(sql)) {
            CoreStrings& strings = env.core()->strings();
            SQLStatementSlots::set__sql(self, strings.concatStrings(sql, strings.newConstantStringLatin1(";")));
        }
    }
    self->internalExecute(SQLStatementSlots::get__sql(self), SQLStatementSlots::get__params(self), reprepare, prefetch,
                          responder);
    // Cleared only once the native call has returned; if that call throws, the request to prepare
    // again stands for the next execute.
    SQLStatementSlots::set__finalize(self, false);
}

// Needs a run in progress and, unlike execute, checks neither text nor connection.
void SQLStatementBodies::next(script::Env env, SQLStatementObject* self, int32_t prefetch, ResponderObject* responder)
{
    if (!self->isExecuting())
        illegal(env, kNotExecuting, env.core()->strings().newConstantStringLatin1("SQLStatement.next"));
    self->internalNext(prefetch, responder);
}

// Without a run in progress this does nothing and raises no error.
void SQLStatementBodies::cancel(script::Env, SQLStatementObject* self)
{
    if (self->isExecuting())
        self->internalCancel();
}

// The three strings go to the base constructor; only the column list is kept here, as an empty
// Array when null.
void SQLTableSchemaBodies::instanceInit(script::Env env, OxmObject* self, String* database, String* name, String* sql,
                                        OxmObject* columns)
{
    eb::constructBase(env, self, {script::toAtom(env, database), script::toAtom(env, name), script::toAtom(env, sql)});
    SQLTableSchemaSlots::set__columns(self, orEmptyArray(env, columns));
}

// Each of the four lists is replaced on its own, so readers can take the length of any of them
// without a null test.
void SQLSchemaResultBodies::instanceInit(script::Env env, OxmObject* self, OxmObject* tables, OxmObject* views,
                                         OxmObject* indices, OxmObject* triggers)
{
    eb::constructBase(env, self, {});
    SQLSchemaResultSlots::set__tables(self, orEmptyArray(env, tables));
    SQLSchemaResultSlots::set__views(self, orEmptyArray(env, views));
    SQLSchemaResultSlots::set__indices(self, orEmptyArray(env, indices));
    SQLSchemaResultSlots::set__triggers(self, orEmptyArray(env, triggers));
}

} // namespace qorex::scriptblocks::player
