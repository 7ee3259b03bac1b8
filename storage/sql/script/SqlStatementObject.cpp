// SQLStatement's natives: parameter capture, the runs on the connection,
// rows to items by affinity, and each run's result or error.

#include "storage/sql/script/SqlStatementNatives.h"

#include "gc/collector/GC.h"
#include "gc/roots/GCRoot.h"
#include "player/events/event/EventObject.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/system/script/ResponderNatives.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "storage/sql/script/SqlConnectionNatives.h"
#include "storage/sql/script/SqlPending.h"
#include "scriptblocks/player/ids/SQLEventIds.h"
#include "scriptblocks/player/classes/SQLResult.h"
#include "scriptblocks/player/ids/SQLResultIds.h"
#include "storage/sql/errors/SqlErrors.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/date/Date.h"
#include "vm/builtins/date/DateObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Binding.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/dispatch/DispatchTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace coreplayer {

using namespace qorex;
using storage::sql::SqlOutcome;
using storage::sql::SqlParameter;
namespace classes = qorex::scriptblocks::player::classes;

namespace {

// Error id raised by set_itemClass for a value that is neither null, undefined nor a class.
constexpr int32_t kCoercionFailed = 1034;

bool isInstanceOf(OxmCore* core, Toplevel* top, Atom value, BuiltinClassId id)
{
    // The atom is tested first because the type test is meant for object atoms. The traits come
    // from the class's ivtable, which describes its instances and not the class object itself.
    return isObjectAtom(value) && core->isType(value, top->getBuiltinClass(id)->ivtable()->traits());
}

// The Julian day of a date's local clock fields; false for a time value
// that names no instant.
bool julianDayOfDate(const Date& date, double& out)
{
    // A NaN time would slip past the range test alone, since every comparison with NaN is false,
    // so isfinite has to come first.
    double t = date.getTime();
    if (!std::isfinite(t) || std::fabs(t) > Date::kMaxTimeValue)
        return false;
    t = std::trunc(t);
    const double local = Date::localTime(t);
    storage::sql::JulianFields f;
    f.year = Date::yearFromTime(local);
    // Date counts months from 0 and JulianFields from 1, so a January date goes in as 1. convert()
    // takes the 1 off again when it builds a Date from a stored number; the two must change
    // together.
    f.month = Date::monthFromTime(local) + 1;
    f.day = Date::dateFromTime(local);
    f.hours = Date::hourFromTime(local);
    f.minutes = Date::minFromTime(local);
    f.seconds = Date::secFromTime(local);
    f.milliseconds = Date::msFromTime(local);
    out = storage::sql::julianDayOf(f);
    return true;
}

// Calls a method by name with no arguments. The receiver sits in args[0] and is not counted, so
// the count is 0 although the array has one slot. The property is used as a callable object
// without a check, so the receiver must really have a method of that name.
Atom callMethod(Toplevel* top, Atom receiver, const char* name)
{
    Atom f = top->getPublicProperty(receiver, top->core()->strings().internConstantString(name));
    Atom args[1] = {receiver};
    return atomPointer<OxmObject>(f)->call(0, args);
}

} // namespace

SQLStatementObject::SQLStatementObject(DispatchTable* ivtable, OxmObject* delegate)
    : EventDispatcherObject(ivtable, delegate)
{
}

// The connection may be swept first: it is not touched. Its list holds the
// state weakly and forgets it when it goes; a running operation ends as
// aborted and finalizes the statement when it lets go of it.
SQLStatementObject::~SQLStatementObject() { m_state->cancelled = true; }

// Each collected pointer the statement holds is marked here, and a new pointer member needs its
// own line. Two members are left out on purpose: m_columnNames, whose strings are kept by
// m_columnNameArray, and m_steppedRows, whose ItemRows roots what it uses.
bool SQLStatementObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_connection.get());
    gc->markPointer(m_itemClass.get());
    gc->markPointer(m_results.get());
    gc->markPointer(m_currentData.get());
    gc->markPointer(m_columnNameArray.get());
    gc->markPointer(m_resultType.get());
    return false;
}

// ---- Accessors ----

SQLConnectionObject* SQLStatementObject::get_sqlConnection() { return m_connection.get(); }

// Moves the statement from one connection's list to the other's. Setting the same connection again
// returns early and leaves the list untouched; null only detaches.
void SQLStatementObject::set_sqlConnection(SQLConnectionObject* connection)
{
    if (connection == m_connection.get())
        return;
    if (m_connection.get())
        m_connection->connection().removeStatement(m_state.get());
    // The old connection is reached through m_connection, so the removal above has to happen
    // before this assignment.
    m_connection = connection;
    if (connection)
        connection->connection().addStatement(m_state);
}

