#pragma once
// The registry of character-set names: case-insensitive name to Windows code
// page, and code page back to a name. Built once with the process globals and
// only read afterwards, so lookups need no lock.

#include <cstdint>
#include <memory>

namespace base {

class StringHashTable;

class CharsetTable {
public:
    // Inserts every name of kCharsetNames, in list order, into a table of 15
    // initial buckets that compares keys ignoring ASCII case.
    CharsetTable();
    ~CharsetTable();
    CharsetTable(const CharsetTable&) = delete;
    CharsetTable& operator=(const CharsetTable&) = delete;

    // The code page of 'name' ignoring ASCII case; -1 when unknown.
    int32_t codePageForName(const char* name) const;

    // The first name, in the table's iteration order, registered for
    // 'codePage'; null when none is.
    const char* nameForCodePage(int32_t codePage) const;

private:
    std::unique_ptr<StringHashTable> m_names;
};

} // namespace base
