#include "legacy/objects/XmlPayloads.h"

#include "legacy/objects/ScriptObject.h"

namespace legacy {

namespace {

void attach(const ScriptAtom& value, void* payload, uint8_t kind)
{
    ScriptObject* object = value.objectValue();
    if (!object || !payload)
        return;
    object->setNativeData(payload);
    object->setKind(kind);
}

} // namespace

void attachXmlNodePayload(const ScriptAtom& value, void* node) { attach(value, node, kXmlNodeKind); }

void attachXmlDocumentPayload(const ScriptAtom& value, void* document) { attach(value, document, kXmlDocumentKind); }

void* xmlNodePayloadOf(const ScriptAtom& value)
{
    ScriptObject* object = value.objectValue();
    return object && (object->kind() == kXmlNodeKind || object->kind() == kXmlDocumentKind) ? object->nativeData() : nullptr;
}

void* xmlDocumentPayloadOf(const ScriptAtom& value)
{
    ScriptObject* object = value.objectValue();
    return object ? object->nativePayloadOf(kXmlDocumentKind) : nullptr;
}

} // namespace legacy
