#pragma once
// Class 14, the native side of the older content's ExternalInterface: the
// bridge to the hosting container (through the call path's bridge, none
// without a player) and the text operations with which the class's script
// side marshals values as XML and JavaScript.
//
//   0 hand the bridge script to the container (once)   1 null
//   2 register a callback (name, function): Boolean    3 evaluate a request
//   4 call out with a request                           5 XML escape
//   6 XML unescape                                      7 JavaScript string escape
//   8 container available: Boolean                      100 interface available
//
// The texts of 5 to 7 are the first argument's C string; an empty result
// is null below version 9 and "" from 9 on.

#include "legacy/objects/NativeCalls.h"

#include <optional>
#include <string>
#include <string_view>

namespace legacy {

class NativeCallPath;
class ScriptObject;

// The container as the player offers it to class 14.
class ExternalBridge {
public:
    virtual ~ExternalBridge() = default;
    // Hands the bridge script to the container the first time only.
    virtual void installBridgeScript() = 0;
    // Registers 'function' under 'name' for the running movie; false when
    // it may not script the container or a callback of that name it may
    // not replace exists.
    virtual bool addCallback(std::string_view name, ScriptObject* function) = 0;
    // The container's answer to an evaluation or a call-out; none.
    virtual std::optional<std::string> evaluate(std::string_view request) = 0;
    virtual std::optional<std::string> callOut(std::string_view request) = 0;
    virtual bool containerAvailable() = 0;
    virtual bool interfaceAvailable() = 0;
};

// '&' of "&amp;", "&quot;", "&apos;", "&lt;" and "&gt;" (exactly these,
// lower case) back to their characters; any other '&' stays.
std::string unescapeXMLEntities(std::string_view text);
// For a JavaScript string literal: line feed, carriage return and '"'
// escaped with a backslash; every other byte (the backslash too) as it is.
std::string escapeJSString(std::string_view text);

class ExternalInterfaceNatives final : public NativeHandler {
public:
    static constexpr uint32_t kClassId = 14;

    explicit ExternalInterfaceNatives(NativeCallPath& path) : m_path(path) { }
    void call(NativeCall& call) override;

private:
    NativeCallPath& m_path;
};

} // namespace legacy
