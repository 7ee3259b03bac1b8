// SQLConnection's compiled methods: the checks of what script code asked
// (open or not, transaction state, key length, names), the text of BEGIN
// and of the savepoint commands with the names of unnamed savepoints, and
// the calls of the private natives.

#include "player/events/EventNatives.h"
#include "player/system/script/ResponderNatives.h"
#include "storage/sql/script/SqlConnectionNatives.h"
#include "scriptblocks/player/classes/SQLColumnNameStyle.h"
#include "scriptblocks/player/classes/SQLIndexSchema.h"
#include "scriptblocks/player/classes/SQLTableSchema.h"
#include "scriptblocks/player/classes/SQLTriggerSchema.h"
#include "scriptblocks/player/classes/SQLUpdateEvent.h"
#include "scriptblocks/player/classes/SQLViewSchema.h"
#include "scriptblocks/player/classes/SQLConnection.h"
#include "scriptblocks/player/classes/SQLTransactionLockType.h"
#include "scriptblocks/player/classes/Security.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"


namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;
using Ids = classes::SQLConnection;

namespace {

constexpr int32_t kNullArgument = 2007;
constexpr int32_t kAlreadyOpen = 3101;
constexpr int32_t kNoName = 3102;
constexpr int32_t kInTransaction = 3103;
constexpr int32_t kNotOpen = 3104;
constexpr int32_t kNoTransaction = 3105;
constexpr int32_t kBadSchemaType = 3111;
constexpr int32_t kBadLockType = 3112;
constexpr int32_t kBadKeyLength = 3140;
constexpr int32_t kKeyWithoutFile = 3141;
constexpr uint32_t kKeyLength = 16;

coreplayer::PlayerToplevel* playerToplevel(script::Env env) { return static_cast<coreplayer::PlayerToplevel*>(env.toplevel()); }

// Throws and does not return, which the callers rely on: their checks have no return after this
// call, and the code below them runs only when the check passed.
[[noreturn]] void illegal(script::Env env, int32_t id) { env.toplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, id); }
[[noreturn]] void argument(script::Env env, int32_t id) { env.toplevel()->throwErrorOfClass(BuiltinClassId::ArgumentError, id); }

void checkConnected(script::Env env, SQLConnectionObject* self)
{
    if (!self->get_connected())
        illegal(env, kNotOpen);
}

void checkNotInTransaction(script::Env env, SQLConnectionObject* self)
{
    // Looks at inTransaction alone; the flag that checkTransactionActive also accepts does not
    // count here.
    if (self->get_inTransaction())
        illegal(env, kInTransaction);
}

void checkTransactionActive(script::Env env, SQLConnectionObject* self)
{
    // Either sign is enough. begin and setSavepoint set the flag once their native call returns,
    // so a commit right after them passes even where inTransaction still reads false;
    // inTransaction covers a transaction whose flag has been cleared.
    if (!SQLConnectionSlots::get__allowCommitRollback(self) && !self->get_inTransaction())
        illegal(env, kNoTransaction);
}

// A key must be 16 bytes and needs a file.
void checkKey(script::Env env, OxmObject* key, Atom reference)
{
    // Without a key the reference does not matter, so a null one passes here.
    if (!key)
        return;
    // The cast takes for granted that the key is a ByteArray. The length is tested before the
    // reference, so a key that is too short and has no file is reported for its length.
    if (static_cast<ByteArrayObject*>(key)->array()->length() != kKeyLength)
        argument(env, kBadKeyLength);
    if (isNullOrUndefinedAtom(reference))
        argument(env, kKeyWithoutFile);
}

// The quoted savepoint name: a given one unchanged; without one, a new
// numbered name (add) or the innermost numbered one, taken off the list.
String* savepointName(script::Env env, SQLConnectionObject* self, String* name, bool add)
{
    CoreStrings& strings = env.core()->strings();
    String* quote = strings.newConstantStringLatin1("\"");
    if (!name) {
        OxmObject* list = SQLConnectionSlots::get__savepoints(self);
        if (!list) {
            list = atomPointer<OxmObject>(script::newArray(env));
            SQLConnectionSlots::set__savepoints(self, list);
        }
        auto* array = static_cast<ArrayObject*>(list);
        if (add) {
            String* prefix = SQLConnectionStaticSlots::get_SAVEPOINT_PREFIX(playerToplevel(env)->playerClass(Ids::id));
            // The number is the list's length before the push. With a prefix P, two unnamed
            // savepoints become P0 and P1; taking one off removes P1, and the next new one is P1
            // again.
            name = strings.concatStrings(prefix, script::toString(env, script::toAtom(env, array->getLength())));
            Atom value = name->toAtom();
            array->push(&value, 1);
        } else if (array->getLength() == 0) {
            // With nothing on the list the name is empty, and the command carries just the two
            // quotes.
            name = strings.emptyString();
        } else {
            // The list changes while the command text is being built, so callers run their checks
            // first: a call they refuse leaves the list as it was.
            name = script::toString(env, array->pop());
        }
    } else if (name->length() == 0) {
        argument(env, kKeyWithoutFile);
    }
    return strings.concatStrings(strings.concatStrings(quote, name), quote);
}

