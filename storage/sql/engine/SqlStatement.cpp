/*
 * Carries a prepared statement from captured parameters to copied rows. resolveParameters turns
 * names and 0-based keys into engine indexes and has to succeed before bindParameters uses them;
 * columnInfoOf describes the result columns. The stepping functions share stepWith and differ in
 * how a row is kept and when the lock is let go. What ties them together is the statement and its
 * connection's lock, held through SqlConnectionHold from a step until its row has been copied.
 */
#include "storage/sql/engine/SqlStatement.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>

namespace storage::sql {

namespace {

// Packs four letters with the first in the highest byte, the order in which affinityOfDeclaredType
// shifts them in. The array size admits only four-letter literals.
constexpr uint32_t word(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}
constexpr uint32_t lastThree(const char (&text)[4])
{
    return uint32_t(uint8_t(text[0])) << 16 | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2]));
}

constexpr int64_t kMsPerDay = 86400000;
// The engine's date functions work from the start of the Julian period to
// the end of the year 9999.
constexpr int64_t kLastJulianMs = 464269060799999;

std::string quotedNames(const std::vector<std::string>& names)
{
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i == 0)
            out += "'" + names[i] + "'";
        else if (i + 1 == names.size())
            out += " and '" + names[i] + "'";
        else
            out += ", '" + names[i] + "'";
    }
    return out;
}

SqlOutcome parameterFailure(int detailId, std::string message, std::vector<std::string> arguments)
{
    SqlOutcome outcome;
    outcome.resultCode = SQLITE_ERROR;
    outcome.detailId = detailId;
    outcome.setMessage(message);
    outcome.detailArguments = std::move(arguments);
    return outcome;
}

}  // namespace

// sqlite3_db_mutex gives null for a connection without a mutex, and entering or leaving a null
// mutex does nothing, so take and release need no test of m_lock.
SqlConnectionHold::SqlConnectionHold(sqlite3* db, bool taken) : m_lock(db ? sqlite3_db_mutex(db) : nullptr)
{
    if (taken)
        take();
}

void SqlConnectionHold::take()
{
    // The mutex is recursive, so a second enter would need a second leave. This test keeps the
    // hold at one level and lets stepWith call take before every step.
    if (m_held)
        return;
    sqlite3_mutex_enter(m_lock);
    m_held = true;
}

void SqlConnectionHold::release()
{
    if (!m_held)
        return;
    m_held = false;
    sqlite3_mutex_leave(m_lock);
}

char affinityOfDeclaredType(std::string_view declaredType)
{
    // Holds the last four characters in lower case, each shift pushing the oldest out at the top.
    // For VARCHAR(20) it reads "char" at the seventh character, which sets the text letter, and
    // the rest changes nothing.
    uint32_t h = 0;
    char letter = kAffinityNumeric;
    // The tests that follow a declared letter other than numeric.
    auto second = [&]() -> bool {
        if (h == word("byte"))
            letter = kAffinityByteArray;
        else if (h == word("none"))
            letter = kAffinityNone;
        else if (h == word("obje"))
            letter = kAffinityObject;
        else if (h == word("stri"))
            letter = kAffinityText;
        else if (h == word("xmll"))
            letter = kAffinityXmlList;
        else if ((h & 0xffffff) == lastThree("int"))
            return true;
        return false;
    };
    for (char c : declaredType) {
        h = (h << 8) + uint32_t(std::tolower(static_cast<unsigned char>(c)));
        bool integer = false;
        // The text names replace whatever letter was set before. The date, bool and floating-point
        // names below apply only while the letter is still numeric, and blob also over real.
        if (h == word("char") || h == word("clob") || h == word("text")) {
            letter = kAffinityText;
        } else if (h == word("blob")) {
            if (letter == kAffinityNumeric || letter == kAffinityReal)
                letter = kAffinityNone;
            else
                integer = second();
        } else if (h == word("bool")) {
            if (letter == kAffinityNumeric)
                letter = kAffinityBoolean;
        } else if (h == word("date")) {
            if (letter == kAffinityNumeric)
                letter = kAffinityDate;
            else
                integer = second();
        } else if (h == word("doub") || h == word("floa") || h == word("real")) {
            if (letter == kAffinityNumeric)
                letter = kAffinityReal;
            else
                integer = second();
        } else if ((h & 0xffffff) == lastThree("xml")) {
            letter = kAffinityXml;
        } else {
            integer = second();
        }
        // "int" anywhere ends the scan and beats a letter already set, so POINT and CHARINT both
        // give 'd'.
        if (integer)
            return kAffinityInteger;
    }
    return letter;
}