// An unset class is stored as null and reported as Object, the class itemRowsFor() and appendRow()
// also fall back to.
Atom SQLStatementObject::get_itemClass()
{
    ClassClosure* cls = m_itemClass.get();
    return cls ? cls->atom() : toplevel()->getBuiltinClass(BuiltinClassId::Object)->atom();
}

// Null and undefined restore the default. The value is checked before it is stored, so a rejected
// value leaves the earlier class in place. A change made while rows are being stepped takes effect
// at the next row, where appendRow() compares classes.
void SQLStatementObject::set_itemClass(Atom cls)
{
    if (isNullOrUndefinedAtom(cls)) {
        m_itemClass = nullptr;
        return;
    }
    OxmObject* object = isObjectAtom(cls) ? atomPointer<OxmObject>(cls) : nullptr;
    ClassClosure* closure = object ? object->asClassClosure() : nullptr;
    if (!closure)
        toplevel()->throwTypeError(kCoercionFailed);
    m_itemClass = closure;
}

bool SQLStatementObject::get_prepared() { return m_state->prepared != nullptr; }

// Two conditions, because a select read in pages is still open between them: after a page
// m_executing is false, but complete stays false until the last row has been delivered.
bool SQLStatementObject::isExecuting() { return m_executing || !m_state->complete; }

// sqlite3_complete16 wants zero-terminated UTF-16, which c_str() of the copy supplies. It only
// looks at whether the text ends as a finished statement, in effect at a closing semicolon, and
// does not parse it: misspelled SQL with a semicolon still counts as complete.
bool SQLStatementObject::isSQLComplete(String* text)
{
    if (!text)
        return false;
    std::u16string units = utf16Units(text);
    return sqlite3_complete16(units.c_str()) != 0;
}

// Each call removes the result it returns, so a result can be fetched once. Null means none is
// waiting. Results handed to a responder are not queued and cannot be fetched here.
OxmObject* SQLStatementObject::getResult()
{
    auto* results = static_cast<ArrayObject*>(m_results.get());
    if (!results || results->getLength() == 0)
        return nullptr;
    Atom last = results->pop();
    return isObjectAtom(last) ? atomPointer<OxmObject>(last) : nullptr;
}

// ---- Runs ----

// Enumeration order of the parameters object; integer keys are numbered
// parameters, others named ones with their prefix.
std::vector<SqlParameter> SQLStatementObject::captureParameters(Atom parameters)
{
    std::vector<SqlParameter> out;
    if (!isObjectAtom(parameters))
        return out;
    OxmObject* object = atomPointer<OxmObject>(parameters);
    OxmCore* c = core();
    Toplevel* top = toplevel();
    using Kind = SqlParameter::Kind;
    // Room for the few parameters of most statements in one allocation.
    out.reserve(4);
    // nextNameIndex gives 0 after the last property, which ends the loop.
    for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
        const Atom key = object->nextName(i);
        const Atom value = object->nextValue(i);
        SqlParameter p;
        uint32_t index = 0;
        // A key may arrive as an integer or as a string that spells one: 2 and "2" both give
        // parameter index 2. A negative integer, or an index above the int range, fails both tests
        // and becomes a named parameter with the key's text as its name.
        if (isIntegerAtom(key) && integerAtomValue(key) >= 0) {
            p.index = int(integerAtomValue(key));
        } else if (isStringAtom(key) && String::parseIndex(atomPointer<String>(key), index) && index <= 0x7fffffff) {
            p.index = int(index);
        } else {
            p.named = true;
            // Names are nearly always ASCII: their bytes are their UTF-8.
            String* name = c->atomToString(key);
            // An 8-bit string may hold characters above 127, whose single byte is not valid UTF-8:
            // é is E9 there but C3 A9 in UTF-8. Such names, and 16-bit ones, take the converting
            // path below.
            const auto* bytes = name->is8Bit() ? reinterpret_cast<const char*>(name->chars8()) : nullptr;
            const size_t length = size_t(name->length());
            if (bytes && std::all_of(bytes, bytes + length, [](char b) { return (b & 0x80) == 0; }))
                p.name.assign(bytes, length);
            else
                p.name = StringUtf8Copy(name).data();
        }
        // The order of these tests matters. Date, XML and XMLList values are objects too, so they
        // must be recognized before the general object case, which would serialize them as a blob.
        // A Date that names no instant is bound as null.
        if (isInstanceOf(c, top, value, BuiltinClassId::Date)) {
            p.kind = julianDayOfDate(static_cast<DateObject*>(atomPointer<OxmObject>(value))->date(), p.number)
                         ? Kind::Date
                         : Kind::Null;
        } else if (isBooleanAtom(value)) {
            p.kind = Kind::Boolean;
            p.integer = value == kTrueAtom ? 1 : 0;
        } else if (isNumberAtom(value)) {
            const double number = numberAtomValue(value);
            // Whole numbers that fit 32 bits are bound as integers, the rest as doubles: 3.0
            // becomes integer 3, while 2147483648 and 0.5 stay doubles. NaN fails the comparisons
            // and stays a double as well. Negative zero is kept out because an integer would lose
            // its sign.
            if (number >= -2147483648.0 && number <= 2147483647.0 && number == std::trunc(number) &&
                !(number == 0 && std::signbit(number))) {
                p.kind = Kind::Integer;
                p.integer = int32_t(number);
            } else {
                p.kind = Kind::Double;
                p.number = number;
            }
        } else if (isNullOrUndefinedAtom(value)) {
            p.kind = Kind::Null;
        } else if (isInstanceOf(c, top, value, BuiltinClassId::XML) ||
                   isInstanceOf(c, top, value, BuiltinClassId::XMLList)) {
            p.kind = isInstanceOf(c, top, value, BuiltinClassId::XML) ? Kind::Xml : Kind::XmlList;
            p.text = utf16Units(c->atomToString(callMethod(top, value, "toXMLString")));
        } else if (isObjectAtom(value)) {
            // Other objects are written in ByteArray's object format, the one convert() reads back
            // with readObject() when a column holds a blob.
            p.kind = Kind::Blob;
            ByteArrayObject* bytes = ByteArrayObject::create(top->getBuiltinClass(BuiltinClassId::ByteArray));
            bytes->writeObject(value);
            const ByteArray* array = bytes->array();
            const uint8_t* data = array->buffer().getData();
            if (array->length())
                p.bytes.assign(data, data + array->length());
        } else if (isStringAtom(value)) {
            p.kind = Kind::Text;
            p.text = utf16Units(c->atomToString(value));
        } else {
            // A value of no known kind is skipped before the push, so its parameter is missing
            // from the list and not bound as null.
            continue;
        }
        out.push_back(std::move(p));
    }
    return out;
}

