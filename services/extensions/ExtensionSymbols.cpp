// The lookup of extension entry points by name in the program's table.

#include "services/extensions/ExtensionSymbols.h"

#include <algorithm>

// Defined by the generated table of a program that carries extensions.
extern "C" const services::ExtensionSymbol qx_extension_symbols[] __attribute__((weak));

namespace services {

namespace {

constexpr size_t kComparedCharacters = 120;
constexpr ExtensionSymbol kNoRows[] = { { nullptr, nullptr } };

} // namespace

const ExtensionSymbol* extensionSymbolRows()
{
    const ExtensionSymbol* rows = qx_extension_symbols;
    return rows ? rows : kNoRows;
}

void (*lookupExtensionSymbol(std::string_view name))()
{
    const std::string_view wanted = name.substr(0, std::min(name.size(), kComparedCharacters));
    for (const ExtensionSymbol* row = extensionSymbolRows(); row->name; ++row) {
        std::string_view rowName(row->name);
        if (rowName.substr(0, std::min(rowName.size(), kComparedCharacters)) == wanted)
            return row->function;
    }
    return nullptr;
}

} // namespace services
