#pragma once
// A legacy object as the receiver of a URL request's result: a LoadVars or
// XML object loading into itself, or a variables object. It keeps the
// object alive while any request, stream or load holds it (counted; the
// last release deletes it), and calls the object's handlers through the
// player's call path.

#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "player/core/streams/URLRequestParties.h"

#include <cstdint>
#include <string_view>

namespace legacy {
class NativeCallPath;
class ScriptObject;
}

namespace coreplayer {

class LegacyLoadObject final : public URLRequestObject {
public:
    // A new receiver with no count: the first retain owns it.
    static LegacyLoadObject* make(legacy::NativeCallPath& path, legacy::ScriptObject* object, SecurityContext* context);

    Kind kind() const override;
    SecurityContext* securityContext() const override { return m_context; }
    void retain() override { ++m_count; }
    void release() override;
    bool callOnDataUndefined() override;
    bool callOnHTTPStatus(int32_t status) override;
    void reportCallProhibited(std::string_view, std::string_view) override { }

    legacy::ScriptObject* object() const { return m_object.get(); }
    // "onData" with one argument, then the actions it queued.
    void callOnData(const legacy::ScriptAtom& argument);

private:
    LegacyLoadObject(legacy::NativeCallPath& path, legacy::ScriptObject* object, SecurityContext* context);
    ~LegacyLoadObject() = default;
    void callHandler(std::string_view name, const legacy::ScriptAtom& argument);

    legacy::NativeCallPath& m_path;
    legacy::ScriptObjectRoot m_object;
    SecurityContext* m_context;
    int32_t m_count = 0;
};

} // namespace coreplayer