// A null text becomes an empty optional, distinct from an empty string. submit() then sends no
// text and does not read the parameters argument at all.
void SQLStatementObject::internalExecute(String* text, Atom parameters, bool reprepare, int32_t prefetch,
                                         ResponderObject* responder)
{
    // Set before submit(), because complete() clears it: if the run ended inside submit(), setting
    // it afterwards would leave the statement marked as executing.
    m_executing = true;
    submit(text ? std::optional<std::u16string>(utf16Units(text)) : std::optional<std::u16string>(), parameters, reprepare,
           prefetch, responder);
}

// Asks for the next rows of the statement already held in m_state: no text goes along, so submit()
// captures no parameters.
void SQLStatementObject::internalNext(int32_t prefetch, ResponderObject* responder)
{
    m_executing = true;
    submit(std::nullopt, kNullObjectAtom, false, prefetch, responder);
}

// Builds the request for both a new run and a further page, then hands it over with four
// callbacks: rows for a page at once, row for a single stepped row, update for change notices, and
// the final one, which leads to complete().
void SQLStatementObject::submit(std::optional<std::u16string> text, Atom parameters, bool reprepare, int32_t prefetch,
                                ResponderObject* responder)
{
    SQLConnectionObject* connectionObject = m_connection.get();
    if (!connectionObject)
        return;
    sql::SqlConnectionCore& connection = connectionObject->connection();
    sql::SqlExecuteRequest request;
    request.statement = m_state;
    if (text) {
        // The values are copied into plain strings, numbers and bytes here, so what script later
        // does to the parameters object does not reach this run.
        request.parameters = captureParameters(parameters);
        request.text = std::move(text);
    }
    request.prefetch = prefetch;
    // exchange reads and clears the flag in one step, so a request made by another party between a
    // separate read and clear could not be lost.
    request.reprepare = reprepare || m_state->reprepareRequested.exchange(false);
    // The hook is asked for only when someone listens for updates and a database is open, which
    // spares other runs the notices.
    request.updateHook = connection.updateListeners > 0 && connection.database() != nullptr;
    // The callbacks below share this holder and cast by position: 0 is the statement, 1 the
    // responder, which may be null, and 2 the connection. Changing the order means changing each
    // cast. Updates go to the connection the run started on, even if the statement is given
    // another one meanwhile.
    auto pending = std::make_shared<sql::PendingObjects<3>>(
        gc(), std::array<OxmObject*, 3> {this, responder, connectionObject});
    request.rows = [pending](std::vector<storage::sql::SqlRow>&& rows, const storage::sql::SqlColumnInfo& columns) {
        static_cast<SQLStatementObject*>(pending->objects[0])->appendRows(std::move(rows), columns);
    };
    // appendRow() rebuilds its cached ItemRows only when the item class changes; it does not
    // compare columns. Without this reset a new query with the same class would use the names and
    // bindings of the last one.
    m_steppedRows.reset();
    request.row = [pending](const storage::sql::SqlRow& row, const storage::sql::SqlColumnInfo& columns,
                            storage::sql::SqlConnectionHold& hold) {
        static_cast<SQLStatementObject*>(pending->objects[0])->appendRow(row, columns, hold);
    };
    request.update = [pending](const sql::SqlUpdateNotice& notice) {
        static_cast<SQLConnectionObject*>(pending->objects[2])->dispatchUpdateEvent(notice);
    };
    // Shared between the run and the final callback, since both outlive this function. The
    // callback reads the totals once the run has ended.
    auto totals = std::make_shared<sql::SqlExecuteTotals>();
    sql::submitExecute(connection, std::move(request), totals, [pending, totals](sql::SqlOpCode, const SqlOutcome& outcome) {
        static_cast<SQLStatementObject*>(pending->objects[0])
            ->complete(outcome, *totals, static_cast<ResponderObject*>(pending->objects[1]));
    });
}