// Meeus' calendar arithmetic, with the engine's integer steps.
double julianDayOf(const JulianFields& f)
{
    int64_t y = f.year;
    int64_t m = f.month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m <= 2) {
        --y;
        m += 12;
    }
    const int64_t a = y / 100;
    const int64_t b = 2 - a + a / 4;
    const int64_t x1 = 36525 * (y + 4716) / 100;
    const int64_t x2 = 306001 * (m + 1) / 10000;
    // For 2000-01-01, y is 1999 and m is 13, so b = -13, x1 = 2452653 and x2 = 428; with day 1 the
    // sum is 2453069, and less 1524.5 it is 2451544.5. The half is there because Julian days begin
    // at noon: twelve hours more make 2451545.
    int64_t ms = int64_t((double(x1 + x2 + f.day + b) - 1524.5) * double(kMsPerDay));
    const double seconds = double(f.seconds) + double(f.milliseconds) / 1000.0;
    ms += int64_t(f.hours) * 3600000 + int64_t(f.minutes) * 60000 + int64_t(seconds * 1000.0 + 0.5);
    return double(ms) / double(kMsPerDay);
}

bool julianFieldsOf(double julianDay, JulianFields& f)
{
    // A NaN would pass both range tests below, since its comparisons are false, and then reach an
    // integer cast that has no defined result.
    if (!std::isfinite(julianDay))
        return false;
    const double scaled = julianDay * double(kMsPerDay) + 0.5;
    if (scaled < 0 || scaled >= double(kLastJulianMs + 1))
        return false;
    const int64_t ms = int64_t(scaled);
    // Half a day added moves the start of the day from noon to midnight. The steps then undo
    // julianDayOf: for z = 2451545, a becomes 2451558, b 2453082, c 6715, d 2452653 and e 14,
    // which gives day 1, month 1 and, through c - 4715, the year 2000.
    const int z = int((ms + 43200000) / kMsPerDay);
    int a = int((z - 1867216.25) / 36524.25);
    a = z + 1 + a - (a / 4);
    const int b = a + 1524;
    const int c = int((b - 122.1) / 365.25);
    const int d = (36525 * (c & 32767)) / 100;
    const int e = int((b - d) / 30.6001);
    const int x1 = int(30.6001 * e);
    f.day = b - d - x1;
    f.month = e < 14 ? e - 1 : e - 13;
    f.year = f.month > 2 ? c - 4716 : c - 4715;
    // The clock fields, the milliseconds counted exactly.
    const int64_t inDay = (ms + 43200000) % kMsPerDay;
    f.milliseconds = int(inDay % 1000);
    int64_t s = inDay / 1000;
    f.hours = int(s / 3600);
    s -= int64_t(f.hours) * 3600;
    f.minutes = int(s / 60);
    f.seconds = int(s - int64_t(f.minutes) * 60);
    return true;
}

