#pragma once
// The legacy XML classes (class 253): XMLNode and XML construction, the
// node methods (cloneNode to the namespace lookups) and the document
// methods (createElement, createTextNode, parseXML), and the construction
// of a load-variables object.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace legacy {

class ScriptObject;

class XMLNatives final : public NativeHandler {
public:
    static constexpr uint32_t kClassId = 253;
    enum Method : int32_t {
        kNodeConstructor = 0,
        kCloneNode,
        kRemoveNode,
        kInsertBefore,
        kAppendChild,
        kHasChildNodes,
        kToString,
        kNamespaceForPrefix,
        kPrefixForNamespace,
        kDocumentConstructor,
        kCreateElement,
        kCreateTextNode,
        kParseXML,
        kLoadVariablesConstructor,
    };
    // The kind of a load-variables object.
    static constexpr uint8_t kLoadVariablesKind = 25;

    void call(NativeCall& call) override;
};

// Makes 'object' (plain, or an XML or XMLNode object) an XML document
// parsed from UTF-8 'text' with the heap's content version, with its
// property lists offered; false for any other object.
bool makeXmlDocument(ScriptHeap& heap, ScriptObject* object, std::string_view text);
// The text of an XML document or node object (UTF-8); empty for anything
// else.
std::string xmlTextOf(ScriptHeap& heap, ScriptObject* object);

} // namespace legacy
