// Statement text from scripts: compiled in the restricted mode on an open
// in-memory database with a table. Comments, keywords in any case and
// truncated statements must give a statement or an error with its detail,
// never a crash; a refused statement leaves no statement behind, and what
// compiles is never one of the refused kinds.

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "storage/sql/engine/SqlDatabase.h"

namespace {

storage::sql::SqlDatabase& database()
{
    static std::unique_ptr<storage::sql::SqlDatabase> db = [] {
        storage::sql::SqlOpenRequest request;
        request.path = ":memory:";
        storage::sql::SqlOutcome outcome;
        auto opened = storage::sql::SqlDatabase::open(request, outcome);
        if (!opened)
            std::abort();
        opened->exec("create table t(a, b);");
        return opened;
    }();
    return *db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    sqlite3_stmt* statement = nullptr;
    storage::sql::SqlOutcome outcome = database().prepareRestricted(text, &statement);
    if (outcome.resultCode != SQLITE_OK && statement)
        std::abort();
    if (outcome.detailId >= 2000 && (outcome.resultCode != SQLITE_ERROR || outcome.message.empty()))
        std::abort();
    if (statement) {
        int rows = 0;
        while (rows++ < 100 && sqlite3_step(statement) == SQLITE_ROW) { }
        sqlite3_finalize(statement);
        // No statement that compiled may open a transaction.
        if (!sqlite3_get_autocommit(database().handle()))
            std::abort();
    }
    database().rollbackIfInTransaction();
    return 0;
}