void SQLStatementObject::internalCancel()
{
    // A statement with a run under way (on the worker, or stepping on this
    // thread while its rows become items) keeps its prepared form until the
    // run ends: the run sees the flag and finalizes it.
    if (!m_state->running)
        m_state->finalize();
    // A paused select counts too: between pages m_executing is false but complete is still false.
    if (m_executing || !m_state->complete)
        m_state->cancelled = true;
}

// Ends a run. The flags are reset before anything is delivered, because a listener or responder
// may start the statement again at once, and a reset made after that would wipe the new run's
// state.
void SQLStatementObject::complete(const SqlOutcome& outcome, const sql::SqlExecuteTotals& totals,
                                  ResponderObject* responder)
{
    m_executing = false;
    m_state->cancelled = false;
    m_state->running = false;
    m_steppedRows.reset();
    SqlOutcome ended = outcome;
    // An interrupted and an aborted run are reported alike. The fresh SqlOutcome also drops
    // whatever details came with the original code.
    if (ended.resultCode == SQLITE_INTERRUPT || ended.resultCode == SQLITE_ABORT) {
        ended = SqlOutcome();
        ended.resultCode = SQLITE_ABORT;
    }
    const int rc = ended.resultCode;
    // SQLITE_ROW is a success as well: the prefetch limit was reached and further rows can be
    // asked for.
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) {
        deliverResult(rc, totals, responder);
        return;
    }
    // A failed run is over, so isExecuting() turns false, and the rows gathered so far are
    // dropped; otherwise they would show up at the front of the next run's data.
    m_state->complete = true;
    m_currentData = nullptr;
    SQLConnectionObject* connection = m_connection.get();
    sql::dispatchSqlError(this, connection && connection->connection().synchronous(),
                          storage::sql::sqlErrorOperationName(storage::sql::SqlOperation::Execute), ended, responder);
}

// Wraps the gathered rows and the totals in a result object. With a responder the result goes
// straight to it; without one it is queued for getResult() and a result event is dispatched.
void SQLStatementObject::deliverResult(int resultCode, const sql::SqlExecuteTotals& totals, ResponderObject* responder)
{
    const bool complete = resultCode == SQLITE_OK || resultCode == SQLITE_DONE;
    m_state->complete = complete;
    PlayerOxmCore* core = playerCore();
    PlayerToplevel* top = playerToplevel();
    // The array is taken out of the member before script runs, so a listener that runs the
    // statement again fills a new array and not the one in this result. With no rows appended it
    // is null, and so is the result's data.
    OxmObject* data = m_currentData.get();
    m_currentData = nullptr;
    ExceptionFrame frame(core);
    try {
        // The result's constructor only stores its four arguments: the
        // slots are written in place, without boxing them for a call.
        ClassClosure* resultClass = top->playerClass(classes::SQLResult::id);
        OxmObject* made = resultClass->createInstanceProc()(resultClass);
        using scriptblocks::player::SQLResultSlots;
        SQLResultSlots::set__data(made, data);
        SQLResultSlots::set__rowsAffected(made, totals.rowsAffected);
        SQLResultSlots::set__complete(made, complete);
        SQLResultSlots::set__lastInsertRowID(made, totals.lastInsertRowID);
        Atom result = made->atom();
        if (responder) {
            ResponderObject::invoke(responder, responder->result(), result);
            return;
        }
        ClassClosure* eventClass = top->playerClass(classes::SQLEvent::id);
        if (!m_resultType.get())
            m_resultType = core->strings().internStringLatin1("result");
        String* type = m_resultType.get();
        // The class sits in slot 0 and is not counted, hence construct(3): the type, then false
        // for bubbles and for cancelable.
        Atom eventArgs[4] = {eventClass->atom(), type->toAtom(), kFalseAtom, kFalseAtom};
        auto* event = atomPointer<EventObject>(eventClass->construct(3, eventArgs));
        if (!m_results.get())
            m_results = top->newArray(nullptr, 0);
        // Queued before the event goes out, so that a listener calling getResult() finds it.
        static_cast<ArrayObject*>(m_results.get())->push(&result, 1);
        dispatchEventFunction(event);
    } catch (const ScriptException&) {
        // An error thrown by the responder or a listener is reported as uncaught here and does not
        // travel up into the code that ended the run.
        frame.beginCatch();
        reportUncaught(core->errors().pendingException());
    }
}

