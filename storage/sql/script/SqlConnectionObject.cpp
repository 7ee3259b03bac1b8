// SQLConnection's natives: the open path's checks, the connection's
// operations, the pragma accessors, and the routing of every outcome to an
// event, a responder or a thrown error.

#include "storage/sql/script/SqlConnectionNatives.h"
#include "storage/sql/script/SqlPending.h"

#include "gc/collector/GC.h"
#include "gc/roots/GCRoot.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/event/EventObject.h"
#include "player/core/globals/CTGlobals.h"
#include "player/events/helpers/UnhandledReports.h"
#include "storage/files/script/FileNatives.h"
#include "platform/files/CTFileManager.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/system/script/ResponderNatives.h"
#include "player/vm/toplevel/PlayerClassInstances.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/FileIds.h"
#include "scriptblocks/player/ids/SQLColumnSchemaIds.h"
#include "scriptblocks/player/ids/SQLErrorEventIds.h"
#include "scriptblocks/player/ids/SQLErrorIds.h"
#include "scriptblocks/player/ids/SQLEventIds.h"
#include "scriptblocks/player/ids/SQLIndexSchemaIds.h"
#include "scriptblocks/player/ids/SQLSchemaResultIds.h"
#include "scriptblocks/player/ids/SQLTableSchemaIds.h"
#include "scriptblocks/player/ids/SQLTriggerSchemaIds.h"
#include "scriptblocks/player/ids/SQLUpdateEventIds.h"
#include "scriptblocks/player/ids/SQLViewSchemaIds.h"
#include "storage/sql/errors/SqlErrors.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/ArrayOf.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <sqlite3.h>

namespace coreplayer {

using namespace qorex;
using storage::sql::SqlOutcome;
using sql::SqlOpCode;
namespace classes = qorex::scriptblocks::player::classes;

namespace {

constexpr int32_t kNullArgument = 2007;
constexpr int32_t kInvalidArgumentValue = 2004;
constexpr int32_t kNotAFile = 3113;
constexpr int32_t kBadOpenMode = 3114;
constexpr int32_t kBadPageSize = 3139;

// A null String becomes an empty text, so a caller that must tell null from empty tests the
// pointer first, as internalAnalyze and internalLoadSchema do. The temporary copy lives until the
// std::string has been built from it.
std::string utf8(String* s) { return s ? std::string(StringUtf8Copy(s).data()) : std::string(); }

// The operation's SQLErrorOperation text: "open", "setSavepoint", ...
std::string_view operationName(SqlOpCode op)
{
    using storage::sql::SqlOperation;
    // Execute and Cancel leave the switch and take the Execute text below it. A Cancel does not
    // come here through complete(), which treats it as a success.
    switch (op) {
    case SqlOpCode::Open: return storage::sql::sqlErrorOperationName(SqlOperation::Open);
    case SqlOpCode::Close: return storage::sql::sqlErrorOperationName(SqlOperation::Close);
    case SqlOpCode::Attach: return storage::sql::sqlErrorOperationName(SqlOperation::Attach);
    case SqlOpCode::Detach: return storage::sql::sqlErrorOperationName(SqlOperation::Detach);
    case SqlOpCode::Begin: return storage::sql::sqlErrorOperationName(SqlOperation::Begin);
    case SqlOpCode::Commit: return storage::sql::sqlErrorOperationName(SqlOperation::Commit);
    case SqlOpCode::Rollback: return storage::sql::sqlErrorOperationName(SqlOperation::Rollback);
    case SqlOpCode::SetSavepoint: return storage::sql::sqlErrorOperationName(SqlOperation::SetSavepoint);
    case SqlOpCode::ReleaseSavepoint: return storage::sql::sqlErrorOperationName(SqlOperation::ReleaseSavepoint);
    case SqlOpCode::RollbackToSavepoint: return storage::sql::sqlErrorOperationName(SqlOperation::RollbackToSavepoint);
    case SqlOpCode::Analyze: return storage::sql::sqlErrorOperationName(SqlOperation::Analyze);
    case SqlOpCode::Deanalyze: return storage::sql::sqlErrorOperationName(SqlOperation::Deanalyze);
    case SqlOpCode::Compact: return storage::sql::sqlErrorOperationName(SqlOperation::Compact);
    case SqlOpCode::Reencrypt: return storage::sql::sqlErrorOperationName(SqlOperation::Reencrypt);
    case SqlOpCode::Schema: return storage::sql::sqlErrorOperationName(SqlOperation::Schema);
    case SqlOpCode::Execute:
    case SqlOpCode::Cancel: break;
    }
    return storage::sql::sqlErrorOperationName(SqlOperation::Execute);
}

// The key's bytes; absent for null.
storage::sql::SqlKey keyOf(OxmObject* key)
{
    // 'present' separates no key from an empty one: null gives present = false, a ByteArray of
    // length 0 gives present = true with no bytes.
    storage::sql::SqlKey out;
    if (!key)
        return out;
    // The cast checks nothing, so the object passed in must already be known to be a ByteArray.
    ByteArray* bytes = static_cast<ByteArrayObject*>(key)->array();
    out.present = true;
    out.bytes.resize(bytes->length());
    for (uint32_t i = 0; i < bytes->length(); ++i)
        out.bytes[i] = uint8_t(integerAtomValue(bytes->getIndex(i)));
    return out;
}

// A database reference: null for an in-memory database, else a File that
// passes the read check; its path normalised by the player's file layer
// (empty when the layer refuses it: the open then fails as one that cannot
// open its file).
struct DatabaseReference {
    // ":memory:" for a null or undefined reference, and empty when the file layer refused the
    // path.
    std::string path;
    // Whether the file was there before the open or attach was started. Stays false for an
    // in-memory database.
    bool fileExisted = false;
};

} // namespace

SQLConnectionObject::SQLConnectionObject(DispatchTable* ivtable, OxmObject* delegate)
    : EventDispatcherObject(ivtable, delegate)
{
}

SQLConnectionObject::~SQLConnectionObject() = default;

bool SQLConnectionObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    // The base class knows nothing of the two schema references below, so they are marked here; a
    // new member that points to a collected object needs its own line. Objects waiting on an
    // operation are held by PendingObjects instead.
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_currentSchemaResult.get());
    gc->markPointer(m_schemaResults.get());
    return false;
}

