/*
 * Pins the numbers and texts that SQL failures are reported with. A result code maps to an error
 * id whose message comes from the player's message tables, while detail ids have their own texts,
 * either fixed or built from arguments. Lookups of unknown values are checked too: they give -1 or
 * an empty string. The ids and wordings are written out as literals, so a change to any of those
 * listed makes a test fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "player/vm/messages/PlayerErrorMessages.h"
#include "storage/sql/errors/SqlErrors.h"

namespace storage::sql {
namespace {

// The message of an id is the player's table's.
TEST(SqlErrors, ResultCodesMapToTheirIdsAndMessages)
{
    struct Case {
        int code;
        int id;
        const char* message;
    };
    // No single offset fits: 1, 5 and 8 map to 3114 + code, 13, 14 and 16 to 3111 + code, 17 and
    // 26 to 3112 + code. For example 14 gives 3125 and 17 gives 3129.
    const Case cases[] = {
        {1, 3115, "SQL Error."},
        {5, 3119, "Database file is currently locked."},
        {8, 3122, "Attempt to write a readonly database."},
        // 10 and 11 are out of step with the ids on either side.
        {10, 3128, "Disk I/O error occurred."},
        {11, 3123, "Database disk image is malformed."},
        {13, 3124, "Insertion failed because database is full."},
        {14, 3125, "Unable to open the database file."},
        {16, 3127, "Database is empty."},
        {17, 3129, "The database schema changed."},
        {26, 3138, "File opened is not a database file."},
        {102, 3143, "Unencrypted databases may not be reencrypted."},
        // Interrupted, not found, row and done have no id.
        {9, -1, ""},
        {12, -1, ""},
        {100, -1, ""},
        {101, -1, ""},
        {0, -1, ""},
        {-1, -1, ""},
        {27, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sqlErrorIdForResultCode(c.code), c.id) << c.code;
        // An id of -1 has no entry and the lookup gives null, which becomes an empty string so
        // that one comparison serves all rows.
        const char* message = qorex::findErrorMessage(c.id, coreplayer::playerErrorMessageTables());
        EXPECT_STREQ(message ? message : "", c.message) << c.code;
    }
    // Every code 1..26 except 9 and 12 has a distinct id in 3115..3138.
    std::vector<int> seen;
    // Leaving out 9 and 12 makes 24 codes, and 3115 to 3138 is 24 ids. With no id repeated, every
    // id in the range is used exactly once.
    for (int code = 1; code <= 26; ++code) {
        int id = sqlErrorIdForResultCode(code);
        if (code == 9 || code == 12) {
            EXPECT_EQ(id, -1);
            continue;
        }
        EXPECT_GE(id, 3115);
        EXPECT_LE(id, 3138);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 0) << code;
        seen.push_back(id);
    }
}

TEST(SqlErrors, OperationNames)
{
    EXPECT_EQ(sqlErrorOperationName(SqlOperation::Analyze), "analyze");
    EXPECT_EQ(sqlErrorOperationName(SqlOperation::Execute), "execute");
    EXPECT_EQ(sqlErrorOperationName(SqlOperation::Reencrypt), "reencrypt");
    EXPECT_EQ(sqlErrorOperationName(SqlOperation::ReleaseSavepoint), "releaseSavepoint");
    EXPECT_EQ(sqlErrorOperationName(SqlOperation::RollbackToSavepoint), "rollbackToSavepoint");
    EXPECT_EQ(sqlErrorOperationName(SqlOperation::SetSavepoint), "setSavepoint");
    // A value past the last operation gives an empty name instead of reading beyond the known
    // ones.
    EXPECT_EQ(sqlErrorOperationName(static_cast<SqlOperation>(kSqlOperationCount)), "");
}

TEST(SqlErrors, DetailTexts)
{
    EXPECT_EQ(sqlDetailText(kDetailConnectionClosed), "Connection closed.");
    EXPECT_EQ(sqlDetailText(kDetailDatabaseNotOpen), "Database must be open to perform this operation.");
    EXPECT_EQ(sqlDetailText(kDetailAutoCompactFailed), "Auto compact could not be turned on.");
    EXPECT_EQ(sqlDetailText(kDetailPageSizeFailed), "The pageSize value could not be set.");
    EXPECT_EQ(sqlDetailText(kDetailKeyForPlainDatabase),
              "An encryption key cannot be specified when the database is not encrypted.");
    // The slots of the ids built from arguments are not fixed texts.
    EXPECT_EQ(sqlDetailText(kDetailParametersNotInSql), "");
    EXPECT_EQ(sqlDetailText(kDetailParameterCountMismatch), "");
    // Ids without a text, negative ones included, give an empty string, so a caller can tell that
    // there is nothing to show.
    EXPECT_EQ(sqlDetailText(1000), "");
    EXPECT_EQ(sqlDetailText(1012), "");
    EXPECT_EQ(sqlDetailText(-1), "");
}

TEST(SqlErrors, SchemaDetailsPickTheIdByWhatWasAsked)
{
    struct Case {
        const char* name;
        const char* type;
        int id;
        const char* text;
    };
    // An empty name or type means that it was not asked for, and the four combinations have an id
    // each. In the last row, a filler that searched its own output again would put 'main' in place
    // of the name.
    const Case cases[] = {
        {"t", "table", 1007, "The schema object with name 't' of type 'table' in database 'main' was not found."},
        {"t", "", 1008, "The schema object with name 't' in database 'main' was not found."},
        {"", "view", 1009, "No schema objects with type 'view' in database 'main' were found."},
        {"", "", 1010, "No schema objects in database 'main' were found."},
        // A "%s" inside an argument is copied, not filled.
        {"%s", "", 1008, "The schema object with name '%s' in database 'main' was not found."},
    };
    for (const Case& c : cases) {
        // The id and the text are chosen by separate calls from the same arguments, so both are
        // checked to keep them in step.
        EXPECT_EQ(schemaNotFoundDetailId(c.name, c.type), c.id);
        EXPECT_EQ(schemaNotFoundDetail(c.name, c.type, "main"), c.text);
    }
}

TEST(SqlErrors, AttachFailureNamesTheFile)
{
    // Without the flag only the part after the last separator is kept, and a colon counts as one,
    // so app:x.db gives x.db. A path ending in a slash gives an empty name.
    EXPECT_EQ(attachFileNameOf("/some/dir/x.db", false), "x.db");
    EXPECT_EQ(attachFileNameOf("/some/dir/x.db", true), "/some/dir/x.db");
    EXPECT_EQ(attachFileNameOf("app:x.db", false), "x.db");
    EXPECT_EQ(attachFileNameOf("x.db", false), "x.db");
    EXPECT_EQ(attachFileNameOf("/dir/", false), "");
    // The engine's message is kept as it is, with the quoted name added after a colon.
    EXPECT_EQ(attachOpenFailureDetail("unable to open database", "x.db"), "unable to open database: 'x.db'");
}

}  // namespace
}  // namespace storage::sql