// ---- Rows to items ----

Atom SQLStatementObject::convert(const storage::sql::SqlValue& value, char affinity)
{
    using namespace storage::sql;
    PlayerOxmCore* c = playerCore();
    Toplevel* top = toplevel();
    switch (value.type) {
    case SQLITE_NULL:
        return kNullObjectAtom;
    case SQLITE_BLOB: {
        // Bytes from a file anyone may have written: what does not read as
        // one value gives null.
        ByteArrayObject* bytes = ByteArrayObject::create(top->getBuiltinClass(BuiltinClassId::ByteArray));
        ByteArray* array = bytes->array();
        // The length is set first to make room for the copy, and the position goes back to 0
        // afterwards, since readObject() reads from the current position.
        array->setLength(uint32_t(value.bytes.size()));
        if (!value.bytes.empty())
            std::memcpy(array->buffer().getWritableData(), value.bytes.data(), value.bytes.size());
        array->setPosition(0);
        // The frame covers only the reading, so a bad blob costs one value and the row's other
        // columns are still set.
        ExceptionFrame frame(c);
        try {
            return bytes->readObject();
        } catch (const ScriptException&) {
            frame.beginCatch();
            return kNullObjectAtom;
        }
    }
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        // Whole and fractional values both arrive in value.number, and the column's affinity picks
        // the type: 2.5 gives "2.5" in a text column, true in a boolean one and 2.5 in a column
        // with no special case.
        switch (affinity) {
        case kAffinityText:
            return c->doubleToString(value.number)->toAtom();
        case kAffinityDate: {
            JulianFields f;
            ClassClosure* dateClass = top->getBuiltinClass(BuiltinClassId::Date);
            // A number that is no usable Julian day still gives a Date, one made from NaN and thus
            // invalid, so the column keeps its type.
            if (!julianFieldsOf(value.number, f)) {
                Atom argv[2] = {dateClass->atom(), c->doubleToAtom(std::nan(""))};
                return dateClass->construct(1, argv);
            }
            // Seven arguments follow the class in slot 0. Date's constructor reads them as local
            // time, which matches julianDayOfDate() storing local clock fields, and wants months
            // from 0, hence the subtraction.
            Atom argv[8] = {dateClass->atom(), c->doubleToAtom(double(f.year)), c->doubleToAtom(f.month - 1),
                            c->doubleToAtom(f.day), c->doubleToAtom(f.hours), c->doubleToAtom(f.minutes),
                            c->doubleToAtom(f.seconds), c->doubleToAtom(f.milliseconds)};
            return dateClass->construct(7, argv);
        }
        case kAffinityBoolean:
            return booleanAtom(value.number != 0);
        default:
            return c->doubleToAtom(value.number);
        }
    default: {
        // Made in one allocation: a select makes one for each text of each row.
        Atom text = String::createInlineUTF16(c, value.text.data(), int32_t(value.text.size()))->toAtom();
        switch (affinity) {
        case kAffinityXml:
        case kAffinityXmlList: {
            ClassClosure* cls = top->getBuiltinClass(affinity == kAffinityXml ? BuiltinClassId::XML : BuiltinClassId::XMLList);
            ExceptionFrame frame(c);
            try {
                Atom argv[2] = {cls->atom(), text};
                return cls->construct(1, argv);
            } catch (const ScriptException&) {
                // Text that does not parse as XML is returned as the plain string, so no data is
                // lost.
                frame.beginCatch();
                return text;
            }
        }
        case kAffinityNumeric: {
            const double number = c->atomToNumber(text);
            // Text that is no number stays text: "12" gives 12, "abc" gives "abc".
            return std::isnan(number) ? text : c->doubleToAtom(number);
        }
        case kAffinityDate: {
            ClassClosure* dateClass = top->getBuiltinClass(BuiltinClassId::Date);
            Atom argv[2] = {dateClass->atom(), text};
            return dateClass->construct(1, argv);
        }
        case kAffinityBoolean:
            // Only empty text is false; "0" and "false" both give true.
            return booleanAtom(!value.text.empty());
        default:
            return text;
        }
    }
    }
}