void checkApplicationSandbox(script::Env env)
{
    // Compares Security.sandboxType with Security.APPLICATION as script values. Any other sandbox
    // ends the construction of the connection with a SecurityError.
    Atom security = script::global(env, classes::Security::names::self);
    if (!script::equals(env, script::getProperty(env, security, classes::Security::names::sandboxType),
                        script::getProperty(env, security, classes::Security::names::APPLICATION)))
        env.toplevel()->throwErrorOfClass(BuiltinClassId::SecurityError, coreplayer::kApplicationFeatureError);
}

} // namespace

void SQLConnectionBodies::instanceInit(script::Env env, SQLConnectionObject* self)
{
    eb::constructBase(env, self, {});
    checkApplicationSandbox(env);
}

bool SQLConnectionBodies::static_get_isSupported(script::Env, SQLConnectionClass*) { return true; }

void SQLConnectionBodies::open(script::Env env, SQLConnectionObject* self, Atom reference, String* openMode,
                               bool autoCompact, int32_t pageSize, OxmObject* encryptionKey)
{
    // The state is tested before the key, so on an open connection even a bad key gives 3101.
    if (self->get_connected())
        illegal(env, kAlreadyOpen);
    checkKey(env, encryptionKey, reference);
    self->internalOpen(reference, openMode, autoCompact, pageSize, encryptionKey);
}

void SQLConnectionBodies::openAsync(script::Env env, SQLConnectionObject* self, Atom reference, String* openMode,
                                    ResponderObject* responder, bool autoCompact, int32_t pageSize,
                                    OxmObject* encryptionKey)
{
    // These checks throw at the call itself, as in open; only a request that passes them goes on
    // to the native with its responder.
    if (self->get_connected())
        illegal(env, kAlreadyOpen);
    checkKey(env, encryptionKey, reference);
    self->internalOpenAsync(reference, openMode, responder, autoCompact, pageSize, encryptionKey);
}

void SQLConnectionBodies::close(script::Env, SQLConnectionObject* self, ResponderObject* responder)
{
    // There is no check for an open connection, so closing a closed one reaches the native too.
    // The flag is cleared so that it cannot carry over to a database opened later with this
    // object, where a commit would then pass without a transaction.
    SQLConnectionSlots::set__allowCommitRollback(self, false);
    self->internalClose(responder);
}

void SQLConnectionBodies::begin(script::Env env, SQLConnectionObject* self, String* option, ResponderObject* responder)
{
    checkConnected(env, self);
    // Inside a transaction no command is sent: the option is not checked, the responder is not
    // passed on, and only the flag is set.
    if (!self->get_inTransaction()) {
        OxmObject* lockTypes = playerToplevel(env)->playerClass(classes::SQLTransactionLockType::id);
        // The option becomes part of the SQL text, so only null or one of the three lock type
        // constants gets through.
        if (option && !String::equals(option, SQLTransactionLockTypeStaticSlots::get_DEFERRED(lockTypes)) &&
            !String::equals(option, SQLTransactionLockTypeStaticSlots::get_EXCLUSIVE(lockTypes)) &&
            !String::equals(option, SQLTransactionLockTypeStaticSlots::get_IMMEDIATE(lockTypes)))
            argument(env, kBadLockType);
        CoreStrings& strings = env.core()->strings();
        // A null option gives "begin ;", which the engine reads as a plain begin.
        String* sql = strings.concatStrings(strings.newConstantStringLatin1("begin "), option ? option : strings.emptyString());
        self->internalBegin(strings.concatStrings(sql, strings.newConstantStringLatin1(";")), responder);
    }
    // Set after the native call, so a begin that throws leaves the flag as it was.
    SQLConnectionSlots::set__allowCommitRollback(self, true);
}

void SQLConnectionBodies::commit(script::Env env, SQLConnectionObject* self, ResponderObject* responder)
{
    checkConnected(env, self);
    checkTransactionActive(env, self);
    // Cleared before the native call, so a second commit passes checkTransactionActive only while
    // inTransaction still reads true.
    SQLConnectionSlots::set__allowCommitRollback(self, false);
    self->internalCommit(responder);
}

