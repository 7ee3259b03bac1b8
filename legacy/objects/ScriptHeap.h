#pragma once
// What makes the legacy engine's values: its objects, number blocks,
// strings, interned names and bound-value boxes, the shared empty string
// and the global object; and the rules and state of the engine its objects
// follow (the case rule, the content version, the actions-disabled flag).
//
// Objects and boxes are counted collected objects (HeapCell) and number
// blocks collected plain data, all on the heap's collector:
// - given one (ScriptHeap(gc)), they go as that collector finds them
//   unreachable: counting frees an object when no counted reference, root
//   or stack word names it at a reap of the zero-count table; a mark and
//   sweep frees cycles. The collector's roots are `_global` and every
//   ScriptObjectRoot (which also holds a count); the stack is scanned
//   conservatively at every reap and mark, so raw pointers and plain words
//   on the stack keep what they name for the length of a call.
// - without one (ScriptHeap()), the heap makes a collector of its own that
//   never collects: everything it made lives until the heap goes. It is on
//   the process heap (GCHeap), started when there is none, which must be
//   destroyed after this heap.
// Strings and names are the heap's until it goes. The heap destroys the
// objects and boxes still alive when it goes, running every native data
// destructor while every object still exists.

#include "legacy/objects/ConversionRules.h"
#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/ScriptObjectRoot.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace KKgc { class GC; }

namespace legacy {

class HeapCell;
class ClipMemberAnswers;
class MemberReports;
class ClipScriptObject;
class NativeClass;
class NativeHandler;
class ScriptObject;
class ScriptTimeline;
class ValueStack;
struct ScriptObjectHandle;

class ScriptHeap {
public:
    // The debugger event of a prototype walk cut at its limit.
    static constexpr int kPrototypeLimitEvent = 3;

    // On a collector of its own that never collects.
    ScriptHeap();
    // On 'collector' (entered by the calling thread, outliving the heap).
    explicit ScriptHeap(KKgc::GC& collector);
    ~ScriptHeap();
    ScriptHeap(const ScriptHeap&) = delete;
    ScriptHeap& operator=(const ScriptHeap&) = delete;

    // 'capacity' as ScriptObject's.
    ScriptObject* makeObject(uint32_t capacity = 0);
    // Kind 7 with "length" 0.
    ScriptObject* makeArray();
    // The clip object of 'timeline' (ScriptTimeline::ensureClipObject makes
    // it on first use).
    ClipScriptObject* makeClipObject(ScriptTimeline& timeline);
    // A handle resolving to 'object' until it goes.
    ScriptObjectHandle* newHandle(ScriptObject* object);
    // A function object whose calls reach 'handler' with 'id'.
    ScriptObject* makeNativeFunction(NativeHandler* handler, int32_t id);
    // `_global`.
    ScriptObject* global() const { return m_global; }
    // Makes 'global' `_global` for the scope's length (the global objects
    // of another security context: its holder keeps it); the one it
    // replaces is held by a root until it is back.
    class GlobalScope {
    public:
        GlobalScope(ScriptHeap& heap, ScriptObject* global);
        ~GlobalScope();
        GlobalScope(const GlobalScope&) = delete;
        GlobalScope& operator=(const GlobalScope&) = delete;

    private:
        ScriptHeap& m_heap;
        ScriptObjectRoot m_previous;
    };
    // The collector the objects, boxes and number blocks live on.
    KKgc::GC& collector() const { return *m_collector; }
    // Whether that collector frees what it finds unreachable (a collector
    // given to the heap) or keeps everything (its own).
    bool collects() const { return !m_ownCollector; }

    const double* boxDouble(double value);
    // An empty text gives emptyString().
    const ScriptString* newString(std::string_view text, bool codePage = false);
    const ScriptString* emptyString() const { return m_emptyString; }
    // A box of 'value' (looked through) bound under the name 'binding'.
    const BoundValue* newBox(const ScriptAtom& binding, const ScriptAtom& value);
    // The one stored copy of 'name'.
    const ScriptString* intern(std::string_view name);

    // Values made from C++ in one call.
    ScriptAtom number(double value);
    ScriptAtom string(std::string_view text);

    // The objects alive now.
    size_t objectCount() const { return m_objectCount; }
    // True while the heap destroys what is left: cells then release no
    // counts (their referents may be gone already).
    bool isTearingDown() const { return m_tearingDown; }

    // ---- Roots ----
    // Calls f(object) for the object of every ScriptObjectRoot that holds
    // one of this heap's objects (once per root).
    template<class F>
    void forEachRoot(F&& f) const
    {
        for (const ScriptObjectRoot* root = m_firstRoot; root; root = root->m_next)
            f(root->get());
    }
    size_t rootCount() const;
    // The value stacks (ValueStack) on this heap are roots too: every
    // object, box and number block in them is marked.
    void attachValueStack(ValueStack* stack) { m_valueStacks.push_back(stack); }
    void detachValueStack(ValueStack* stack);
    // Every object reachable from `_global`, the roots and the value
    // stacks (a live
    // timeline's clip object is one), through member values (boxes looked
    // through), prototypes and watch and getter/setter records: what the
    // collector keeps. Clip references (handles) are weak and native
    // payloads are not looked into.
    std::vector<ScriptObject*> reachableObjects() const;