SqlOutcome resolveParameters(sqlite3_stmt* statement, std::vector<SqlParameter>& parameters)
{
    const int n = sqlite3_bind_parameter_count(statement);
    const int m = int(parameters.size());
    if (n == 0 && m == 0)
        return SqlOutcome();
    // A statement without parameters takes this path too, so that named values given to it are
    // reported by name as 1003 and not as a count mismatch.
    if (m == n || n == 0) {
        std::vector<std::string> missing;
        for (SqlParameter& p : parameters) {
            if (!p.named) {
                // Changes the 0-based key in place, so a captured list may pass through here only
                // once.
                p.index += 1;
                continue;
            }
            p.index = sqlite3_bind_parameter_index(statement, p.name.c_str());
            if (p.index == 0)
                missing.push_back(p.name);
        }
        if (missing.empty())
            return SqlOutcome();
        parameters.clear();
        std::string message =
            quotedNames(missing) + " parameter name(s) found in parameters property but not in the SQL specified.";
        return parameterFailure(kDetailParametersNotInSql, std::move(message), std::move(missing));
    }
    std::string message = "Mismatch in parameter count. Found " + std::to_string(n) + " in SQL specified and " +
                          std::to_string(m) + " value(s) set in parameters property.\n";
    std::vector<std::string> arguments = {std::to_string(n), std::to_string(m)};
    for (int i = 1; i <= n; ++i) {
        const char* name = sqlite3_bind_parameter_name(statement, i);
        if (!name)
            continue;
        if (i == 1)
            message += std::string("Expecting values for '") + name + "'";
        else if (i == n)
            message += std::string(" and '") + name + "'";
        else
            message += std::string(", '") + name + "'";
        arguments.emplace_back(name);
    }
    parameters.clear();
    return parameterFailure(kDetailParameterCountMismatch, std::move(message), std::move(arguments));
}

SqlOutcome bindParameters(sqlite3_stmt* statement, const std::vector<SqlParameter>& parameters)
{
    SqlOutcome outcome;
    using Kind = SqlParameter::Kind;
    for (const SqlParameter& p : parameters) {
        int rc = SQLITE_OK;
        switch (p.kind) {
        case Kind::Integer:
        case Kind::Boolean:
            rc = sqlite3_bind_int(statement, p.index, p.integer);
            break;
        case Kind::Double:
        case Kind::Date:
            rc = sqlite3_bind_double(statement, p.index, p.number);
            break;
        case Kind::Blob:
            // SQLITE_TRANSIENT has the engine copy the bytes during the call, so the list may be
            // changed or freed before the statement is stepped.
            rc = sqlite3_bind_blob(statement, p.index, p.bytes.data(), int(p.bytes.size()), SQLITE_TRANSIENT);
            break;
        case Kind::Null:
            rc = sqlite3_bind_null(statement, p.index);
            break;
        case Kind::Text:
        case Kind::Xml:
        case Kind::XmlList:
            rc = sqlite3_bind_text16(statement, p.index, p.text.data(), int(p.text.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK) {
            outcome.resultCode = rc;
            outcome.detailId = kDetailNone;
            outcome.setMessage(sqlite3_errmsg(sqlite3_db_handle(statement)));
            return outcome;
        }
    }
    return outcome;
}

SqlColumnInfo columnInfoOf(sqlite3_stmt* statement)
{
    SqlColumnInfo info;
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        std::string text = name ? name : "";
        for (char& c : text) {
            if (c == '.')
                c = '_';
        }
        info.names.push_back(std::move(text));
        // Only a column taken straight from a table has an origin.
        char letter = kAffinityNone;
        // An expression such as count(*) has no table name and keeps 'b'. A table column declared
        // without a type has a null type text, taken as empty, and gets 'c'.
        if (sqlite3_column_table_name(statement, i)) {
            const char* declared = sqlite3_column_decltype(statement, i);
            letter = affinityOfDeclaredType(declared ? declared : "");
        }
        info.affinities.push_back(letter);
    }
    return info;
}

SqlRow copyRow(sqlite3_stmt* statement)
{
    SqlRow row;
    readRow(statement, row);
    return row;
}

void readRow(sqlite3_stmt* statement, SqlRow& row)
{
    const int count = sqlite3_column_count(statement);
    row.values.resize(size_t(count));
    // A row of one number and the text "abc" counts 16 for its two columns, 8 for the number and 2
    // x 4 for the text, 32 in all.
    row.size = 8 * size_t(count);
    for (int i = 0; i < count; ++i) {
        SqlValue& v = row.values[size_t(i)];
        // The type is asked before the value is read, because a conversion, such as the one to
        // UTF-16 below, leaves the column's type undefined.
        v.type = sqlite3_column_type(statement, i);
        v.number = 0;
        v.text.clear();
        v.bytes.clear();
        switch (v.type) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            v.number = sqlite3_column_double(statement, i);
            row.size += 8;
            break;
        case SQLITE_TEXT: {
            const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, i));
            const size_t length = size_t(sqlite3_column_bytes16(statement, i)) / 2;
            if (text)
                v.text.assign(text, length);
            row.size += 2 * (length + 1);
            break;
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, i));
            const size_t length = size_t(sqlite3_column_bytes(statement, i));
            if (bytes)
                v.bytes.assign(bytes, bytes + length);
            row.size += length;
            break;
        }
        default:
            v.type = SQLITE_NULL;
            break;
        }
    }
}