sql::SqlConnectionCore& SQLConnectionObject::connection()
{
    // Created by the first operation and not reset anywhere in this class, so the reference stays
    // good for the object's lifetime. Accessors that merely read test m_connection themselves and
    // so don't create a core just to answer 0 or false.
    if (!m_connection)
        m_connection = std::make_unique<sql::SqlConnectionCore>(playerCore()->corePlayer());
    return *m_connection;
}

int32_t SQLConnectionObject::callerContentVersion()
{
    // The version of the movie behind this toplevel wins; the player's own content version is the
    // fallback, and 0 the answer when there is no player either.
    PlayerToplevel* top = playerToplevel();
    if (top && top->movie())
        return top->movie()->version();
    CorePlayer* player = playerCore()->corePlayer();
    return player ? contentVersionOf(*player) : 0;
}

sql::SqlCompletion SQLConnectionObject::completionFor(ResponderObject* responder, std::string)
{
    // Slot 0 is this object and slot 1 the responder, which may be null; the lambda reads them
    // back by those positions. It captures the shared holder and not 'this', so both objects stay
    // reachable for as long as a copy of the completion exists.
    auto pending = std::make_shared<sql::PendingObjects<2>>(gc(), std::array<OxmObject*, 2> {this, responder});
    return [pending](SqlOpCode op, const SqlOutcome& outcome) {
        static_cast<SQLConnectionObject*>(pending->objects[0])
            ->complete(op, outcome, static_cast<ResponderObject*>(pending->objects[1]));
    };
}

void SQLConnectionObject::complete(SqlOpCode op, const SqlOutcome& outcome, ResponderObject* responder)
{
    // A cancel counts as a success whatever its result code: a Commit that ends with code 5 goes
    // to dispatchError, a Cancel with code 5 to dispatchSuccess. Schema loads don't pass through
    // here, because their success code is not 0; see completeSchema.
    if (outcome.resultCode == 0 || op == SqlOpCode::Cancel)
        dispatchSuccess(op, responder);
    else
        dispatchError(op, outcome, responder);
}

