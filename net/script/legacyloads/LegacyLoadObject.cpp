/*
 * Wraps a script object in a counted receiver and forwards request results to the object's
 * handlers through the call path. Its kind is read from the object at each question, and without
 * an object the handler calls do nothing.
 */
#include "net/script/legacyloads/LegacyLoadObject.h"

#include "legacy/natives/NativeCallPath.h"
#include "legacy/natives/XMLNatives.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/XmlPayloads.h"

namespace coreplayer {

LegacyLoadObject* LegacyLoadObject::make(legacy::NativeCallPath& path, legacy::ScriptObject* object, SecurityContext* context)
{
    return new LegacyLoadObject(path, object, context);
}

LegacyLoadObject::LegacyLoadObject(legacy::NativeCallPath& path, legacy::ScriptObject* object, SecurityContext* context)
    : m_path(path)
    , m_object(object)
    , m_context(context)
{
}

URLRequestObject::Kind LegacyLoadObject::kind() const
{
    const uint8_t kind = m_object ? m_object->kind() : 0;
    if (kind == legacy::kXmlDocumentKind)
        return Kind::Xml;
    if (kind == legacy::XMLNatives::kLoadVariablesKind)
        return Kind::LoadVars;
    // A missing object, or one of any other kind, counts as a variables object.
    return Kind::Variables;
}

void LegacyLoadObject::release()
{
    // The count starts at 0, so a release with no retain before it takes it to -1 and deletes the
    // receiver too.
    if (--m_count <= 0)
        delete this;
}

void LegacyLoadObject::callHandler(std::string_view name, const legacy::ScriptAtom& argument)
{
    if (!m_object)
        return;
    legacy::ScriptAtom result;
    m_path.callMethod(m_object.get(), name, std::span<const legacy::ScriptAtom>(&argument, 1), result);
}

void LegacyLoadObject::callOnData(const legacy::ScriptAtom& argument)
{
    callHandler("onData", argument);
    m_path.runPendingActions();
}

bool LegacyLoadObject::callOnDataUndefined()
{
    // The caller runs the queued actions.
    callHandler("onData", legacy::ScriptAtom());
    return true;
}

bool LegacyLoadObject::callOnHTTPStatus(int32_t status)
{
    if (!m_object)
        return false;
    legacy::ScriptAtom number;
    number.setInt(m_object->heap(), status);
    callHandler("onHTTPStatus", number);
    // True says only that the call was made; what the handler answered is dropped.
    return true;
}

} // namespace coreplayer
