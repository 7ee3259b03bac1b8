#pragma once
// One player's built-in classes: the class table with the handlers of the
// classes built here bound to their rows, and the global objects made from
// them (TVnative, TVconstructor, Object, Function, NaN, Infinity, System
// with its capabilities, NetConnection and SharedObject, then the library's
// bindings). The player binds the rows of its own classes (the capabilities
// query of class 11 among them) to the table before it makes the globals.

#include "legacy/natives/ArrayNatives.h"
#include "legacy/natives/CoreNatives.h"
#include "legacy/natives/DateNatives.h"
#include "legacy/natives/ExternalInterfaceNatives.h"
#include "legacy/natives/GlobalNatives.h"
#include "legacy/natives/LegacyLibrary.h"
#include "legacy/natives/NamedClassRows.h"
#include "legacy/natives/NativeClassTable.h"
#include "legacy/natives/StringNatives.h"
#include "legacy/natives/StyleSheetNatives.h"
#include "legacy/natives/SystemObjects.h"
#include "legacy/natives/TVNatives.h"
#include "legacy/natives/XMLNatives.h"
#include "legacy/natives/XMLTokensNatives.h"

#include <vector>

namespace base {
struct FastRandomState;
}

namespace legacy {

class NativeCallPath;
class ScriptObject;

class LegacyNatives {
public:
    // 'path' and 'random' outlive this; every function made of these
    // handlers must be gone before they are.
    LegacyNatives(NativeCallPath& path, base::FastRandomState& random);
    LegacyNatives(const LegacyNatives&) = delete;
    LegacyNatives& operator=(const LegacyNatives&) = delete;

    NativeClassTable& table() { return m_table; }

    // Makes the global objects on the heap's `_global` (a ScriptHeap::
    // GlobalScope gives another security context's); the library lines
    // that could not be applied.
    std::vector<LibraryError> makeGlobalObjects(ScriptHeap& heap);

private:
    NativeClassTable m_table;
    TVNatives m_tv;
    BindingNatives m_attributes, m_constructing, m_conversions, m_binding, m_redraw;
    TextNatives m_text, m_case;
    MathNatives m_math;
    ObjectNatives m_objects;
    NumberNatives m_numbers;
    BooleanNatives m_booleans;
    DateNatives m_dates;
    ArrayNatives m_arrays;
    StringNatives m_strings;
    XMLNatives m_xml;
    ExternalInterfaceNatives m_external;
    XMLTokensNatives m_xmlTokens;
    StyleSheetNatives m_styleSheets;
    SystemObjects m_system;
    NamedClassRows m_namedRows;
};

} // namespace legacy
