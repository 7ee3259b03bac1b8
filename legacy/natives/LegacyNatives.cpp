#include "legacy/natives/LegacyNatives.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"

#include <limits>

namespace legacy {

LegacyNatives::LegacyNatives(NativeCallPath& path, base::FastRandomState& random)
    : m_tv(m_table)
    , m_attributes(1, m_table, path)
    , m_constructing(2, m_table, path)
    , m_conversions(3, m_table, path)
    , m_binding(4, m_table, path)
    , m_redraw(9, m_table, path)
    , m_text(100, path)
    , m_case(102, path)
    , m_math(random)
    , m_objects(path)
    , m_arrays(path)
    , m_external(path)
    , m_styleSheets(path)
    , m_system(m_table, path)
{
    m_table.bind(1, m_attributes);
    m_table.bind(2, m_constructing);
    m_table.bind(3, m_conversions);
    m_table.bind(4, m_binding);
    m_table.bind(9, m_redraw);
    m_table.bind(100, m_text);
    m_table.bind(102, m_case);
    m_table.bind(200, m_math);
    m_table.bind(ObjectNatives::kClassId, m_objects);
    m_table.bind(NumberNatives::kClassId, m_numbers);
    m_table.bind(BooleanNatives::kClassId, m_booleans);
    m_table.bind(DateNatives::kClassId, m_dates);
    m_table.bind(ArrayNatives::kClassId, m_arrays);
    m_table.bind(StringNatives::kClassId, m_strings);
    m_table.bind(XMLNatives::kClassId, m_xml);
    m_table.bind(ExternalInterfaceNatives::kClassId, m_external);
    m_table.bind(XMLTokensNatives::kClassId, m_xmlTokens);
    m_table.bind(StyleSheetNatives::kClassId, m_styleSheets);
    m_namedRows.bindTo(m_table);
}

std::vector<LibraryError> LegacyNatives::makeGlobalObjects(ScriptHeap& heap)
{
    ScriptObject* global = heap.global();
    m_tv.install(global);
    // Object first (its prototype has no prototype), then Function, whose
    // prototype's is Object's; Object then takes Function's class members.
    ScriptAtom object, function;
    makeNativeFunction(heap, m_table, ObjectNatives::kClassId, ObjectNatives::kConstructor, true, object);
    global->setMemberByName("Object", object);
    makeNativeFunction(heap, m_table, ObjectNatives::kClassId, ObjectNatives::kConstructor, true, function);
    global->setMemberByName("Function", function);
    ScriptObject* objectClass = object.objectValue();
    objectClass->setMemberByName("constructor", function);
    objectClass->setMemberByName("__proto__", function.objectValue()->getMember("prototype"), ScriptVariable::kHiddenBelow6);
    function.objectValue()->setMemberByName("constructor", function);
    global->setMemberByName("NaN", heap.number(std::numeric_limits<double>::quiet_NaN()));
    global->setMemberByName("Infinity", heap.number(std::numeric_limits<double>::infinity()));
    m_system.install(heap);
    return applyLegacyLibrary(heap, m_table, legacyLibraryText());
}

} // namespace legacy
