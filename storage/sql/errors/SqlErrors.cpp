#include "storage/sql/errors/SqlErrors.h"

#include <array>

namespace storage::sql {

namespace {

struct ResultMapping {
    int resultCode;
    int errorId;
    std::string_view message;
};

constexpr std::array<ResultMapping, 26> kResultMappings = {{
    {1, 3115, "SQL Error."},
    {2, 3116, "An internal logic error occurred."},
    {3, 3117, "Access permission denied."},
    {4, 3118, "Operation aborted."},
    {5, 3119, "Database file is currently locked."},
    {6, 3120, "Table is locked."},
    {7, 3121, "Out of memory."},
    {8, 3122, "Attempt to write a readonly database."},
    {10, 3128, "Disk I/O error occurred."},
    {11, 3123, "Database disk image is malformed."},
    {13, 3124, "Insertion failed because database is full."},
    {14, 3125, "Unable to open the database file."},
    {15, 3126, "Database lock protocol error."},
    {16, 3127, "Database is empty."},
    {17, 3129, "The database schema changed."},
    {18, 3130, "Too much data for one row of a table."},
    {19, 3131, "Abort due to constraint violation."},
    {20, 3132, "Data type mismatch."},
    {21, 3133, "An internal error occurred."},
    {22, 3134, "Feature not supported on this operating system."},
    {23, 3135, "Authorization denied."},
    {24, 3136, "Auxiliary database format error."},
    {25, 3137, "An index specified for a parameter was out of range."},
    {26, 3138, "File opened is not a database file."},
    {kResultNotEncrypted, 3143, "Unencrypted databases may not be reencrypted."},
    // Sentinel kept out of the lookups by its code.
    {-1, -1, ""},
}};

constexpr std::array<std::string_view, kSqlOperationCount> kOperationNames = {
    "analyze", "attach",   "begin",     "close",            "commit",   "compact",
    "deanalyze", "detach", "execute",   "open",             "reencrypt", "releaseSavepoint",
    "rollback", "rollbackToSavepoint", "schema", "setSavepoint",
};

// Indexed by detail id - 1001; the slots of the ids built from arguments
// hold the table's unused texts.
constexpr std::array<std::string_view, 11> kDetailTexts = {
    "Connection closed.",
    "Database must be open to perform this operation.",
    "Parameter mismatch missing parameters",
    "Parameter mismatch missing values.",
    "Auto compact could not be turned on.",
    "The pageSize value could not be set.",
    "The schema object with name '%s' of type '%s' in database '%s' was not found.",
    "The schema object with name '%s' in database '%s' was not found.",
    "No schema objects with type '%s' in database '%s' were found.",
    "No schema objects in database '%s' were found.",
    "An encryption key cannot be specified when the database is not encrypted.",
};

// Fills each "%s" of 'format' with the next argument.
std::string fill(std::string_view format, std::initializer_list<std::string_view> args)
{
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next != args.end()) {
            out += *next++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

int sqlErrorIdForResultCode(int resultCode)
{
    for (const ResultMapping& m : kResultMappings) {
        if (m.resultCode == resultCode && m.resultCode >= 0)
            return m.errorId;
    }
    return -1;
}

std::string_view sqlErrorMessageText(int errorId)
{
    for (const ResultMapping& m : kResultMappings) {
        if (m.errorId == errorId && m.errorId >= 0)
            return m.message;
    }
    return {};
}

std::string_view sqlErrorOperationName(SqlOperation op)
{
    size_t index = static_cast<size_t>(op);
    return index < kOperationNames.size() ? kOperationNames[index] : std::string_view();
}

std::string_view sqlDetailText(int detailId)
{
    switch (detailId) {
    case kDetailConnectionClosed:
    case kDetailDatabaseNotOpen:
    case kDetailAutoCompactFailed:
    case kDetailPageSizeFailed:
    case kDetailKeyForPlainDatabase:
        return kDetailTexts[static_cast<size_t>(detailId - 1001)];
    default:
        return {};
    }
}

int schemaNotFoundDetailId(std::string_view name, std::string_view type)
{
    if (!name.empty())
        return type.empty() ? kDetailSchemaObjectMissing : kDetailSchemaObjectOfTypeMissing;
    return type.empty() ? kDetailNoSchemaObjects : kDetailNoSchemaObjectsOfType;
}

std::string schemaNotFoundDetail(std::string_view name, std::string_view type, std::string_view database)
{
    int id = schemaNotFoundDetailId(name, type);
    std::string_view format = kDetailTexts[static_cast<size_t>(id - 1001)];
    switch (id) {
    case kDetailSchemaObjectOfTypeMissing:
        return fill(format, {name, type, database});
    case kDetailSchemaObjectMissing:
        return fill(format, {name, database});
    case kDetailNoSchemaObjectsOfType:
        return fill(format, {type, database});
    default:
        return fill(format, {database});
    }
}

std::string attachFileNameOf(std::string_view path, bool debuggerObject)
{
    if (debuggerObject)
        return std::string(path);
    size_t cut = path.find_last_of("/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string attachOpenFailureDetail(std::string_view engineMessage, std::string_view fileName)
{
    return fill("%s: '%s'", {engineMessage, fileName});
}

}  // namespace storage::sql
