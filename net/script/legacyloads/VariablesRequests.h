#pragma once
// Class 301: the load, send and send-and-load of LoadVars and XML objects,
// the decoding of URL-encoded variables into an object, and (index 4) the
// variables of a LoadVars object as URL-encoded text.
//
// Index 0 loads into `this`; 1 sends `this` as text (the response opens a
// window or is not read); 2 sends and loads into the object given. POST
// carries the text as the body with the object's "contentType" and its
// "_customHeaders" pairs; GET appends "?" and the text to the URL. A URL of
// the script-call scheme is refused. A request carrying custom headers or a
// multipart body first asks the cross-domain rules; a refusal tells the
// target "onData" with undefined. Refused header pairs drop silently.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>
#include <string>

namespace legacy {
class ScriptObject;
}

namespace coreplayer {

class LegacyLoads;

class VariablesRequests final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 301;
    enum Method : int32_t { kLoad = 0, kSend = 1, kSendAndLoad = 2, kDecode = 3, kToString = 4 };

    explicit VariablesRequests(LegacyLoads& loads) : m_loads(loads) { }
    void call(legacy::NativeCall& call) override;

    // The enumerable members of 'object' that are not functions, in member
    // order, as "name=value" pairs joined by '&', names and values escaped.
    static std::string encodeVariables(legacy::ScriptObject* object);

private:
    void request(legacy::NativeCall& call);
    void decode(legacy::NativeCall& call);

    LegacyLoads& m_loads;
};

} // namespace coreplayer
