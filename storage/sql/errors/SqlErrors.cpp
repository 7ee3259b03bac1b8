/*
 * Maps engine result codes, operations and detail ids to error ids and texts by way of constant
 * tables. The operation names and detail texts are found by position, so their order has to follow
 * the enums in the header. Texts with "%s" go through fill, and schemaNotFoundDetail takes its id
 * from schemaNotFoundDetailId, so that the id reported and the text built for it agree.
 */
#include "storage/sql/errors/SqlErrors.h"

#include <array>

namespace storage::sql {

namespace {

struct ResultMapping {
    int resultCode;
    int errorId;
};

// The size has to match the entries: a slot left over would be {0, 0}, and result 0 would then get
// error id 0 instead of -1.
constexpr std::array<ResultMapping, 26> kResultMappings = {{
    {1, 3115}, {2, 3116}, {3, 3117}, {4, 3118}, {5, 3119}, {6, 3120},
    {7, 3121}, {8, 3122}, {10, 3128}, {11, 3123}, {13, 3124}, {14, 3125},
    {15, 3126}, {16, 3127}, {17, 3129}, {18, 3130}, {19, 3131}, {20, 3132},
    {21, 3133}, {22, 3134}, {23, 3135}, {24, 3136}, {25, 3137}, {26, 3138},
    {kResultNotEncrypted, 3143},
    // Sentinel kept out of the lookups by its code.
    {-1, -1},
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
        // Arguments are not scanned again, so a "%s" inside a name stays as it is. A "%s" with no
        // argument left is copied unchanged.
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

std::string_view sqlErrorOperationName(SqlOperation op)
{
    size_t index = static_cast<size_t>(op);
    return index < kOperationNames.size() ? kOperationNames[index] : std::string_view();
}

std::string_view sqlDetailText(int detailId)
{
    // The ids are listed one by one because the table also has slots for 1003, 1004 and 1007 to
    // 1010, whose texts are not to be answered from here.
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
    // A name without a type gives 1008, a type without a name 1009, and neither of them 1010.
    if (!name.empty())
        return type.empty() ? kDetailSchemaObjectMissing : kDetailSchemaObjectOfTypeMissing;
    return type.empty() ? kDetailNoSchemaObjects : kDetailNoSchemaObjectsOfType;
}

std::string schemaNotFoundDetail(std::string_view name, std::string_view type, std::string_view database)
{
    int id = schemaNotFoundDetailId(name, type);
    std::string_view format = kDetailTexts[static_cast<size_t>(id - 1001)];
    // The arguments stand in the order of the "%s" in each format.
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
    // "app:/data/x.db" gives "x.db". A path with neither character is returned whole, and one
    // ending in "/" gives an empty name.
    size_t cut = path.find_last_of("/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string attachOpenFailureDetail(std::string_view engineMessage, std::string_view fileName)
{
    return fill("%s: '%s'", {engineMessage, fileName});
}

}  // namespace storage::sql