// The interned names are held weakly by the table: the array keeps them
// while rows of these columns are made.
const std::vector<String*>& SQLStatementObject::columnNamesOf(const storage::sql::SqlColumnInfo& columns)
{
    // Pages of one query, and repeated runs with the same column names, reuse the interned
    // strings. The comparison is by text and order.
    if (m_columnNameArray.get() && m_columnNameTexts == columns.names)
        return m_columnNames;
    PlayerOxmCore* c = playerCore();
    auto* array = static_cast<ArrayObject*>(playerToplevel()->newArray(nullptr, 0));
    m_columnNameArray = array;
    m_columnNames.clear();
    for (const std::string& name : columns.names) {
        String* interned = c->strings().newStringUTF8(name.c_str());
        // A name that cannot be made into a string becomes the empty one and is not skipped, since
        // entry i must stay column i: affinities and row values use the same index.
        interned = interned ? c->strings().internString(interned) : c->strings().emptyString();
        Atom atom = interned->toAtom();
        array->push(&atom, 1);
        m_columnNames.push_back(interned);
    }
    m_columnNameTexts = columns.names;
    return m_columnNames;
}

// What appendItem() needs to know about a set of columns and an item class, worked out once so
// that a row costs no name lookups. appendRows() makes one per page; appendRow() keeps one in
// m_steppedRows across rows.
class SQLStatementObject::ItemRows {
public:
    ItemRows(ClassClosure* cls, const std::vector<String*>& names, AtomHashtableBlock* keys, KKgc::GC* gc)
        : held(makeHeld(cls, names, keys))
        , root(gc, held.data(), held.size() * sizeof(void*))
        , cls(cls)
        , itemTable(cls->ivtable())
        , keys(keys)
    {
    }

    // Slot 0 of held is the class, so column i's name is in slot i + 1. The last slot holds the
    // shared keys, or null.
    String* name(size_t column) const { return static_cast<String*>(held[column + 1]); }

    // The class, the names and the shared keys, rooted: an item's
    // constructor may run this statement again and replace the cached names.
    const std::vector<void*> held;
    // The root covers held's storage directly. That is why held is const and declared before root:
    // growing the vector would move the storage, and members are built in declaration order.
    const KKgc::GCRoot root;
    ClassClosure* const cls;
    DispatchTable* const itemTable;
    // Plain Object items share one block of keys, the columns' names in
    // order, and keep only their values: column i's value is value
    // valueIndexes[i]; firstOfValue[i] is false for a column repeating an
    // earlier one's name (set as any property, over the earlier value).
    AtomHashtableBlock* keys;
    uint32_t distinct = 0;
    std::vector<uint32_t> valueIndexes;
    std::vector<bool> firstOfValue;
    size_t columnCount = 0;
    std::vector<Multiname> multinames;
    std::vector<Binding> bindings;
    // False for an ambiguous name: each set raises it again, item by item.
    bool bound = true;
    // Items of a dynamic class get room for the unbound columns below their
    // table's growth mark.
    bool sizesTable = false;
    uint32_t tableRoom = 0;
    // Rows stepped on this thread: the data's length up to which room is
    // reserved.
    uint32_t reservedTo = 0;
    // Items sharing keys whose columns' conversions run no script code (no
    // class is constructed for them): a row of them without a blob, which
    // may be read as an object of any registered class, is made with the
    // connection's lock still held.
    bool plainColumns = false;

    // Tells whether a row can be turned into an item without running script, and so with the
    // connection's lock kept. A blob is looked for in each row because SQLite types values one by
    // one, whatever the column declares.
    bool madeWithoutScript(const storage::sql::SqlRow& row) const
    {
        if (!plainColumns)
            return false;
        for (size_t i = 0; i < columnCount && i < row.values.size(); ++i)
            if (row.values[i].type == SQLITE_BLOB)
                return false;
        return true;
    }

private:
    static std::vector<void*> makeHeld(ClassClosure* cls, const std::vector<String*>& names, AtomHashtableBlock* keys)
    {
        std::vector<void*> out {cls};
        out.insert(out.end(), names.begin(), names.end());
        out.push_back(keys);
        return out;
    }
};