void SQLConnectionBodies::rollback(script::Env env, SQLConnectionObject* self, ResponderObject* responder)
{
    // As in commit, both checks come before the flag is touched, so a refused call changes
    // nothing.
    checkConnected(env, self);
    checkTransactionActive(env, self);
    SQLConnectionSlots::set__allowCommitRollback(self, false);
    self->internalRollback(responder);
}

void SQLConnectionBodies::setSavepoint(script::Env env, SQLConnectionObject* self, String* name, ResponderObject* responder)
{
    // No active transaction is asked for, because SQLite starts one at a savepoint set outside a
    // transaction. The flag set at the end then lets commit, rollback and the other savepoint
    // methods through.
    checkConnected(env, self);
    CoreStrings& strings = env.core()->strings();
    String* sql = strings.concatStrings(strings.newConstantStringLatin1("savepoint "), savepointName(env, self, name, true));
    self->internalSetSavepoint(strings.concatStrings(sql, strings.newConstantStringLatin1(";")), responder);
    SQLConnectionSlots::set__allowCommitRollback(self, true);
}

void SQLConnectionBodies::releaseSavepoint(script::Env env, SQLConnectionObject* self, String* name,
                                           ResponderObject* responder)
{
    checkConnected(env, self);
    checkTransactionActive(env, self);
    CoreStrings& strings = env.core()->strings();
    String* sql = strings.concatStrings(strings.newConstantStringLatin1("release savepoint "),
                                        savepointName(env, self, name, false));
    // The flag is left alone, so further releases or a commit can follow.
    self->internalReleaseSavepoint(strings.concatStrings(sql, strings.newConstantStringLatin1(";")), responder);
}

void SQLConnectionBodies::rollbackToSavepoint(script::Env env, SQLConnectionObject* self, String* name,
                                              ResponderObject* responder)
{
    // Takes the same path as releaseSavepoint with another command. Rolling back to a savepoint
    // does not end the transaction, and the flag stays as it is.
    checkConnected(env, self);
    checkTransactionActive(env, self);
    CoreStrings& strings = env.core()->strings();
    String* sql = strings.concatStrings(strings.newConstantStringLatin1("rollback to "), savepointName(env, self, name, false));
    self->internalRollbackSavepoint(strings.concatStrings(sql, strings.newConstantStringLatin1(";")), responder);
}

void SQLConnectionBodies::attach(script::Env env, SQLConnectionObject* self, String* name, Atom reference,
                                 ResponderObject* responder, OxmObject* encryptionKey)
{
    // The name is tested before the connection, so a null or empty one gives an ArgumentError even
    // when the connection is closed.
    if (!name || name->length() == 0)
        argument(env, kNoName);
    checkConnected(env, self);
    checkNotInTransaction(env, self);
    // A key needs a reference here just as in open; without a key, a null reference goes on to the
    // native.
    checkKey(env, encryptionKey, reference);
    self->internalAttach(name, reference, responder, encryptionKey);
}

void SQLConnectionBodies::detach(script::Env env, SQLConnectionObject* self, String* name, ResponderObject* responder)
{
    if (!name || name->length() == 0)
        argument(env, kNoName);
    checkConnected(env, self);
    checkNotInTransaction(env, self);
    self->internalDetach(name, responder);
}

void SQLConnectionBodies::analyze(script::Env env, SQLConnectionObject* self, String* resourceName, ResponderObject* responder)
{
    // Unlike deanalyze and compact, this is allowed inside a transaction. The resource name is
    // passed on untested, null included.
    checkConnected(env, self);
    self->internalAnalyze(resourceName, responder);
}

void SQLConnectionBodies::deanalyze(script::Env env, SQLConnectionObject* self, ResponderObject* responder)
{
    checkConnected(env, self);
    checkNotInTransaction(env, self);
    self->internalDeanalyze(responder);
}

void SQLConnectionBodies::compact(script::Env env, SQLConnectionObject* self, ResponderObject* responder)
{
    checkConnected(env, self);
    checkNotInTransaction(env, self);
    self->internalClean(responder);
}

void SQLConnectionBodies::cancel(script::Env env, SQLConnectionObject* self, ResponderObject* responder)
{
    checkConnected(env, self);
    self->internalCancel(responder);
}