void SQLConnectionObject::dispatchSuccess(SqlOpCode op, ResponderObject* responder)
{
    PlayerOxmCore* core = playerCore();
    PlayerToplevel* top = playerToplevel();
    String* type = core->strings().internStringLatin1(std::string(sql::sqlEventTypeOf(op)).c_str());
    // With nobody to tell, no event object is built. A responder alone is reason enough to go on.
    if (!responder && !hasListenersFor(type, false))
        return;
    // A script exception from the event's constructor or from a handler ends in the catch below
    // and is reported as uncaught, so it does not unwind into the code that ran the completion.
    ExceptionFrame frame(core);
    try {
        ClassClosure* cls = top->playerClass(classes::SQLEvent::id);
        // Slot 0 holds the class itself and is not counted: four atoms here, construct(3, ...).
        // The other argv arrays in these functions follow the same rule.
        Atom argv[4] = { cls->atom(), type->toAtom(), kFalseAtom, kFalseAtom };
        auto* event = atomPointer<EventObject>(cls->construct(3, argv));
        // The responder replaces the event: when one is given, listeners on the connection hear
        // nothing of this success.
        if (responder)
            ResponderObject::invoke(responder, responder->result(), event->atom());
        else
            dispatchEventFunction(event);
    } catch (const ScriptException&) {
        frame.beginCatch();
        reportUncaught(core->errors().pendingException());
    }
}

void SQLConnectionObject::dispatchError(SqlOpCode op, const SqlOutcome& outcome, ResponderObject* responder)
{
    // On a synchronous connection without a responder this call leaves by a script exception, so
    // nothing after it can be relied on to run.
    sql::dispatchSqlError(this, connection().synchronous(), operationName(op), outcome, responder);
}

void sql::dispatchSqlError(EventDispatcherObject* target, bool synchronous, std::string_view operationText,
                           const SqlOutcome& outcome, ResponderObject* responder)
{
    PlayerOxmCore* core = target->playerCore();
    PlayerToplevel* top = target->playerToplevel();
    // Two ids travel in the SQLError: this one, mapped from the result code, and outcome.detailId,
    // which goes with the detail arguments.
    const int32_t id = storage::sql::sqlErrorIdForResultCode(outcome.resultCode);
    const std::string operation(operationText);
    Atom error = kNullObjectAtom;
    String* message = nullptr;
    {
        // This frame covers just the building of the SQLError and closes before the error is
        // delivered. Were throwAtom inside this try, the catch would swallow the operation's error
        // and report it as uncaught, and the calling script would never see it.
        ExceptionFrame frame(core);
        try {
            OxmObject* arguments = newArrayOf(*top, outcome.detailArguments, [&](const std::string& argument) {
                return core->strings().newStringUTF8(argument.c_str())->toAtom();
            });
            message = core->formatPlayerErrorMessage(id);
            error = constructPlayerClass(*top, classes::SQLError::id,
                                         { core->strings().newStringUTF8(operation.c_str())->toAtom(),
                                           core->strings().newStringUTF8(outcome.message.c_str())->toAtom(),
                                           message->toAtom(),
                                           core->intToAtom(id),
                                           core->intToAtom(outcome.detailId),
                                           arguments->atom() })->atom();
        } catch (const ScriptException&) {
            // If the SQLError itself can't be built, that exception is reported in its place and
            // delivery ends: no responder call, no throw, no event.
            frame.beginCatch();
            target->reportUncaught(core->errors().pendingException());
            return;
        }
    }
    // The responder is tested before the synchronous flag, so a failure with a responder goes to
    // its status function even on a synchronous connection.
    if (responder) {
        ResponderObject::invoke(responder, responder->status(), error);
        return;
    }
    // throwAtom does not come back, so the event below belongs to asynchronous connections without
    // a responder.
    if (synchronous)
        core->errors().throwAtom(error);

    String* type = core->strings().internStringLatin1("error");
    // Declared outside the try because the console report after it needs the event too. For the
    // same reason the event is built before the listener test, unlike in dispatchSuccess.
    EventObject* event = nullptr;
    ExceptionFrame frame(core);
    try {
        ClassClosure* cls = top->playerClass(classes::SQLErrorEvent::id);
        Atom argv[5] = { cls->atom(), type->toAtom(), kFalseAtom, kFalseAtom, error };
        event = atomPointer<EventObject>(cls->construct(4, argv));
        if (target->hasListenersFor(type, false)) {
            target->dispatchEventFunction(event);
            return;
        }
    } catch (const ScriptException&) {
        frame.beginCatch();
        target->reportUncaught(core->errors().pendingException());
        return;
    }
    // Reached when the event was built but has no listener. For a failed commit the line is the
    // header followed by " errorID=", the id, ", operation=commit , message=", the player's text
    // for that id, " , details=" and the outcome's own message.
    writeUnhandledReport(target, event,
                         unhandledHeader(target, "SQLErrorEvent") + " errorID=" + std::to_string(id) +
                             ", operation=" + operation + " , message=" + utf8(message) +
                             " , details=" + outcome.message);
}

