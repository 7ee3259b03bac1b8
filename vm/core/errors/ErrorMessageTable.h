#pragma once
// Tables of error ids and their message templates. A template is UTF-8 text
// that may contain the placeholders %1, %2 and %3. Tables are read-only data
// built with the program; one table holds one language (only English exists).
//
// Invariant of every table: 'ids' is sorted by id ascending without
// duplicates. Lookups never read outside 'ids' or 'messages', even when an
// entry's message index is out of range (such an entry is treated as absent).

#include <cstdint>
#include <span>

namespace qorex {

struct ErrorIdEntry {
    int32_t id;
    int32_t messageIndex;
};

struct ErrorMessageTable {
    std::span<const ErrorIdEntry> ids;
    std::span<const char* const> messages;
};

// Tables searched in order; the first that has an id gives its template. The
// player puts its own table in front of the VM's.
using ErrorMessageTables = std::span<const ErrorMessageTable* const>;

// The VM's own table: 166 ids from 1000 to 3735, English.
const ErrorMessageTable& vmErrorMessageTable();

// Just the VM's table, for cores without tables of their own.
ErrorMessageTables vmErrorMessageTables();

// Binary search of one table: the template of 'id', or null when absent.
const char* findErrorMessage(int32_t id, const ErrorMessageTable& table);

// The template of 'id' from the first of 'tables' that has it, or null.
const char* findErrorMessage(int32_t id, ErrorMessageTables tables);

} // namespace qorex