// The key check with a reference that is there: only the length counts.
void SQLConnectionBodies::reencrypt(script::Env env, SQLConnectionObject* self, OxmObject* newEncryptionKey,
                                    ResponderObject* responder)
{
    checkConnected(env, self);
    checkNotInTransaction(env, self);
    checkKey(env, newEncryptionKey, script::newObject(env));
    // checkKey lets a null key through, so it is refused here. The state checks have run by then,
    // and a closed connection still gives 3104.
    if (!newEncryptionKey)
        env.toplevel()->throwArgumentError(kNullArgument, env.core()->strings().newConstantStringLatin1("newEncryptionKey"));
    self->internalRekey(newEncryptionKey, responder);
}

void SQLConnectionBodies::set_cacheSize(script::Env env, SQLConnectionObject* self, uint32_t value)
{
    checkConnected(env, self);
    checkNotInTransaction(env, self);
    self->internalSetCacheSize(value);
}

String* SQLConnectionBodies::get_columnNameStyle(script::Env env, SQLConnectionObject* self)
{
    // A closed connection answers the default style without a native call, while the setter below
    // throws for it.
    if (self->get_connected())
        return self->internalGetColumnNameStyle();
    return SQLColumnNameStyleStaticSlots::get_DEFAULT(playerToplevel(env)->playerClass(classes::SQLColumnNameStyle::id));
}

void SQLConnectionBodies::set_columnNameStyle(script::Env env, SQLConnectionObject* self, String* value)
{
    checkConnected(env, self);
    self->internalSetColumnNameStyle(value);
}

double SQLConnectionBodies::get_lastInsertRowID(script::Env, SQLConnectionObject* self)
{
    // The id comes back as a double, so values beyond 2^53 are not exact. A closed connection
    // gives 0.
    return self->get_connected() ? self->internalGetLastInsertRowID() : 0;
}

// The schema class chosen becomes the master table's type text.
void SQLConnectionBodies::loadSchema(script::Env env, SQLConnectionObject* self, Atom type, String* name,
                                     String* database, bool includeColumnSchema, ResponderObject* responder)
{
    checkConnected(env, self);
    // Stays null when no type is given, and the native then receives null for it. Only a type that
    // is given but not found in the table below throws.
    const char* text = nullptr;
    if (!isNullOrUndefinedAtom(type)) {
        static constexpr struct {
            uint32_t id;
            const char* text;
        } kKinds[] = {{classes::SQLIndexSchema::id, "index"},
                      {classes::SQLTableSchema::id, "table"},
                      {classes::SQLTriggerSchema::id, "trigger"},
                      {classes::SQLViewSchema::id, "view"}};
        for (const auto& kind : kKinds) {
            // Compares the class object itself by identity, so an instance or a subclass of a
            // schema class does not match. The class SQLTableSchema gives "table".
            if (type == playerToplevel(env)->playerClass(kind.id)->atom())
                text = kind.text;
        }
        if (!text)
            argument(env, kBadSchemaType);
    }
    CoreStrings& strings = env.core()->strings();
    self->internalLoadSchema(text ? strings.newConstantStringLatin1(text) : nullptr, name, database,
                             includeColumnSchema, responder);
}

namespace {

// "update", "insert" or "delete".
bool isUpdateType(script::Env env, String* type)
{
    OxmObject* events = playerToplevel(env)->playerClass(classes::SQLUpdateEvent::id);
    return type && (String::equals(type, SQLUpdateEventStaticSlots::get_UPDATE(events)) ||
                    String::equals(type, SQLUpdateEventStaticSlots::get_INSERT(events)) ||
                    String::equals(type, SQLUpdateEventStaticSlots::get_DELETE(events)));
}

} // namespace

void SQLConnectionBodies::addEventListener(script::Env env, SQLConnectionObject* self, String* type, OxmObject* listener,
                                           bool useCapture, int32_t priority, bool useWeakReference)
{
    // The qualified call runs the base's version, not this override. It comes first so that
    // hasEventListener can tell whether a listener is really there before the connection registers
    // for updates.
    self->EventDispatcherObject::addEventListener(type, listener, useCapture, priority, useWeakReference);
    if (isUpdateType(env, type) && self->hasEventListener(type))
        self->registerUpdateNotification();
}

void SQLConnectionBodies::removeEventListener(script::Env env, SQLConnectionObject* self, String* type,
                                              OxmObject* listener, bool useCapture)
{
    // Asked before the removal: afterwards the last listener would be gone, the test would fail
    // and the unregister call would be skipped.
    if (isUpdateType(env, type) && self->hasEventListener(type))
        self->unregisterUpdateNotification();
    self->EventDispatcherObject::removeEventListener(type, listener, useCapture);
}

} // namespace qorex::scriptblocks::player
