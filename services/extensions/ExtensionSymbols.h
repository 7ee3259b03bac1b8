#pragma once
// The program's table of extension entry points: one row per initializer
// and finalizer of every extension compiled into the program, under its
// name and under "<id>_<name>", ended by a row without a name. The table is
// generated at build time (qx_extension_symbols in cmake/Extensions.cmake)
// into the program that carries the extensions; a program without one has
// an empty table.

#include <string_view>

namespace services {

struct ExtensionSymbol {
    const char* name;      // null ends the table
    void (*function)();
};

// The first row whose name equals 'name', comparing at most the first 120
// characters; null when none does.
void (*lookupExtensionSymbol(std::string_view name))();

// The rows in use (the generated ones, or an empty table).
const ExtensionSymbol* extensionSymbolRows();

} // namespace services