// ---- The open path ----

namespace {

DatabaseReference resolveDatabaseReference(SQLConnectionObject* self, Atom reference)
{
    DatabaseReference out;
    // Null and undefined skip the File type and access checks; ":memory:" is the name SQLite
    // itself takes for an in-memory database.
    if (isNullOrUndefinedAtom(reference)) {
        out.path = ":memory:";
        return out;
    }
    PlayerToplevel* top = self->playerToplevel();
    PlayerOxmCore* core = self->playerCore();
    PoolObject* pool = core->playerLibraryPool();
    // This test must come before the cast below, which checks nothing. Without a library pool the
    // File class can't be looked up, and the reference is refused in the same way.
    if (!isObjectAtom(reference) || !pool ||
        !core->isType(reference, pool->getClassTraits(classes::File::id)->instanceTraits()))
        top->throwArgumentError(kNotAFile);
    auto* file = atomPointer<FileObject>(reference);
    // Comes before the existence test and the path, so a reference that fails the access check is
    // turned away before either is looked at.
    file->checkReadAccess();
    out.fileExisted = file->get_exists();
    CorePlayer* player = self->playerCore()->corePlayer();
    // Without a player there is no file manager to ask and the File's path is used unchanged. When
    // resolve refuses, clear() makes the path empty whatever resolve may have left in it.
    if (!player)
        out.path = file->path();
    else if (!globalsOf(*player).fileManager().resolve(file->path(), out.path))
        out.path.clear();
    return out;
}

} // namespace

void SQLConnectionObject::openPath(Atom reference, String* openMode, ResponderObject* responder, bool autoCompact,
                                   int32_t pageSize, OxmObject* encryptionKey, bool synchronous)
{
    storage::sql::SqlOpenRequest request;
    // Flags of 0 mean "no valid mode": a null mode and an unknown text both end up there and raise
    // the same error. A real mode must therefore never map to 0.
    request.openFlags = openMode ? storage::sql::openFlagsForMode(utf8(openMode)) : 0;
    if (!request.openFlags)
        toplevel()->throwArgumentError(kBadOpenMode);
    // Whether a page size is acceptable depends on the open flags, so the mode has to be settled
    // first.
    if (!storage::sql::pageSizeAccepted(request.openFlags, pageSize))
        toplevel()->throwArgumentError(kBadPageSize);
    // A shareable ByteArray is refused here, ahead of keyOf, which copies the bytes one at a time.
    if (encryptionKey && static_cast<ByteArrayObject*>(encryptionKey)->array()->shareable())
        toplevel()->throwArgumentError(3735);
    // The order of checks decides which error a script sees: a bad mode together with a reference
    // that is no File gives 3114, not 3113. All of them run before connection() is called, so a
    // refused open neither creates the core nor touches an open database.
    DatabaseReference resolved = resolveDatabaseReference(this, reference);
    request.path = resolved.path;
    request.fileExisted = resolved.fileExisted;
    request.autoCompact = autoCompact;
    request.pageSize = pageSize;
    request.key = keyOf(encryptionKey);
    connection().open(request, synchronous, completionFor(responder));
}

void SQLConnectionObject::internalOpen(Atom reference, String* openMode, bool autoCompact, int32_t pageSize,
                                       OxmObject* encryptionKey)
{
    // With no responder, a failure is thrown to the script and a success goes to listeners as an
    // event.
    openPath(reference, openMode, nullptr, autoCompact, pageSize, encryptionKey, true);
}

