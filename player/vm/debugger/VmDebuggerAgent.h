#pragma once
// The VM side of the player's debugger. The VM's debugger base calls it when
// a line stops the script (breakpoint, step, watch), when an exception is
// thrown, when a method is entered and when a block is registered; the
// player debugger (DebuggerPeer, the transport) calls its request
// operations, whose answers are value records (ValueRecords.h) in a
// ByteBuffer.
//
// Ids in records are handles of the agent's exported-objects table, emptied
// each time the script resumes from a stop; every id, name and typed value
// from the tool is outside input: an id the table does not hold is no
// object (an undefined result, a failed watch). Script code run for the
// tool runs inside exception frames under the EvaluationGuard: a throw
// becomes the answer (flag 0x40000 and the thrown value's text), never an
// exception in the player. Used on the core's thread only.

#include "gc/containers/GCList.h"
#include "legacy/formats/ByteBuffer.h"
#include "player/vm/debugger/ExportedObjects.h"
#include "vm/core/debugger/Debugger.h"
#include "vm/exec/interpreter/BytecodeDebuggerModel.h"

#include <cstdint>
#include <string>

namespace qorex {
class Multiname;
class SourceFile;
class Toplevel;
}

namespace coreplayer {

class DebuggerPeer;
class PlayerOxmCore;
class RecordWriter;
class WatchRecord;

// A value typed by the tool: the type name, then the value text.
struct TypedValue {
    std::string type;
    std::string text;
};

struct WatchResult {
    bool success = false;
    uint16_t previousKind = 0;
    uint16_t previousId = 0;
};

struct SetValueResult {
    bool assigned = false;   // a holder or frame variable took the value
    bool threw = false;
    std::string thrownText;
};

namespace GetValueFlag {
constexpr uint32_t kEvaluate = 0x1;      // look up and evaluate a named member
constexpr uint32_t kMembers = 0x2;       // also write the members of the result
constexpr uint32_t kNoFunctions = 0x4;   // leave methods and function values out of them
constexpr uint32_t kClassMarkers = 0x8;
} // namespace GetValueFlag

enum class DebugOperator : uint8_t { Is = 0, InstanceOf = 1, In = 2, As = 3 };

class VmDebuggerAgent final : public qorex::Debugger {
public:
    static constexpr int32_t kGetterTimeoutMs = 1500;
    static constexpr int32_t kSetterTimeoutMs = 5000;

    static VmDebuggerAgent* create(PlayerOxmCore* core);
    ~VmDebuggerAgent() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    PlayerOxmCore* playerCore() const;
    void setPeer(DebuggerPeer* peer) { m_peer = peer; }
    // Stores the new value and answers the old one.
    bool setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    bool inDebugger() const { return m_inDebugger; }
    // The deadlines of a getter the tool's reads run and of a setter its
    // writes run (the options "getter_timeout" and "setter_timeout").
    int32_t getterTimeoutMs() const { return m_getterTimeoutMs; }
    void setGetterTimeoutMs(int32_t ms) { m_getterTimeoutMs = ms; }
    int32_t setterTimeoutMs() const { return m_setterTimeoutMs; }
    void setSetterTimeoutMs(int32_t ms) { m_setterTimeoutMs = ms; }

    // ---- What the debugger base calls. ----
    // stopForDebugger: the stop notice and the suspended loop; then the
    // exported objects are forgotten and the watches refreshed.
    void stop() override;
    // reportException: the exception event for the tool.
    bool filterException(qorex::Exception* e, bool willBeCaught) override;
    // checkHaltRequest, on entry to a method reporting its entry: the
    // transport's queued messages; a halt stops at the next line check.
    void enterMethodHook(qorex::MethodEnv* env) override;
    // registerPool: the block's new source files become modules.
    void processPool(qorex::PoolObject* pool, int32_t blockLength) override;
    // A requested stop, else watchChanged.
    bool shouldStopHere() override { return m_stopRequested || watchChanged(); }

    // ---- Stopping and stepping. ----
    // The next line stops (the tool's halt, a fault); a stop clears it.
    void requestStop() { m_stopRequested = true; }
    bool stopRequested() const { return m_stopRequested; }
    // Stepping on from the stop: again as the stop's own stepping was (a
    // step the stop cut short goes on), or none (a plain continue).
    void stepContinue() { restoreStepping(); }