// Prepares an ItemRows in two steps: shared keys are tried first for plain Object items, then each
// name is bound against the class, which may rule the shared keys out again.
std::unique_ptr<SQLStatementObject::ItemRows> SQLStatementObject::itemRowsFor(const storage::sql::SqlColumnInfo& columns)
{
    PlayerOxmCore* c = playerCore();
    PlayerToplevel* top = playerToplevel();
    ClassClosure* cls = m_itemClass.get() ? m_itemClass.get() : top->getBuiltinClass(BuiltinClassId::Object);
    const std::vector<String*>& names = columnNamesOf(columns);
    const size_t columnCount = std::min(names.size(), columns.affinities.size());
    // Only Object's items share keys: no constructor of theirs can see the
    // keys present before their values are set.
    std::vector<uint32_t> valueIndexes(columnCount);
    uint32_t distinct = 0;
    AtomHashtableBlock* keys = nullptr;
    if (columnCount && cls == top->getBuiltinClass(BuiltinClassId::Object) && cls->makesKeySharingInstances()) {
        std::vector<Atom> keyAtoms;
        // Names are normalized as they are when appendItem() deletes a key; both must use the same
        // form or the delete would miss.
        for (size_t i = 0; i < columnCount; ++i)
            keyAtoms.push_back(OxmObject::normalizeKey(names[i]->toAtom()));
        keys = AtomHashtable::makeSharedKeys(c->gc(), 2 * OxmObject::dynamicTableRoomFor(uint32_t(columnCount)),
                                             keyAtoms.data(), uint32_t(columnCount),
                                             cls->ivtable()->traits()->dynamicTableOffset(), valueIndexes.data(), &distinct);
    }
    // From here on the names are read through rows, whose rooted copy stays good even if the
    // cached list is replaced.
    auto rows = std::make_unique<ItemRows>(cls, names, keys, c->gc());
    rows->columnCount = columnCount;
    rows->multinames.reserve(rows->columnCount);
    rows->bindings.reserve(rows->columnCount);
    uint32_t unbound = 0;
    ExceptionFrame frame(c);
    try {
        for (size_t i = 0; i < rows->columnCount; ++i) {
            rows->multinames.emplace_back(top->newestPublicNamespace(), rows->name(i));
            // Raises for an ambiguous name. The bindings are then incomplete, but bound becomes
            // false and appendItem() sets each column by name without touching them.
            rows->bindings.push_back(top->getBindingChecked(rows->itemTable->traits(), rows->multinames.back()));
            unbound += bindingKind(rows->bindings.back()) == BindingKind::None ? 1 : 0;
        }
    } catch (const ScriptException&) {
        frame.beginCatch();
        rows->bound = false;
    }
    Traits* itemTraits = rows->itemTable->traits();
    rows->sizesTable = rows->bound && unbound > 0 && itemTraits->isDynamic() && !itemTraits->isDictionary();
    rows->tableRoom = OxmObject::dynamicTableRoomFor(unbound);
    // Shared keys describe dynamic properties only. If one column binds to a declared member, or
    // binding failed, the items get ordinary tables.
    if (!rows->bound || unbound != columnCount) {
        rows->keys = nullptr;
    } else if (rows->keys) {
        rows->distinct = distinct;
        rows->firstOfValue.resize(columnCount);
        // Marks the first column of each distinct name. For columns a, b, a the value indexes are
        // 0, 1, 0: the first two match next as it counts up, the third finds next at 2 and is
        // marked false.
        for (size_t i = 0, next = 0; i < columnCount; ++i)
            if ((rows->firstOfValue[i] = valueIndexes[i] == next))
                ++next;
        rows->valueIndexes = std::move(valueIndexes);
        using namespace storage::sql;
        // Repeated names are ruled out because they are set as ordinary properties. Date and XML
        // columns are ruled out because convert() constructs a class for them.
        rows->plainColumns = std::all_of(rows->firstOfValue.begin(), rows->firstOfValue.end(), [](bool b) { return b; }) &&
                             std::all_of(columns.affinities.begin(), columns.affinities.begin() + ptrdiff_t(columnCount),
                                         [](char a) {
                                             return a == kAffinityText || a == kAffinityNone || a == kAffinityNumeric ||
                                                    a == kAffinityInteger || a == kAffinityReal || a == kAffinityBoolean;
                                         });
    }
    return rows;
}