void SQLConnectionObject::internalOpenAsync(Atom reference, String* openMode, ResponderObject* responder,
                                            bool autoCompact, int32_t pageSize, OxmObject* encryptionKey)
{
    openPath(reference, openMode, responder, autoCompact, pageSize, encryptionKey, false);
}

void SQLConnectionObject::internalAttach(String* name, Atom reference, ResponderObject* responder,
                                         OxmObject* encryptionKey)
{
    // The same rules as for an open: a null reference attaches an in-memory database, and anything
    // else must be a File that passes the read check.
    DatabaseReference resolved = resolveDatabaseReference(this, reference);
    const bool debugger = playerCore()->isDebugging();
    connection().attach(utf8(name), resolved.path, resolved.fileExisted, keyOf(encryptionKey), debugger,
                        completionFor(responder));
}

void SQLConnectionObject::internalDetach(String* name, ResponderObject* responder)
{
    connection().detach(utf8(name), completionFor(responder));
}

void SQLConnectionObject::simple(SqlOpCode op, std::string sql, ResponderObject* responder)
{
    // The shared route for operations that are one SQL text. completionFor keeps this object alive
    // while the text waits to run.
    connection().runSimple(op, std::move(sql), completionFor(responder));
}

void SQLConnectionObject::internalBegin(String* sql, ResponderObject* responder) { simple(SqlOpCode::Begin, utf8(sql), responder); }
void SQLConnectionObject::internalCommit(ResponderObject* responder) { simple(SqlOpCode::Commit, "commit;", responder); }
void SQLConnectionObject::internalRollback(ResponderObject* responder) { simple(SqlOpCode::Rollback, "rollback;", responder); }

void SQLConnectionObject::internalSetSavepoint(String* sql, ResponderObject* responder)
{
    // 'sql' is the complete statement, not a savepoint's name: it is run as it arrives, and a null
    // becomes an empty text. The release and rollback forms below work the same way.
    simple(SqlOpCode::SetSavepoint, utf8(sql), responder);
}

void SQLConnectionObject::internalReleaseSavepoint(String* sql, ResponderObject* responder)
{
    simple(SqlOpCode::ReleaseSavepoint, utf8(sql), responder);
}

void SQLConnectionObject::internalRollbackSavepoint(String* sql, ResponderObject* responder)
{
    simple(SqlOpCode::RollbackToSavepoint, utf8(sql), responder);
}

// The resource name is an identifier: quoted as one, never spliced.
void SQLConnectionObject::internalAnalyze(String* resourceName, ResponderObject* responder)
{
    std::string sql = "analyze;";
    if (resourceName) {
        // The %w form doubles each double quote in the name, so a"b becomes analyze "a""b"; and
        // stays a single identifier. SQLite returns null when it runs out of memory; the statement
        // then falls back to the plain analyze.
        char* text = sqlite3_mprintf("analyze \"%w\";", utf8(resourceName).c_str());
        sql = text ? text : "analyze;";
        // The text has been copied into 'sql' by now. sqlite3_free accepts null, so the failed
        // case needs no test.
        sqlite3_free(text);
    }
    simple(SqlOpCode::Analyze, std::move(sql), responder);
}

void SQLConnectionObject::internalDeanalyze(ResponderObject* responder)
{
    // Empties the table in which SQLite's ANALYZE stores its statistics; the table itself stays.
    simple(SqlOpCode::Deanalyze, "delete from sqlite_stat1;", responder);
}

// SQLite refuses VACUUM inside an open transaction, so this fails between a begin and its commit
// or rollback.
void SQLConnectionObject::internalClean(ResponderObject* responder) { simple(SqlOpCode::Compact, "vacuum;", responder); }

void SQLConnectionObject::internalClose(ResponderObject* responder)
{
    // The version is read now, while the closing script is the running code, and handed over with
    // the request.
    connection().close(callerContentVersion(), completionFor(responder));
}

void SQLConnectionObject::internalCancel(ResponderObject* responder) { connection().cancel(completionFor(responder)); }

void SQLConnectionObject::internalRekey(OxmObject* newKey, ResponderObject* responder)
{
    // Only the bytes are passed on, without the 'present' flag, so null and an empty ByteArray
    // reach reencrypt alike.
    connection().reencrypt(keyOf(newKey).bytes, completionFor(responder));
}

// ---- Accessors on the calling thread ----

