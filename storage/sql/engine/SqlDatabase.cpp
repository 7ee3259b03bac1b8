#include "storage/sql/engine/SqlDatabase.h"

#include "storage/sql/codec/CodecVfs.h"
#include "storage/sql/engine/SqlVersionRules.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace storage::sql {

namespace {

constexpr std::string_view kMemoryPath = ":memory:";


int storeFirstColumn(void* out, int columns, char** values, char**)
{
    if (columns > 0 && values[0])
        *static_cast<int*>(out) = std::atoi(values[0]);
    return 0;
}

// The first keyword of statement text, after white space and comments.
template <typename Char>
bool startsWithKeyword(std::basic_string_view<Char> text, std::string_view keyword)
{
    auto compare = [&](size_t at, std::string_view what) {
        // Comparing the size with 'at' first keeps the unsigned subtraction from wrapping.
        if (text.size() < at || text.size() - at < what.size())
            return false;
        for (size_t i = 0; i < what.size(); ++i) {
            if (text[at + i] != Char(what[i]))
                return false;
        }
        return true;
    };
    // The test against 128 keeps wide UTF-16 units away from the ctype call, where the cast would
    // cut them to one byte: U+0120 would become 0x20 and count as a space.
    auto isSpace = [](Char c) { return c < 128 && std::isspace(static_cast<unsigned char>(c)); };
    auto upper = [](Char c) { return c < 128 ? Char(std::toupper(static_cast<unsigned char>(c))) : c; };
    auto isWordChar = [](Char c) { return c >= 128 || std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    size_t at = 0;
    for (;;) {
        while (at < text.size() && isSpace(text[at]))
            ++at;
        if (compare(at, "--")) {
            size_t end = text.find(Char('\n'), at);
            at = end == std::basic_string_view<Char>::npos ? text.size() : end + 1;
        } else if (compare(at, "/*")) {
            at += 2;
            while (at < text.size() && !compare(at, "*/"))
                ++at;
            at = at < text.size() ? at + 2 : text.size();
        } else {
            break;
        }
    }
    if (text.size() - at < keyword.size())
        return false;
    // Only the text is upper-cased, so the keyword has to be passed in capitals.
    for (size_t i = 0; i < keyword.size(); ++i) {
        if (upper(text[at + i]) != Char(keyword[i]))
            return false;
    }
    size_t after = at + keyword.size();
    // The keyword must end at a word boundary: "VACUUM;" matches, "VACUUMS" does not.
    return after == text.size() || !isWordChar(text[after]);
}

SqlOutcome notOpen()
{
    SqlOutcome outcome;
    outcome.resultCode = SQLITE_ERROR;
    outcome.detailId = kDetailDatabaseNotOpen;
    outcome.setMessage(sqlDetailText(kDetailDatabaseNotOpen));
    return outcome;
}

}  // namespace

// Goes through the engine's own formatter because the standard printf has no %q or %w. The text
// belongs to the engine's allocator and is released with sqlite3_free; when memory runs out it is
// null and the result is an empty string.
std::string formatSql(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    char* text = sqlite3_vmprintf(pattern, args);
    va_end(args);
    std::string out = text ? text : "";
    sqlite3_free(text);
    return out;
}

int openFlagsForMode(std::string_view mode)
{
    if (mode == "read")
        return SQLITE_OPEN_READONLY;
    if (mode == "create")
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (mode == "update")
        return SQLITE_OPEN_READWRITE;
    return 0;
}

bool pageSizeAccepted(int openFlags, int pageSize)
{
    // A size such as 1000 passes here, being a multiple of 8 in range, although it is no power of
    // two.
    if (pageSize % 8 != 0 || pageSize < 512 || pageSize > 32768)
        return false;
    return openFlags != SQLITE_OPEN_READONLY || pageSize == 1024;
}

// Also closes the handle when a step of open fails after the engine has made one. sqlite3_close_v2
// accepts a connection with unfinalized statements and frees it once the last of them is gone.
SqlDatabase::~SqlDatabase()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

// Each failure return destroys the half-opened object and closes its handle with it, so the
// engine's message has to be copied into 'outcome' before the return.
std::unique_ptr<SqlDatabase> SqlDatabase::open(const SqlOpenRequest& request, SqlOutcome& outcome)
{
    outcome = SqlOutcome();
    // The engine would open an empty path as a temporary database.
    if (request.path.empty()) {
        outcome.resultCode = SQLITE_CANTOPEN;
        outcome.detailId = kDetailConnectionClosed;
        outcome.setMessage(sqlDetailText(kDetailConnectionClosed));
        return nullptr;
    }
    std::unique_ptr<SqlDatabase> database(new SqlDatabase());
    // Full mutex mode gives the connection a real mutex, which compileRestricted locks; without it
    // sqlite3_db_mutex would return null and the locking would do nothing.
    int flags = request.openFlags | SQLITE_OPEN_FULLMUTEX;
    // The engine refuses an in-memory database through a file layer unless
    // it may create it.
    if (request.path == kMemoryPath && (flags & SQLITE_OPEN_READWRITE))
        flags |= SQLITE_OPEN_CREATE;
    const uint8_t* key = request.key.present ? request.key.bytes.data() : nullptr;
    static const uint8_t kNoBytes = 0;
    // An empty vector may return a null data pointer, and null means no key at all. The address of
    // a static byte with length 0 keeps an empty key distinct from an absent one.
    if (request.key.present && request.key.bytes.empty())
        key = &kNoBytes;
    int rc = openCodecDatabase(request.path, flags, key, static_cast<int>(request.key.bytes.size()), &database->m_db);
    auto fail = [&](int code, int detailId, std::string_view text) {
        outcome.resultCode = code;
        outcome.detailId = detailId;
        outcome.setMessage(text);
        return nullptr;
    };
    if (rc != SQLITE_OK || !database->m_db) {
        // Without a handle there is no engine message to read, so this case takes the fixed text.
        if (rc == SQLITE_CANTOPEN || !database->m_db)
            return fail(SQLITE_CANTOPEN, kDetailConnectionClosed, sqlDetailText(kDetailConnectionClosed));
        // The keyed set-up after the open read the file and failed.
        if (request.key.present && request.fileExisted && !isDatabaseEncrypted(database->m_db))
            return fail(SQLITE_CANTOPEN, kDetailKeyForPlainDatabase, sqlDetailText(kDetailKeyForPlainDatabase));
        outcome.resultCode = rc;
        database->collectErrorDetail(outcome);
        return nullptr;
    }
    // The authorizer stays installed from here on and keeps a raw pointer to this object, which
    // does not move when the unique_ptr is handed to the caller.
    sqlite3_set_authorizer(database->m_db, &SqlDatabase::authorize, database.get());
    database->m_formatVersion = 0;
    if (request.key.present && request.fileExisted && !isDatabaseEncrypted(database->m_db))
        return fail(SQLITE_CANTOPEN, kDetailKeyForPlainDatabase, sqlDetailText(kDetailKeyForPlainDatabase));

    SqlOutcome step = database->exec("PRAGMA encoding = 'UTF-16'");
    if (step.failed()) {
        outcome = step;
        outcome.resultCode = SQLITE_CANTOPEN;
        return nullptr;
    }
    // Like the encoding, auto-vacuum has to be chosen before the first table exists; on a database
    // with tables, turning it on takes a VACUUM.
    if (request.autoCompact && database->pragmaWrite("auto_vacuum", 1) != SQLITE_OK)
        return fail(SQLITE_CANTOPEN, kDetailAutoCompactFailed, sqlDetailText(kDetailAutoCompactFailed));
    // A new file gets 1024-byte pages whatever the engine's own default;
    // then the size asked for, which the engine ignores unless it is a power
    // of two.
    if (!request.fileExisted && database->pragmaWrite("page_size", 1024) != SQLITE_OK)
        return fail(SQLITE_CANTOPEN, kDetailPageSizeFailed, sqlDetailText(kDetailPageSizeFailed));
    if (request.pageSize != 1024 && database->pragmaWrite("page_size", request.pageSize) != SQLITE_OK)
        return fail(SQLITE_CANTOPEN, kDetailPageSizeFailed, sqlDetailText(kDetailPageSizeFailed));

    // The page cache counts pages, as a connection's cacheSize does, not
    // the engine's default of a negative count of kibibytes.
    database->pragmaWrite("cache_size", 2000);

    // Reading the schema reads page 1: a wrong key or a file that is not a
    // database fails here with the engine's own result.
    sqlite3_stmt* schema = nullptr;
    // Preparing is enough, since the engine must load the schema to compile the statement; it is
    // never stepped. The length 28 is the text without its terminator. After a failed prepare the
    // statement is null, and finalizing null leaves the error in place for collectErrorDetail.
    rc = sqlite3_prepare_v2(database->m_db, "select * from sqlite_master;", 28, &schema, nullptr);
    sqlite3_finalize(schema);
    if (rc != SQLITE_OK) {
        outcome.resultCode = rc;
        database->collectErrorDetail(outcome);
        return nullptr;
    }
    database->m_formatVersion = request.fileExisted ? database->pragmaRead("user_version") : kNewDatabaseVersion;
    if (!request.fileExisted) {
        rc = database->markNewDatabaseVersion("main");
        if (rc != SQLITE_OK) {
            outcome.resultCode = rc;
            database->collectErrorDetail(outcome);
            return nullptr;
        }
    }
    return database;
}

int SqlDatabase::markNewDatabaseVersion(const std::string& schema)
{
    std::string sql = formatSql("PRAGMA \"%w\".user_version = %d", schema.c_str(), kNewDatabaseVersion);
    return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
}

SqlOutcome SqlDatabase::exec(const std::string& sql, bool collectDetail)
{
    if (!m_db)
        return notOpen();
    SqlOutcome outcome;
    outcome.resultCode = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    if (collectDetail)
        collectErrorDetail(outcome);
    return outcome;
}

// Has to run before the next engine call on the connection, since sqlite3_errmsg describes the
// most recent one. Outcomes of success, row and done are left untouched, so callers may pass them
// without checking.
void SqlDatabase::collectErrorDetail(SqlOutcome& outcome)
{
    if (!m_db || !outcome.failed())
        return;
    outcome.detailId = kDetailNone;
    outcome.setMessage(sqlite3_errmsg(m_db));
    outcome.detailArguments.clear();
}

bool SqlDatabase::refuse(int detailId, std::string text)
{
    // The first refusal of a compile is kept; later ones do not replace it. compileRestricted
    // clears it before each compile.
    if (m_refusalId == kDetailNone) {
        m_refusalId = detailId;
        m_refusalText = std::move(text);
    }
    return true;
}

// Called by the engine while it compiles a statement, once for each action the statement needs.
// SQLITE_DENY makes the whole compile fail, and compileRestricted then swaps the engine's error
// for the refusal recorded here.
int SqlDatabase::authorize(void* self, int action, const char* arg1, const char*, const char*, const char*)
{
    auto* database = static_cast<SqlDatabase*>(self);
    if (!database->m_restricted)
        return SQLITE_OK;
    // The statement's kind: its first action other than the engine's own
    // writes of the schema table (a CREATE inserts into it before it
    // reports itself).
    const bool schemaTable = arg1 && (std::strcmp(arg1, "sqlite_master") == 0 || std::strcmp(arg1, "sqlite_temp_master") == 0);
    // Recorded before the switch, so a refused statement has its first action noted too.
    if (database->m_firstAction == -1 && !schemaTable)
        database->m_firstAction = action;
    // Some actions, SQLITE_SELECT among them, come with a null first argument, which a string_view
    // must not be built from.
    const std::string_view what = arg1 ? arg1 : "";
    switch (action) {
    case SQLITE_PRAGMA:
        database->refuse(2005, "PRAGMA is not allowed in SQL.");
        return SQLITE_DENY;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        database->refuse(2053, "ATTACH is not allowed from SQL.");
        return SQLITE_DENY;
    case SQLITE_ANALYZE:
        database->refuse(2051, "ANALYZE is not allowed in SQL.");
        return SQLITE_DENY;
    case SQLITE_CREATE_VTABLE:
        database->refuse(2038, "CREATE VIRTUAL TABLE is not allowed in SQL.");
        return SQLITE_DENY;
    case SQLITE_TRANSACTION:
        // The argument names the operation, not the keyword in the text: END arrives as COMMIT.
        if (what == "BEGIN")
            database->refuse(2083, "BEGIN is not allowed in SQL.");
        else if (what == "COMMIT")
            database->refuse(2084, "COMMIT is not allowed in SQL.");
        else
            database->refuse(2085, "ROLLBACK is not allowed in SQL.");
        return SQLITE_DENY;
    case SQLITE_SAVEPOINT:
        // The engine reports the opening of a savepoint as "BEGIN". ROLLBACK TO falls into the
        // last branch and shares its detail with a plain ROLLBACK.
        if (what == "BEGIN")
            database->refuse(2506, "SAVEPOINT is not allowed in SQL.");
        else if (what == "RELEASE")
            database->refuse(2507, "RELEASE is not allowed in SQL.");
        else
            database->refuse(2085, "ROLLBACK is not allowed in SQL.");
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

// Wraps one compile in the restricted mode. The connection mutex is recursive, so the prepare call
// inside can take it again on this thread.
template <typename Compile>
SqlOutcome SqlDatabase::compileRestricted(Compile compile)
{
    SqlOutcome outcome;
    // The flag is read by the authorizer under the connection's mutex; hold
    // it so that a pragma on another thread does not compile restricted.
    sqlite3_mutex_enter(sqlite3_db_mutex(m_db));
    m_restricted = true;
    // What an earlier compile left is cleared first, or an ordinary syntax error would be reported
    // as that earlier refusal.
    m_refusalId = kDetailNone;
    m_refusalText.clear();
    m_firstAction = -1;
    outcome.resultCode = compile();
    // The flag covers this compile only. When the engine later recompiles the statement by itself
    // after a schema change, the authorizer finds the flag down and lets it pass.
    m_restricted = false;
    if (outcome.resultCode != SQLITE_OK) {
        if (m_refusalId != kDetailNone) {
            // A denied compile returns SQLITE_AUTH with a general message; callers get result 1
            // with the refusal's own id and text instead.
            outcome.resultCode = SQLITE_ERROR;
            outcome.detailId = m_refusalId;
            outcome.setMessage(m_refusalText);
        } else {
            collectErrorDetail(outcome);
        }
    }
    // Released only after the error was collected, so that another thread's call cannot replace
    // the engine's message in between.
    sqlite3_mutex_leave(sqlite3_db_mutex(m_db));
    return outcome;
}

namespace {

// VACUUM has no authorizer action of its own.
SqlOutcome refusedVacuum()
{
    SqlOutcome outcome;
    outcome.resultCode = SQLITE_ERROR;
    outcome.detailId = 2037;
    outcome.setMessage("VACUUM is not allowed from SQL.");
    return outcome;
}

}  // namespace

SqlOutcome SqlDatabase::prepareRestricted(std::string_view text, sqlite3_stmt** statement)
{
    *statement = nullptr;
    if (!m_db)
        return notOpen();
    if (startsWithKeyword(text, "VACUUM"))
        return refusedVacuum();
    // The length is passed because a string_view need not end in a zero. With a null tail pointer,
    // text after the first statement is neither compiled nor reported.
    return compileRestricted(
        [&] { return sqlite3_prepare_v2(m_db, text.data(), static_cast<int>(text.size()), statement, nullptr); });
}

SqlOutcome SqlDatabase::prepareRestricted16(std::u16string_view text, sqlite3_stmt** statement, int& firstAction)
{
    *statement = nullptr;
    firstAction = -1;
    if (!m_db)
        return notOpen();
    if (startsWithKeyword(text, "VACUUM"))
        return refusedVacuum();
    SqlOutcome outcome = compileRestricted([&] {
        // The engine wants the length in bytes, two per UTF-16 unit: 10 units give 20.
        return sqlite3_prepare16_v2(m_db, text.data(), static_cast<int>(text.size() * 2), statement, nullptr);
    });
    firstAction = m_firstAction;
    return outcome;
}

int SqlDatabase::pragmaRead(std::string_view name)
{
    int value = 0;
    if (!m_db)
        return value;
    std::string sql = "PRAGMA " + std::string(name);
    sqlite3_exec(m_db, sql.c_str(), storeFirstColumn, &value, nullptr);
    return value;
}

int SqlDatabase::pragmaWrite(std::string_view name, int value)
{
    if (!m_db)
        return SQLITE_MISUSE;
    std::string sql = "PRAGMA " + std::string(name) + " = " + std::to_string(value);
    return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
}

bool SqlDatabase::inTransaction() const
{
    // A deferred BEGIN holds no read or write lock until the first access,
    // but the transaction is open all the same.
    return m_db && (!sqlite3_get_autocommit(m_db) || sqlite3_txn_state(m_db, nullptr) != SQLITE_TXN_NONE);
}

void SqlDatabase::rollbackIfInTransaction()
{
    // The result is dropped on purpose of the test: a running read in autocommit mode also counts
    // as a transaction, and there the engine answers "rollback" with an error that changes
    // nothing.
    if (inTransaction())
        sqlite3_exec(m_db, "rollback;", nullptr, nullptr, nullptr);
}

// May be called from a thread other than the one running the statement, but the connection must
// not be closed while the call runs.
void SqlDatabase::interrupt()
{
    if (m_db)
        sqlite3_interrupt(m_db);
}

SqlOutcome SqlDatabase::attach(const std::string& path, const std::string& name, const SqlKey& key, bool fileExisted,
                               bool debuggerObject)
{
    if (!m_db)
        return notOpen();
    SqlOutcome outcome;
    // ATTACH with an empty path would make the engine create a temporary database, so it is turned
    // away before the engine sees it.
    if (path.empty()) {
        outcome.resultCode = SQLITE_CANTOPEN;
        outcome.setMessage("unable to open database");
        return outcome;
    }
    static const uint8_t kNoBytes = 0;
    // As in open, a present but empty key is passed as a non-null pointer with length 0.
    const uint8_t* bytes = key.present ? (key.bytes.empty() ? &kNoBytes : key.bytes.data()) : nullptr;
    AttachResult result = attachCodecDatabase(m_db, path, name, bytes, static_cast<int>(key.bytes.size()));
    outcome.resultCode = result.resultCode;
    if (outcome.failed()) {
        // An attach that could not open its file counts as "cannot open".
        if (outcome.resultCode == SQLITE_ERROR)
            outcome.resultCode = SQLITE_CANTOPEN;
        outcome.detailId = result.detailId;
        if (result.detailId == kDetailAttachCannotOpen) {
            std::string fileName = attachFileNameOf(path, debuggerObject);
            outcome.setMessage(attachOpenFailureDetail(result.message, fileName));
            outcome.detailArguments = { fileName };
        } else {
            outcome.setMessage(result.message);
        }
        return outcome;
    }
    if (!fileExisted) {
        // A new attached file gets the small pages of a new main file.
        std::string pageSize = formatSql("PRAGMA \"%w\".page_size = 1024", name.c_str());
        // Has to come before markNewDatabaseVersion, whose write fixes the page size of the new
        // file.
        outcome.resultCode = sqlite3_exec(m_db, pageSize.c_str(), nullptr, nullptr, nullptr);
        if (outcome.resultCode == SQLITE_OK)
            outcome.resultCode = markNewDatabaseVersion(name);
        // Does nothing when both steps succeeded.
        collectErrorDetail(outcome);
    }
    return outcome;
}

SqlOutcome SqlDatabase::detach(const std::string& name)
{
    // %q doubles single quotes inside the literal: the name it's is sent as 'it''s'.
    return exec(formatSql("detach '%q';", name.c_str()));
}

bool SqlDatabase::setColumnNameStyle(std::string_view style, int& styleOut)
{
    styleOut = style == "short" ? 1 : style == "long" ? 2 : 0;
    if (!m_db)
        return false;
    return pragmaWrite("short_column_names", styleOut == 1) == SQLITE_OK &&
           pragmaWrite("full_column_names", styleOut == 2) == SQLITE_OK;
}

int SqlDatabase::reencrypt(const std::vector<uint8_t>& key)
{
    return rekeyDatabase(m_db, key.data(), static_cast<int>(key.size()));
}

// Closing a database that is already closed returns a success outcome.
SqlOutcome SqlDatabase::close(int contentVersion)
{
    SqlOutcome outcome;
    if (!m_db)
        return outcome;
    // The update hook is removed first, so its receiver gets no more calls from this connection.
    sqlite3_update_hook(m_db, nullptr, nullptr);
    if (inTransaction())
        sqlite3_exec(m_db, versions::closeCommitsTransaction(contentVersion) ? "commit;" : "rollback;", nullptr, nullptr, nullptr);
    // sqlite3_close refuses with SQLITE_BUSY while statements are unfinalized and leaves the
    // handle valid, which is why the message can still be read before sqlite3_close_v2 takes over.
    outcome.resultCode = sqlite3_close(m_db);
    if (outcome.resultCode != SQLITE_OK) {
        collectErrorDetail(outcome);
        // Still prepared statements: the handle goes with the last of them.
        sqlite3_close_v2(m_db);
    }
    // Set in both cases, so the destructor does not close the handle a second time.
    m_db = nullptr;
    return outcome;
}

}  // namespace storage::sql