namespace {

// Steps for up to 'prefetch' rows, 'read' reading each stepped row and
// 'after' handling it with the hold of the connection's lock that the step
// and the read took: the lock is taken once a row (each column read would
// take it again), and let go by 'after' or at the end.
template <class Read, class After>
int stepWith(sqlite3_stmt* statement, int prefetch, const std::function<bool()>& stop, Read read, After after)
{
    int rc = SQLITE_OK;
    if (prefetch <= 0 && prefetch != -1)
        return rc;
    SqlConnectionHold hold(sqlite3_db_handle(statement), false);
    for (int fetched = 1;; ++fetched) {
        if (stop && stop())
            break;
        hold.take();
        rc = sqlite3_step(statement);
        if (rc != SQLITE_ROW)
            break;
        read();
        after(hold);
        // Leaves without trying one step more, so the last wanted row answers 100 even when no row
        // follows it: three rows fetched with a prefetch of 3 give 100, and 101 comes from the
        // next call.
        if (prefetch != -1 && fetched >= prefetch)
            break;
    }
    return rc;
}

}  // namespace

int stepRows(sqlite3_stmt* statement, int prefetch, size_t pageBudget, const std::function<bool()>& stop,
             const SqlPageSink& page)
{
    std::vector<SqlRow> rows;
    size_t bytes = 0;
    const int rc = stepWith(
        statement, prefetch, stop, [&] { rows.push_back(copyRow(statement)); },
        [&](SqlConnectionHold& hold) {
            hold.release();
            bytes += rows.back().size;
            // With a budget of 100 and rows of 40 bytes, a page goes out after the third row, at
            // 120. Rows are not split, so a page may pass the budget by part of its last row.
            if (bytes >= pageBudget) {
                page(std::move(rows));
                rows.clear();
                bytes = 0;
            }
        });
    // The hold has ended with stepWith, so the lock is free here as well. Rows copied before a
    // stop or an engine failure still go out before the result is returned.
    if (!rows.empty())
        page(std::move(rows));
    return rc;
}

int stepEachRow(sqlite3_stmt* statement, int prefetch, const std::function<bool()>& stop, const SqlRowSink& row)
{
    SqlRow current;
    return stepWith(statement, prefetch, stop, [&] { readRow(statement, current); },
                    [&](SqlConnectionHold& hold) {
                        hold.release();
                        row(current);
                    });
}

int stepEachRowHeld(sqlite3_stmt* statement, int prefetch, const std::function<bool()>& stop,
                    const SqlHeldRowSink& row)
{
    SqlRow current;
    return stepWith(statement, prefetch, stop, [&] { readRow(statement, current); },
                    [&](SqlConnectionHold& hold) { row(current, hold); });
}

}  // namespace storage::sql
