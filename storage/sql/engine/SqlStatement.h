#pragma once
// The engine side of a script statement: what its parameters hold once
// captured, how they are matched to the statement's own parameters and
// bound, the affinity letter of a result column, the Julian day numbers of
// date columns, and the rows copied out of a stepping statement.
//
// Nothing here knows script values: the player captures parameters into
// SqlParameter records on the main thread, and turns copied rows into
// objects there. A SqlStatementRun runs on the thread that owns the
// statement's run (the connection's worker or the calling thread).

#include "storage/sql/engine/SqlDatabase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_mutex;
struct sqlite3_stmt;

namespace storage::sql {

// The connection's own lock held across several engine calls, each of
// which then takes it again without waiting (it is recursive); nothing for
// a connection opened without one. Never held while script code runs (which
// may close the connection): a holder lets it go first and takes it again
// for its next engine calls. Let go when the hold ends.
class SqlConnectionHold {
public:
    explicit SqlConnectionHold(sqlite3* db, bool taken = true);
    ~SqlConnectionHold() { release(); }
    SqlConnectionHold(const SqlConnectionHold&) = delete;
    SqlConnectionHold& operator=(const SqlConnectionHold&) = delete;

    void take();
    void release();
    bool held() const { return m_held; }

private:
    sqlite3_mutex* m_lock;
    bool m_held = false;
};

// The affinity letters of result columns.
inline constexpr char kAffinityText = 'a';
inline constexpr char kAffinityNone = 'b';
inline constexpr char kAffinityNumeric = 'c';
inline constexpr char kAffinityInteger = 'd';
inline constexpr char kAffinityReal = 'e';
inline constexpr char kAffinityDate = 'f';
inline constexpr char kAffinityBoolean = 'g';
inline constexpr char kAffinityObject = 'h';
inline constexpr char kAffinityByteArray = 'i';
inline constexpr char kAffinityXml = 'A';
inline constexpr char kAffinityXmlList = 'B';

// The letter of a declared column type, by one scan of its characters
// (INTEGER 'd', DATETIME 'f', Boolean 'g', XML 'A', VARCHAR(20) 'a', NONE
// 'b', an empty or unknown type 'c').
char affinityOfDeclaredType(std::string_view declaredType);

// Calendar fields of a Julian day, as the engine's date functions count
// them: month 1-12, day 1-31.
struct JulianFields {
    int64_t year = 0;
    int month = 1;
    int day = 1;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;
};

// The Julian day number of the fields, as julianday() gives it for the text
// "YYYY-MM-DD HH:MM:SS.SSS" of them.
double julianDayOf(const JulianFields& fields);
// The fields of a Julian day number (milliseconds truncated); false for a
// number outside the range the engine's date functions accept.
bool julianFieldsOf(double julianDay, JulianFields& fields);

// One captured parameter. A numbered one has no name and its 0-based key in
// 'index' until it is resolved, when 'index' becomes the engine's 1-based
// index.
struct SqlParameter {
    enum class Kind : uint8_t { Integer, Double, Text, Blob, Null, Boolean, Date, Xml, XmlList };
    bool named = false;
    std::string name;   // UTF-8, with its prefix character
    int index = -1;
    Kind kind = Kind::Null;
    int32_t integer = 0;   // Integer, Boolean
    double number = 0;     // Double, Date (a Julian day)
    std::u16string text;   // Text, Xml, XmlList
    std::vector<uint8_t> bytes;   // Blob
};

// Matches the captured parameters to the statement's (n of them): a name
// the statement lacks gives result 1 with detail 1003, a count that
// differs (and is not n = 0) result 1 with detail 1004; both discard the
// parameters. Numbered parameters get 1-based indexes.
SqlOutcome resolveParameters(sqlite3_stmt* statement, std::vector<SqlParameter>& parameters);
// Binds in list order, stopping at the first failure (its result and the
// engine's detail in the outcome).
SqlOutcome bindParameters(sqlite3_stmt* statement, const std::vector<SqlParameter>& parameters);

// The result columns: names with every "." made "_", and letters.
struct SqlColumnInfo {
    std::vector<std::string> names;
    std::vector<char> affinities;
    size_t count() const { return names.size(); }
};
SqlColumnInfo columnInfoOf(sqlite3_stmt* statement);

// One copied value: the engine's storage class (1 integer, 2 float, 3 text,
// 4 blob, 5 null) and what it held (integers as doubles).
struct SqlValue {
    int type = 5;
    double number = 0;
    std::u16string text;
    std::vector<uint8_t> bytes;
};

struct SqlRow {
    std::vector<SqlValue> values;
    // 8 per column, plus 8 per number, 2 x (length + 1) per text and the
    // length of each blob.
    size_t size = 0;
};
SqlRow copyRow(sqlite3_stmt* statement);
// copyRow into a row read before, keeping the memory its values hold.
void readRow(sqlite3_stmt* statement, SqlRow& row);

// The engine's action codes that keep a statement prepared, and that count
// changed rows.
inline constexpr int kActionDelete = 9;
inline constexpr int kActionInsert = 18;
inline constexpr int kActionSelect = 21;
inline constexpr int kActionUpdate = 23;

// Steps 'statement' for up to 'prefetch' rows (-1: all; 0 or below: none),
// handing the copied rows to 'page' whenever their sizes reach 'pageBudget'
// bytes (and at the end, when rows are left). 'stop' is asked before each
// step. Answers the last step's result (100: rows remain; 101: done), or 0
// when no step ran.
using SqlPageSink = std::function<void(std::vector<SqlRow>&&)>;
int stepRows(sqlite3_stmt* statement, int prefetch, size_t pageBudget, const std::function<bool()>& stop,
             const SqlPageSink& page);
// As stepRows, each row handed to 'row' as soon as it is stepped, read into
// one row whose memory the next row reuses (valid only during the call).
using SqlRowSink = std::function<void(const SqlRow&)>;
int stepEachRow(sqlite3_stmt* statement, int prefetch, const std::function<bool()>& stop, const SqlRowSink& row);
// As stepEachRow, 'row' called with the connection's lock still held from
// the step: unless it lets the hold go (before anything that may run script
// code), the lock stays held into the next step, and is let go at the end.
// The stop is asked under the lock too.
using SqlHeldRowSink = std::function<void(const SqlRow&, SqlConnectionHold&)>;
int stepEachRowHeld(sqlite3_stmt* statement, int prefetch, const std::function<bool()>& stop,
                    const SqlHeldRowSink& row);

}  // namespace storage::sql
