#pragma once
// The native half of zolvo.data::SQLStatement. Its natives capture the
// parameters object into engine parameters on the main thread, submit the
// statement's runs on its connection (SqlStatementCore.h), turn rows (each
// as it is stepped on the calling thread, pages of them from a connection's
// worker) into objects of the item class by each column's affinity letter,
// and end each run with an SQLResult (to the responder, or queued for
// getResult with a "result" event) or with an SQLError routed as the
// connection routes its own.
//
// Values cross as: exact 32-bit integers bind as integers, other numbers as
// doubles, Booleans as 1 and 0, a Date as the Julian day of its local
// clock fields, XML as its text, other objects as their AMF3 bytes; read
// back, blobs are read as AMF3 (a failure gives null, never a failed run).
//
// Main thread only. The prepared statement and its position live in a
// SqlStatementState shared with the running operation.

#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "storage/sql/script/SqlStatementCore.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/String.h"   // the RCPtr<String> member

#include <memory>

namespace qorex {
class ResponderObject;
class String;
}

namespace coreplayer {

class SQLConnectionObject;

class SQLStatementObject final : public EventDispatcherObject {
public:
    SQLStatementObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~SQLStatementObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    void internalExecute(qorex::String* text, qorex::Atom parameters, bool reprepare, int32_t prefetch,
                         qorex::ResponderObject* responder);
    void internalNext(int32_t prefetch, qorex::ResponderObject* responder);
    void internalCancel();
    bool isSQLComplete(qorex::String* text);
    bool isExecuting();
    bool get_prepared();
    SQLConnectionObject* get_sqlConnection();
    void set_sqlConnection(SQLConnectionObject* connection);
    qorex::Atom get_itemClass();
    void set_itemClass(qorex::Atom cls);
    qorex::OxmObject* getResult();

    // Main thread: a page of rows of the running execution.
    void appendRows(std::vector<storage::sql::SqlRow>&& rows, const storage::sql::SqlColumnInfo& columns);

    // How rows of one run's columns become items of one class: each
    // column's name and binding in the class, looked up once.
    class ItemRows;

private:
    // One row of a run stepped on this thread, as an item after the items
    // before it, made under the connection's lock from the step only when
    // nothing of it can run script code ('hold' is let go otherwise).
    void appendRow(const storage::sql::SqlRow& row, const storage::sql::SqlColumnInfo& columns,
                   storage::sql::SqlConnectionHold& hold);
    std::unique_ptr<ItemRows> itemRowsFor(const storage::sql::SqlColumnInfo& columns);
    // A new item of the rows' class at 'index' of the current data, its
    // properties set from 'row' (nothing when its constructor fails). A
    // failure is reported after 'hold', when given, is let go.
    void appendItem(const ItemRows& rows, const storage::sql::SqlRow& row, const storage::sql::SqlColumnInfo& columns,
                    uint32_t index, storage::sql::SqlConnectionHold* hold = nullptr);

    void submit(std::optional<std::u16string> text, qorex::Atom parameters, bool reprepare, int32_t prefetch,
                qorex::ResponderObject* responder);
    void complete(const storage::sql::SqlOutcome& outcome, const sql::SqlExecuteTotals& totals,
                  qorex::ResponderObject* responder);
    void deliverResult(int resultCode, const sql::SqlExecuteTotals& totals, qorex::ResponderObject* responder);
    std::vector<storage::sql::SqlParameter> captureParameters(qorex::Atom parameters);
    qorex::Atom convert(const storage::sql::SqlValue& value, char affinity);
    const std::vector<qorex::String*>& columnNamesOf(const storage::sql::SqlColumnInfo& columns);

    std::shared_ptr<sql::SqlStatementState> m_state = std::make_shared<sql::SqlStatementState>();
    KKgc::RCPtr<SQLConnectionObject> m_connection;
    KKgc::RCPtr<qorex::ClassClosure> m_itemClass;
    KKgc::RCPtr<qorex::OxmObject> m_results;      // an Array
    KKgc::RCPtr<qorex::OxmObject> m_currentData;   // an Array or null
    // The interned names of the last run's columns, kept alive by the
    // array, so that each page of rows does not intern them again.
    KKgc::RCPtr<qorex::OxmObject> m_columnNameArray;
    // The interned "result" of the events of successful runs, made once.
    KKgc::RCPtr<qorex::String> m_resultType;
    std::vector<std::string> m_columnNameTexts;
    std::vector<qorex::String*> m_columnNames;
    // The item rows of the run stepped on this thread, made by its first
    // row and dropped at its end.
    std::unique_ptr<ItemRows> m_steppedRows;
    bool m_executing = false;
};

} // namespace coreplayer

namespace qorex {

using coreplayer::SQLStatementObject;

class SQLStatementClass final : public ClassClosure {
public:
    explicit SQLStatementClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    SQLStatementClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }
};

} // namespace qorex
