#pragma once
// The SQL error tables: the runtime error id of an engine result code (its
// message is the player's table's), the operation names, and the detail ids and
// texts that the runtime assigns itself (the engine's own failures carry
// detail id -1 and the engine's English message).

#include <cstdint>
#include <string>
#include <string_view>

namespace storage::sql {

// The result the re-encryption returns for a database that is not encrypted;
// not a code of the engine.
inline constexpr int kResultNotEncrypted = 102;

// The runtime error id of an engine result code (#3115 ...), -1 when the
// code has none (9, 12, 100, 101, ...).
int sqlErrorIdForResultCode(int resultCode);

// The operations an error names; the value is the op code's text.
enum class SqlOperation : uint8_t {
    Analyze,
    Attach,
    Begin,
    Close,
    Commit,
    Compact,
    Deanalyze,
    Detach,
    Execute,
    Open,
    Reencrypt,
    ReleaseSavepoint,
    Rollback,
    RollbackToSavepoint,
    Schema,
    SetSavepoint,
};
inline constexpr int kSqlOperationCount = 16;

// "analyze", "attach", ..., "setSavepoint".
std::string_view sqlErrorOperationName(SqlOperation op);

// The detail ids the runtime assigns itself.
enum SqlDetailId : int {
    kDetailConnectionClosed = 1001,
    kDetailDatabaseNotOpen = 1002,
    kDetailParametersNotInSql = 1003,
    kDetailParameterCountMismatch = 1004,
    kDetailAutoCompactFailed = 1005,
    kDetailPageSizeFailed = 1006,
    kDetailSchemaObjectOfTypeMissing = 1007,
    kDetailSchemaObjectMissing = 1008,
    kDetailNoSchemaObjectsOfType = 1009,
    kDetailNoSchemaObjects = 1010,
    kDetailKeyForPlainDatabase = 1011,
    // The engine's detail id for a file ATTACH could not open.
    kDetailAttachCannotOpen = 2201,
    // A build whose engine reports no detail ids.
    kDetailNone = -1,
};

// The fixed texts of the runtime's detail ids (1001, 1002, 1005, 1006, 1011).
// The schema ids are built below; the parameter ids 1003 and 1004 by the
// parameter resolution; any other id gives an empty text.
std::string_view sqlDetailText(int detailId);

// 1007 to 1010; an empty 'type' or 'name' picks the id without it.
int schemaNotFoundDetailId(std::string_view name, std::string_view type);
std::string schemaNotFoundDetail(std::string_view name, std::string_view type, std::string_view database);

// The detail text of a failed OPEN or ATTACH whose engine detail is 2201:
// "<engine message>: '<file name>'", where the file name is the whole path
// with the debugger object, else the text after its last "/" or ":".
std::string attachFileNameOf(std::string_view path, bool debuggerObject);
std::string attachOpenFailureDetail(std::string_view engineMessage, std::string_view fileName);

}  // namespace storage::sql