    // ---- Requests. ----
    // The frame's variables: "frame", "this", the locals, "$arguments" (the
    // count) and the arguments, "$scopechain" (0) and its objects "0", "1"
    // ...; a single u32 0xFFFFFFFF for a frame that does not exist.
    void writeFrame(legacy::ByteBuffer& out, int32_t index);
    // One record for the member 'name' of 'parentId' (0: frame 0; a
    // namespace id: "uri", "prefix" or itself), then with kMembers its members.
    void getValue(legacy::ByteBuffer& out, uint32_t parentId, const std::string& name, uint32_t flags);
    SetValueResult setValue(uint32_t parentId, const std::string& name, const TypedValue& value);
    // Calls (or with 'construct' constructs) the named function on the
    // target, or on what the frame resolves the name to; one record.
    void callFunction(legacy::ByteBuffer& out, int32_t frameIndex, const TypedValue& target, const std::string& name,
                      const TypedValue* args, int32_t argc, bool construct);
    // is, instanceof, in, as (other codes: undefined); one record.
    void evalOperator(legacy::ByteBuffer& out, uint8_t op, const TypedValue& left, const TypedValue& right);
    // Kind 0 removes; a kind with bit 0 set fails; any other watches a slot.
    WatchResult setWatch(uint32_t objectId, const std::string& name, uint16_t kind, uint16_t watchId);
    bool watchChanged();
    void refreshWatches();
    // Forgets every watch (the tool went away).
    void removeAllWatches();
    // The source file's answer for the line, 0 without such a module.
    int32_t setBreakpoint(int32_t moduleId, int32_t line);
    int32_t clearBreakpoint(int32_t moduleId, int32_t line);
    // Clears every breakpoint of every module.
    void clearAllBreakpoints();

    // ---- Modules and ids. ----
    int32_t moduleCount() const { return int32_t(m_modules.length()); }
    // Module ids count from 1; null for any other id.
    qorex::SourceFile* moduleSource(int32_t moduleId) const;
    int32_t moduleIdOf(const qorex::SourceFile* file) const;
    ExportedObjects& exportedObjects() { return m_exported; }
    // "object" (ASCII case ignored): the value text is an object id;
    // "Number", "String", "Boolean", "null" and "undefined" are converted here
    // until the player debugger's conversion of the older engine's values
    // exists; anything else is undefined.
    qorex::Atom parseTypedValue(const TypedValue& value);
    // The value of an object or namespace id the table holds, else undefined.
    qorex::Atom valueOfId(uint32_t id) const;

private:
    explicit VmDebuggerAgent(PlayerOxmCore* core);

    struct Resolved {
        qorex::Atom holder;
        std::string name;
    };
    Resolved resolveFrameName(int32_t frameIndex, const std::string& name);
    Resolved findMember(qorex::Atom object, const std::string& name);
    qorex::Atom frameThis(int32_t index);
    qorex::Toplevel* toplevelOf(qorex::Atom value);
    // The property through the holder's dispatch table under the getter
    // guard; a throw gives its text and kThrew in 'flags'.
    qorex::Atom evaluateMember(qorex::Atom holder, const std::string& name, uint32_t* flags);
    qorex::Atom thrownValueText();
    void writeMembers(RecordWriter& records, qorex::Atom value, uint32_t flags);
    void writeStopNotice(int32_t reason);
    // Why the line check stopped, as far as the agent can tell.
    int32_t lineStopReason(bool requested, bool watched);
    bool setFrameVariable(const std::string& name, qorex::Atom value);
    WatchRecord* findWatch(qorex::Atom object, qorex::String* name) const;

    bool m_enabled = false;
    bool m_inDebugger = false;
    int32_t m_getterTimeoutMs = kGetterTimeoutMs;
    int32_t m_setterTimeoutMs = kSetterTimeoutMs;
    bool m_reporting = false;   // inside filterException
    bool m_stopRequested = false;
    bool m_firstListSent = false;
    DebuggerPeer* m_peer = nullptr;
    ExportedObjects m_exported;
    KKgc::GCList<WatchRecord> m_watches;
    KKgc::GCList<qorex::SourceFile> m_modules;
    qorex::BytecodeDebuggerModel m_codeModel;
};

} // namespace coreplayer
