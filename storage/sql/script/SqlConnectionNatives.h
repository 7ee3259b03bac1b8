#pragma once
// The native half of zolvo.data::SQLConnection. Its natives check what the
// engine needs (open mode, page size, the reference), build the connection's
// operations on a SqlConnectionCore and turn their outcomes into what script
// code sees: an SQLEvent of the operation's type or a call of the
// responder's result function on success; on failure an SQLError given to
// the responder's status function, thrown out of the native on a
// synchronous connection, or dispatched as SQLErrorEvent (with a console
// line when nobody hears it).
//
// A pending operation keeps the connection and its responder alive. Main
// thread only.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "gc/barriers/RCPtr.h"
#include "storage/sql/script/SqlConnectionCore.h"
#include "storage/sql/script/SqlStatementCore.h"
#include "vm/core/classes/ClassClosure.h"

#include <memory>

namespace qorex {
class ResponderObject;
class String;
}

namespace coreplayer {

namespace sql {
// A failed operation's SQLError: to the responder's status function, thrown
// on a synchronous connection, else dispatched on 'target' as SQLErrorEvent
// (with the console line when nobody hears it).
void dispatchSqlError(EventDispatcherObject* target, bool synchronous, std::string_view operation,
                      const storage::sql::SqlOutcome& outcome, qorex::ResponderObject* responder);
}

class SQLConnectionObject final : public EventDispatcherObject {
public:
    SQLConnectionObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~SQLConnectionObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    void internalOpen(qorex::Atom reference, qorex::String* openMode, bool autoCompact, int32_t pageSize,
                      qorex::OxmObject* encryptionKey);
    void internalOpenAsync(qorex::Atom reference, qorex::String* openMode, qorex::ResponderObject* responder,
                           bool autoCompact, int32_t pageSize, qorex::OxmObject* encryptionKey);
    void internalAttach(qorex::String* name, qorex::Atom reference, qorex::ResponderObject* responder,
                        qorex::OxmObject* encryptionKey);
    void internalDetach(qorex::String* name, qorex::ResponderObject* responder);
    void internalBegin(qorex::String* sql, qorex::ResponderObject* responder);
    void internalCommit(qorex::ResponderObject* responder);
    void internalRollback(qorex::ResponderObject* responder);
    void internalSetSavepoint(qorex::String* sql, qorex::ResponderObject* responder);
    void internalReleaseSavepoint(qorex::String* sql, qorex::ResponderObject* responder);
    void internalRollbackSavepoint(qorex::String* sql, qorex::ResponderObject* responder);
    void internalAnalyze(qorex::String* resourceName, qorex::ResponderObject* responder);
    void internalDeanalyze(qorex::ResponderObject* responder);
    void internalClean(qorex::ResponderObject* responder);
    void internalClose(qorex::ResponderObject* responder);
    void internalCancel(qorex::ResponderObject* responder);
    void internalRekey(qorex::OxmObject* newKey, qorex::ResponderObject* responder);
    double internalGetLastInsertRowID();
    qorex::String* internalGetColumnNameStyle();
    void internalSetColumnNameStyle(qorex::String* style);
    void internalSetCacheSize(uint32_t size);
    void internalLoadSchema(qorex::String* type, qorex::String* name, qorex::String* database, bool includeColumnSchema,
                            qorex::ResponderObject* responder);
    void registerUpdateNotification();
    void unregisterUpdateNotification();
    qorex::OxmObject* getSchemaResult();

    bool get_connected();
    bool get_inTransaction();
    bool get_autoCompact();
    uint32_t get_cacheSize();
    uint32_t get_pageSize();
    double get_totalChanges();

    // The connection's operations (made on first use).
    sql::SqlConnectionCore& connection();
    int32_t columnNameStyle() const { return m_columnNameStyle; }
    // An SQLUpdateEvent of a row an execution changed, when heard.
    void dispatchUpdateEvent(const sql::SqlUpdateNotice& notice);

private:
    void openPath(qorex::Atom reference, qorex::String* openMode, qorex::ResponderObject* responder, bool autoCompact,
                  int32_t pageSize, qorex::OxmObject* encryptionKey, bool synchronous);
    void simple(sql::SqlOpCode op, std::string sql, qorex::ResponderObject* responder);
    // The completion of an operation started now: keeps this object and the
    // responder alive until it has run.
    sql::SqlCompletion completionFor(qorex::ResponderObject* responder, std::string fileName = {});
    void complete(sql::SqlOpCode op, const storage::sql::SqlOutcome& outcome, qorex::ResponderObject* responder);
    void dispatchSuccess(sql::SqlOpCode op, qorex::ResponderObject* responder);
    void dispatchError(sql::SqlOpCode op, const storage::sql::SqlOutcome& outcome, qorex::ResponderObject* responder);
    // The content version of the running code.
    int32_t callerContentVersion();
    // The schema objects of a page of master-table rows, into the current
    // SQLSchemaResult.
    void addSchemaRows(std::vector<sql::SqlSchemaRow>&& rows, bool last, const std::string& database, bool includeColumns);
    void completeSchema(const storage::sql::SqlOutcome& outcome, qorex::ResponderObject* responder);

    std::unique_ptr<sql::SqlConnectionCore> m_connection;
    KKgc::RCPtr<qorex::OxmObject> m_currentSchemaResult;
    KKgc::RCPtr<qorex::OxmObject> m_schemaResults;   // an Array, made on first use
    int32_t m_columnNameStyle = 0;
};

} // namespace coreplayer

namespace qorex {

using coreplayer::SQLConnectionObject;

class SQLConnectionClass final : public ClassClosure {
public:
    explicit SQLConnectionClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    SQLConnectionClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }
};

} // namespace qorex