    // ---- The rules and state of the engine the objects follow ----
    // The root movie's case-sensitive flag (names compare by pointer).
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on) { m_caseSensitive = on; }
    // The content version stores and lookups apply (0: no running context).
    int32_t contentVersion() const { return m_contentVersion; }
    void setContentVersion(int32_t version) { m_contentVersion = version; }
    // The conversion rules of the running code: the case flag as the
    // version-7 rules, the content version and its version-4 flag.
    ConversionRules rules() const { return ConversionRules { m_caseSensitive, m_contentVersion, isVersion4Code(m_contentVersion), nullptr }; }
    // Set by a prototype walk that reached its limit; stops further actions.
    bool actionsDisabled() const { return m_actionsDisabled; }
    // A walk reached the prototype limit: actions are disabled and, for the
    // walks that report it (member reads, the inherited-setter search), the
    // debugger hook hears event 3.
    void prototypeLimitReached(bool report);
    // Called with the kind of every debugger event the objects send.
    void setDebuggerEventHook(void (*hook)(void* context, int kind), void* context)
    {
        m_debuggerHook = hook;
        m_debuggerContext = context;
    }
    // Called with every object a class's constructor has given its native
    // state (the debugger's construction hook; nothing without one).
    void setConstructionHook(void (*hook)(void* context, ScriptObject& object), void* context)
    {
        m_constructionHook = hook;
        m_constructionContext = context;
    }
    void objectConstructed(ScriptObject& object)
    {
        if (m_constructionHook)
            m_constructionHook(m_constructionContext, object);
    }
    // Set when an object was found inconsistent (a member marked as having
    // a property record without one).
    bool contentAborted() const { return m_contentAborted; }
    void setContentAborted() { m_contentAborted = true; }
    // Set when a store made a handler member; cleared by whoever combines
    // the event masks.
    bool clipEventMasksDirty() const { return m_clipEventMasksDirty; }
    void setClipEventMasksDirty(bool dirty) { m_clipEventMasksDirty = dirty; }

    // The player's use-code-page setting: the text natives of content from
    // version 6 on then read and write 8-bit text in the system code page
    // (escape, unescape).
    bool useCodePage() const { return m_useCodePage; }
    void setUseCodePage(bool on) { m_useCodePage = on; }

    // The security context the running code belongs to, an opaque key the
    // player gives (null: none); every object made is stamped with it.
    const void* currentSecurityContext() const { return m_currentSecurityContext; }
    void setCurrentSecurityContext(const void* context) { m_currentSecurityContext = context; }

    // The player's answers for the members of clip objects that their
    // slots do not hold (not owned; null: clip objects answer only their
    // own members).
    ClipMemberAnswers* clipMemberAnswers() const { return m_clipMemberAnswers; }
    void setClipMemberAnswers(ClipMemberAnswers* answers) { m_clipMemberAnswers = answers; }
    // The debugger's listener to member stores and deletions (null: none).
    MemberReports* memberReports() const { return m_memberReports; }
    void setMemberReports(MemberReports* reports) { m_memberReports = reports; }

    // A class made on this heap hears when the heap goes first.
    void attachClass(NativeClass* cls) { m_classes.push_back(cls); }
    void detachClass(NativeClass* cls);
    // The handler of the class made here under 'name' (the last made when
    // there are several), null when none is alive.
    NativeHandler* classHandler(std::string_view name) const;

private:
    friend class ScriptObjectRoot;
    friend class HeapCell;
    friend class ScriptObject;
    class RootTracer;

    void start(KKgc::GC& collector);
    void destroyCells();

    std::unique_ptr<KKgc::GC> m_ownCollector;
    KKgc::GC* m_collector = nullptr;
    std::unique_ptr<RootTracer> m_rootTracer;
    std::vector<NativeClass*> m_classes;
    ScriptObjectRoot* m_firstRoot = nullptr;
    std::vector<ValueStack*> m_valueStacks;
    std::deque<ScriptObjectHandle> m_handles;
    // The newest cell, its address complemented: the list keeps nothing
    // alive, and a heap on the stack must not pin a cell for the stack scan.
    HeapCell* firstCell() const { return reinterpret_cast<HeapCell*>(~m_firstCellBits); }
    void setFirstCell(HeapCell* cell) { m_firstCellBits = ~reinterpret_cast<uintptr_t>(cell); }
    uintptr_t m_firstCellBits = ~uintptr_t(0);
    size_t m_objectCount = 0;
    bool m_tearingDown = false;
    std::deque<ScriptString> m_strings;
    ScriptString* m_emptyString = nullptr;
    std::unordered_map<std::string_view, const ScriptString*> m_names;
    ScriptObject* m_global = nullptr;
    void (*m_debuggerHook)(void*, int) = nullptr;
    void* m_debuggerContext = nullptr;
    void (*m_constructionHook)(void*, ScriptObject&) = nullptr;
    void* m_constructionContext = nullptr;
    ClipMemberAnswers* m_clipMemberAnswers = nullptr;
    MemberReports* m_memberReports = nullptr;
    int32_t m_contentVersion = 7;
    bool m_caseSensitive = true;
    bool m_actionsDisabled = false;
    bool m_contentAborted = false;
    bool m_clipEventMasksDirty = false;
    const void* m_currentSecurityContext = nullptr;
    bool m_useCodePage = false;
};

} // namespace legacy