double SQLConnectionObject::internalGetLastInsertRowID()
{
    // The local shared_ptr keeps the database object alive while its handle is in use; without a
    // database the answer is 0. Row ids are 64-bit, but a double is exact only up to 2^53:
    // 9007199254740993 comes back as 9007199254740992.
    std::shared_ptr<storage::sql::SqlDatabase> db = m_connection ? m_connection->database() : nullptr;
    return db ? double(sqlite3_last_insert_rowid(db->handle())) : 0;
}

String* SQLConnectionObject::internalGetColumnNameStyle()
{
    // m_columnNameStyle indexes this table, so the order must match the numbers setColumnNameStyle
    // hands back, and the value must stay within 0 to 2.
    static const char* const kStyles[] = { "default", "short", "long" };
    return core()->strings().internStringLatin1(kStyles[m_columnNameStyle]);
}

void SQLConnectionObject::internalSetColumnNameStyle(String* style)
{
    if (!style)
        toplevel()->throwArgumentError(kNullArgument, core()->strings().newConstantStringLatin1("columnNameStyle"));
    std::shared_ptr<storage::sql::SqlDatabase> db = m_connection ? m_connection->database() : nullptr;
    int32_t chosen = 0;
    // Without a database 'ok' is false: the style returns to 0 ("default") and the call ends in
    // the invalid-value error.
    const bool ok = db && db->setColumnNameStyle(utf8(style), chosen);
    m_columnNameStyle = db ? chosen : 0;
    // Must come before the throw below, which leaves the function. The stored style may have
    // changed even when the requested one was refused, so the request is made in both cases.
    connection().requestReprepare();
    if (!ok)
        toplevel()->throwArgumentError(kInvalidArgumentValue);
}

void SQLConnectionObject::internalSetCacheSize(uint32_t size)
{
    // Dropped without an error when no operation has created the core yet. Sizes above 2147483647
    // turn negative in the cast, 4294967295 becoming -1, and SQLite reads a negative cache_size as
    // an amount in KiB, not pages.
    if (m_connection)
        m_connection->pragmaWrite("cache_size", int(size));
}

// ---- Update notifications ----

void SQLConnectionObject::registerUpdateNotification() { ++connection().updateListeners; }

void SQLConnectionObject::unregisterUpdateNotification()
{
    // Registrations are counted: two registers and one unregister leave one listener. The test
    // keeps a surplus unregister from taking the count below zero.
    if (connection().updateListeners > 0)
        --connection().updateListeners;
}

void SQLConnectionObject::dispatchUpdateEvent(const sql::SqlUpdateNotice& notice)
{
    PlayerOxmCore* core = playerCore();
    PlayerToplevel* top = playerToplevel();
    // The action's name doubles as the event type, so a listener for "insert" hears inserted rows
    // and no others.
    const char* name = notice.action == storage::sql::kActionDelete   ? "delete"
                       : notice.action == storage::sql::kActionInsert ? "insert"
                       : notice.action == storage::sql::kActionUpdate ? "update"
                                                                      : "unknown";
    String* type = core->strings().internStringLatin1(name);
    if (!hasListenersFor(type, false))
        return;
    ExceptionFrame frame(core);
    try {
        ClassClosure* cls = top->playerClass(classes::SQLUpdateEvent::id);
        String* table = core->strings().newStringUTF8(notice.table.c_str());
        // The row id travels as a double and is exact only up to 2^53, like the one from
        // internalGetLastInsertRowID.
        Atom argv[6] = {cls->atom(), type->toAtom(), kFalseAtom, kFalseAtom,
                        table ? table->toAtom() : kNullObjectAtom, core->doubleToAtom(notice.rowId)};
        dispatchEventFunction(atomPointer<EventObject>(cls->construct(5, argv)));
    } catch (const ScriptException&) {
        frame.beginCatch();
        reportUncaught(core->errors().pendingException());
    }
}

// ---- Schema loading ----

