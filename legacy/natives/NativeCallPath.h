#pragma once
// How natives call back into script functions: the player's call path
// (arguments through its argument stack, its depth limit, the actions a
// call queued) or, without a player, the native routine directly.

#include "legacy/objects/ScriptAtom.h"

#include <span>
#include <string_view>

namespace legacy {

class ExternalBridge;
class ScriptObject;
class ScriptTimeline;

class NativeCallPath {
public:
    virtual ~NativeCallPath() = default;
    // Calls 'function' on 'self' (null: the global object); 'result' is
    // undefined when nothing was called. 'movie' is the timeline the call
    // runs for (the calling native's NativeCall::movie), or none.
    virtual void callFunction(ScriptObject* function, ScriptObject* self, std::span<const ScriptAtom> args, ScriptAtom& result,
        ScriptTimeline* movie = nullptr)
        = 0;
    // Calls the method 'name' of 'object', found through its members.
    virtual void callMethod(ScriptObject* object, std::string_view name, std::span<const ScriptAtom> args, ScriptAtom& result) = 0;
    // Runs what the calls left queued (nothing without a player).
    virtual void runPendingActions() { }
    // Binds 'constructor' (null: unbinds) to the linkage name in the class
    // registry of the running security context; false without one.
    virtual bool registerClass(std::string_view, ScriptObject*) { return false; }
    // Whether the running action context was entered by `new` (none runs
    // without a player).
    virtual bool isConstructing() const { return false; }
    // The event being handled asks for a redraw when it is done.
    virtual void requestUpdateAfterEvent() { }
    // A trace line for a connected debugger.
    virtual void trace(std::string_view) { }
    // The hosting container's bridge (legacy/natives/ExternalInterfaceNatives.h);
    // none without a player.
    virtual ExternalBridge* externalBridge() { return nullptr; }
    // Whether the running code may reach 'object' (made by code of another
    // security context, it may not unless the player's access rules say
    // so); everything without a player.
    virtual bool canAccessObject(const ScriptObject&) const { return true; }
    // Every text field that uses the style sheet 'sheet' imports its text
    // again; nothing without a player.
    virtual void restyleFields(ScriptObject&) { }
};

// Straight to the native routines, with nothing queued and no registry.
class DirectCallPath final : public NativeCallPath {
public:
    void callFunction(ScriptObject* function, ScriptObject* self, std::span<const ScriptAtom> args, ScriptAtom& result,
        ScriptTimeline* movie = nullptr) override;
    void callMethod(ScriptObject* object, std::string_view name, std::span<const ScriptAtom> args, ScriptAtom& result) override;
};

} // namespace legacy