// Makes one item, stores it at the given index and sets its columns. hold is null when the rows
// come as a page; for a stepped row it is the connection's lock, let go before an error is
// reported.
void SQLStatementObject::appendItem(const ItemRows& rows, const storage::sql::SqlRow& row,
                                    const storage::sql::SqlColumnInfo& columns, uint32_t index,
                                    storage::sql::SqlConnectionHold* hold)
{
    PlayerOxmCore* c = playerCore();
    PlayerToplevel* top = playerToplevel();
    auto* data = static_cast<ArrayObject*>(m_currentData.get());
    Atom item = kNullObjectAtom;
    DispatchTable* vtable = nullptr;
    bool ownType = false;
    AtomHashtable* shared = nullptr;
    // One frame for the row, the item's construction included: a
    // constructor that raises is reported and leaves no item; a column that
    // raises is reported and the columns after it are set under a new frame.
    const size_t count = std::min(row.values.size(), rows.columnCount);
    // i and item live outside the frame, so the loop resumes where it stopped. If column 2 of 5
    // raises, i becomes 3, the item is already there, and the next pass sets columns 3 and 4.
    for (size_t i = 0;;) {
        ExceptionFrame frame(c);
        try {
            if (item == kNullObjectAtom) {
                Atom argv[1] = {rows.cls->atom()};
                item = rows.keys ? rows.cls->constructSharingKeys(rows.keys, rows.distinct)->atom()
                                 : rows.cls->construct(0, argv);
                // Stored before any column is set, so an item with a failing column is still part
                // of the result.
                data->setUintProperty(index, item);
                // A constructor may answer an item of another type, set
                // through its own bindings.
                vtable = top->vtableOf(item);
                ownType = rows.bound && vtable == rows.itemTable;
                if (ownType && rows.keys)
                    shared = atomPointer<OxmObject>(item)->dynamicPropertyTable();
                else if (ownType && rows.sizesTable)
                    atomPointer<OxmObject>(item)->initDynamicTable(rows.tableRoom);
            }
            for (; i < count; ++i) {
                const Atom value = convert(row.values[i], columns.affinities[i]);
                // sharesKeys() is asked for each column, not once per item, because deleting the
                // key of a failed column can change the item's table. Once it no longer shares,
                // the remaining columns are set through their bindings.
                if (shared && shared->sharesKeys() && rows.firstOfValue[i])
                    shared->initSharedValue(rows.valueIndexes[i], value);
                else if (ownType)
                    top->setPropertyWithBinding(item, rows.multinames[i], value, vtable, rows.bindings[i]);
                else
                    top->setPublicProperty(item, rows.name(i), value);
            }
            return;
        } catch (const ScriptException&) {
            frame.beginCatch();
            // The report runs the error's listeners.
            if (hold)
                hold->release();
            reportUncaught(c->errors().pendingException());
            if (item == kNullObjectAtom)
                return;
            // A column that raised is not set: a shared key goes.
            if (shared && rows.firstOfValue[i])
                atomPointer<OxmObject>(item)->deleteAtomProperty(OxmObject::normalizeKey(rows.name(i)->toAtom()));
            // Steps past the failed column; without this the same one would raise again without
            // end.
            ++i;
        }
    }
}

// Appends a page of rows to the current data. Several pages may add up there before
// deliverResult() takes the array.
void SQLStatementObject::appendRows(std::vector<storage::sql::SqlRow>&& rows, const storage::sql::SqlColumnInfo& columns)
{
    if (!m_currentData.get())
        m_currentData = playerToplevel()->newArray(nullptr, 0);
    auto* data = static_cast<ArrayObject*>(m_currentData.get());
    std::unique_ptr<ItemRows> items = itemRowsFor(columns);
    // Fixed before the loop, so row r goes to base + r even when earlier rows left no item.
    const uint32_t base = data->getLength();
    // At least doubling: pages of a long select are not moved page by page.
    data->reserveDense(std::max(uint32_t(rows.size()), base));
    // Each row at its place in the page: an item whose constructor failed
    // leaves a hole.
    for (size_t r = 0; r < rows.size(); ++r)
        appendItem(*items, rows[r], columns, base + uint32_t(r));
}

// Appends a single row while the run is being stepped on this thread. The lock is kept only if
// making the item runs no script; otherwise it is released first, so that script may use the
// connection. One row can reach release() more than once, which must stay harmless.
void SQLStatementObject::appendRow(const storage::sql::SqlRow& row, const storage::sql::SqlColumnInfo& columns,
                                   storage::sql::SqlConnectionHold& hold)
{
    std::unique_ptr<ItemRows>& rows = m_steppedRows;
    if (!m_currentData.get())
        m_currentData = playerToplevel()->newArray(nullptr, 0);
    auto* data = static_cast<ArrayObject*>(m_currentData.get());
    // A constructor of an earlier item may have set another item class.
    ClassClosure* cls = m_itemClass.get() ? m_itemClass.get() : playerToplevel()->getBuiltinClass(BuiltinClassId::Object);
    if (!rows || rows->cls != cls) {
        hold.release();
        rows = itemRowsFor(columns);
    }
    if (!rows->madeWithoutScript(row))
        hold.release();
    const uint32_t length = data->getLength();
    // Room grows in steps that at least double: 64 at length 0, 64 more at 64, then 128 more at
    // 128. reservedTo lives in ItemRows, so it starts again from 0 when that is rebuilt.
    if (length >= rows->reservedTo) {
        const uint32_t more = std::max<uint32_t>(length, 64);
        data->reserveDense(more);
        rows->reservedTo = length + more;
    }
    // An item whose constructor failed leaves no hole.
    appendItem(*rows, row, columns, length, &hold);
}

} // namespace coreplayer
