#pragma once
// Reading describeType's XML trees in tests: compact text, attributes,
// the member element of a name and the first child element of a name.

#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/e4x/E4XNode.h"
#include "vm/builtins/e4x/E4XSerializer.h"
#include "vm/builtins/e4x/XMLSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace qorex::test {

inline std::string compactXml(OxmCore* core, const E4XNode* node)
{
    XMLSettings compact;
    compact.prettyPrinting = false;
    return utf8Of(e4xToXMLString(core, node, compact));
}

// The attribute's value, or "<none>".
inline std::string attributeOf(const E4XNode* e, const char* name)
{
    for (uint32_t i = 0; i < e->attributeCount(); ++i) {
        if (utf8Of(e->attributeAt(i)->localName()) == name)
            return utf8Of(e->attributeAt(i)->getValue());
    }
    return "<none>";
}

// The first child element whose name attribute is 'name' and, when 'uri' is
// given, whose uri attribute is 'uri' (a failure, and the parent, when there is none).
inline const E4XNode* memberNamed(const E4XNode* parent, const char* name, const char* uri = nullptr)
{
    for (uint32_t i = 0; i < parent->childCount(); ++i) {
        const E4XNode* child = parent->childAt(i);
        if (attributeOf(child, "name") == name && (!uri || attributeOf(child, "uri") == uri))
            return child;
    }
    ADD_FAILURE() << "no member " << name << (uri ? " in " : "") << (uri ? uri : "");
    return parent;
}

// The first child element called 'elementName', or null.
inline const E4XNode* childNamed(const E4XNode* parent, const char* elementName)
{
    for (uint32_t i = 0; i < parent->childCount(); ++i) {
        if (utf8Of(parent->childAt(i)->localName()) == elementName)
            return parent->childAt(i);
    }
    return nullptr;
}

} // namespace qorex::test