void SQLConnectionObject::internalLoadSchema(String* type, String* name, String* database, bool includeColumnSchema,
                                             ResponderObject* responder)
{
    sql::SqlSchemaRequest request;
    // A null type or name leaves the request's field untouched; going through utf8 would make it
    // an empty text, which is not the same as no filter. The database name has no such
    // distinction.
    if (type)
        request.type = utf8(type);
    if (name)
        request.name = utf8(name);
    request.database = utf8(database);
    request.includeColumns = includeColumnSchema;
    // One holder serves both callbacks, so this object and the responder stay alive through the
    // pages of rows and the completion after them.
    auto pending = std::make_shared<sql::PendingObjects<2>>(gc(), std::array<OxmObject*, 2> {this, responder});
    // The database name is copied into the lambda because the request itself is moved away in the
    // submit below.
    request.rows = [pending, database = request.database, includeColumnSchema](std::vector<sql::SqlSchemaRow>&& rows,
                                                                               bool last) {
        static_cast<SQLConnectionObject*>(pending->objects[0])
            ->addSchemaRows(std::move(rows), last, database, includeColumnSchema);
    };
    // completionFor is not used here: it leads to complete(), which would take a schema load's
    // success code for a failure.
    sql::submitSchema(connection(), std::move(request), [pending](SqlOpCode, const SqlOutcome& outcome) {
        static_cast<SQLConnectionObject*>(pending->objects[0])
            ->completeSchema(outcome, static_cast<ResponderObject*>(pending->objects[1]));
    });
}

OxmObject* SQLConnectionObject::getSchemaResult()
{
    auto* results = static_cast<ArrayObject*>(m_schemaResults.get());
    if (!results || results->getLength() == 0)
        return nullptr;
    // Taking a result removes it, newest first: after loads A and B the calls return B, then A,
    // then null.
    Atom last = results->pop();
    return isObjectAtom(last) ? atomPointer<OxmObject>(last) : nullptr;
}

void SQLConnectionObject::addSchemaRows(std::vector<sql::SqlSchemaRow>&& rows, bool last, const std::string& database,
                                        bool includeColumns)
{
    PlayerOxmCore* core = playerCore();
    PlayerToplevel* top = playerToplevel();
    CoreStrings& strings = core->strings();
    // Gives an empty string when no String could be made, so these arguments are never null by
    // accident; where null is meant, the code below passes it explicitly.
    auto text = [&](const std::string& s) {
        String* made = strings.newStringUTF8(s.c_str());
        return made ? made->toAtom() : strings.emptyString()->toAtom();
    };
    ExceptionFrame frame(core);
    try {
        // The first page of a load creates the result and queues it for getSchemaResult at once;
        // later pages add to the same object. A page without rows does this too, so an empty
        // database still yields a result with empty lists.
        if (!m_currentSchemaResult.get()) {
            ClassClosure* cls = top->playerClass(classes::SQLSchemaResult::id);
            Atom argv[5] = {cls->atom(), kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, kNullObjectAtom};
            m_currentSchemaResult = atomPointer<OxmObject>(cls->construct(4, argv));
            if (!m_schemaResults.get())
                m_schemaResults = top->newArray(nullptr, 0);
            Atom made = m_currentSchemaResult->atom();
            static_cast<ArrayObject*>(m_schemaResults.get())->push(&made, 1);
        }
        Atom result = m_currentSchemaResult->atom();
        // The casts check nothing: the result's constructor, though given nulls, must have left an
        // array in each of the four properties, since rows are pushed into them without a test.
        auto list = [&](const char* name) {
            return static_cast<ArrayObject*>(atomPointer<OxmObject>(top->getPublicProperty(result, strings.internConstantString(name))));
        };
        ArrayObject* indices = list("indices");
        ArrayObject* tables = list("tables");
        ArrayObject* triggers = list("triggers");
        ArrayObject* views = list("views");
        const Atom databaseText = text(database);
        for (const sql::SqlSchemaRow& row : rows) {
            // A row may have no SQL text, as SQLite's automatic indexes do; script code then sees
            // null and not an empty string.
            const Atom sqlText = row.sql ? text(*row.sql) : kNullObjectAtom;
            // Called for tables and views alone. When the caller did not ask for columns the
            // answer is null, which script code can tell from an empty array.
            auto columns = [&]() -> Atom {
                if (!includeColumns)
                    return kNullObjectAtom;
                ClassClosure* cls = top->playerClass(classes::SQLColumnSchema::id);
                OxmObject* array = top->newArray(nullptr, 0);
                for (const sql::SqlColumnRecord& column : row.columns) {
                    Atom argv[7] = {cls->atom(), text(column.name), booleanAtom(column.primaryKey),
                                    booleanAtom(column.allowNull), booleanAtom(column.autoIncrement),
                                    column.dataType ? text(*column.dataType) : kNullObjectAtom,
                                    strings.internStringLatin1(column.noCase ? "noCase" : "binary")->toAtom()};
                    Atom made = cls->construct(6, argv);
                    static_cast<ArrayObject*>(array)->push(&made, 1);
                }
                return array->atom();
            };
            ClassClosure* cls = nullptr;
            ArrayObject* into = nullptr;
            // The one constructor argument that varies with the kind: the column array for a table
            // or view, the name of the table it belongs to for an index or trigger.
            Atom fourth = kNullObjectAtom;
            if (row.type == "table") {
                cls = top->playerClass(classes::SQLTableSchema::id);
                into = tables;
                fourth = columns();
            } else if (row.type == "view") {
                cls = top->playerClass(classes::SQLViewSchema::id);
                into = views;
                fourth = columns();
            } else if (row.type == "index" || row.type == "trigger") {
                const bool index = row.type == "index";
                cls = top->playerClass(index ? classes::SQLIndexSchema::id : classes::SQLTriggerSchema::id);
                into = index ? indices : triggers;
                fourth = text(row.table);
            } else {
                // A row of another type adds nothing to the result, and the rest of the page goes
                // on.
                continue;
            }
            Atom argv[5] = {cls->atom(), databaseText, text(row.name), sqlText, fourth};
            Atom made = cls->construct(4, argv);
            into->push(&made, 1);
        }
    } catch (const ScriptException&) {
        // An exception part way through a page drops the rows after it and keeps those already
        // pushed. Control still reaches the 'last' test below, so the load is closed properly.
        frame.beginCatch();
        reportUncaught(core->errors().pendingException());
    }
    // Ends this load's result, so that the next load starts a new one. The finished object stays
    // reachable through m_schemaResults.
    if (last)
        m_currentSchemaResult = nullptr;
}

