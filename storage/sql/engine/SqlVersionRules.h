#pragma once
// The version rules of the database connection, by name. All take the
// calling content's version.

#include <cstdint>

namespace storage::sql::versions {

// Closing a connection inside a transaction commits it (later content rolls it back).
inline bool closeCommitsTransaction(int32_t contentVersion) { return contentVersion <= 9; }

} // namespace storage::sql::versions