void SQLConnectionObject::completeSchema(const SqlOutcome& outcome, ResponderObject* responder)
{
    // Cleared again here because a load that fails may end without a last page; the next load
    // would otherwise add its rows to the half-filled result.
    m_currentSchemaResult = nullptr;
    // 101 is SQLITE_DONE, the code of a statement stepped to its end. Every other value takes the
    // error path, 0 included, which is the reverse of complete().
    if (outcome.resultCode != 101) {
        dispatchError(SqlOpCode::Schema, outcome, responder);
        return;
    }
    if (responder) {
        // Popped at once for the responder, so a later getSchemaResult won't return it again.
        // Without a responder it stays queued until the script, told by the event below, fetches
        // it.
        OxmObject* result = getSchemaResult();
        ResponderObject::invoke(responder, responder->result(), result ? result->atom() : kNullObjectAtom);
        return;
    }
    dispatchSuccess(SqlOpCode::Schema, nullptr);
}

bool SQLConnectionObject::get_connected() { return m_connection && m_connection->connected(); }
bool SQLConnectionObject::get_inTransaction() { return m_connection && m_connection->inTransaction(); }
// SQLite reports auto_vacuum as 0 for none, 1 for full and 2 for incremental, so an incremental
// database answers false.
bool SQLConnectionObject::get_autoCompact() { return m_connection && m_connection->pragmaRead("auto_vacuum") == 1; }
// SQLite may report a negative size, meaning KiB: -2000 comes out here as 4294965296, and
// internalSetCacheSize turns that back into -2000.
uint32_t SQLConnectionObject::get_cacheSize() { return m_connection ? uint32_t(m_connection->pragmaRead("cache_size")) : 0; }
uint32_t SQLConnectionObject::get_pageSize() { return m_connection ? uint32_t(m_connection->pragmaRead("page_size")) : 0; }

double SQLConnectionObject::get_totalChanges()
{
    std::shared_ptr<storage::sql::SqlDatabase> db = m_connection ? m_connection->database() : nullptr;
    // SQLite counts from the opening of the handle, so the total starts again at 0 with a newly
    // opened database.
    return db ? double(sqlite3_total_changes64(db->handle())) : 0;
}

} // namespace coreplayer
