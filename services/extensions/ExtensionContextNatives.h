#pragma once
// The native half of zolvo.external::ExtensionContext.
//
// A context made by createExtensionContext serves one registered extension
// (ExtensionTable.h): it holds the functions the context initializer
// offered, by name, and its native context (the ZREContext that extension
// code holds), which is an asynchronous object of the player so that status
// events posted from any thread come back on the main thread.
//
// Every entry into extension code (a call, the context initializer and
// finalizer) runs inside a call frame of the context: the frame makes the
// context the calling thread's current one (the C interface works on it),
// holds the values handed to native code (the handles; a collector root
// while any frame of the context is open), the scratch memory of the
// C interface, and checks on close that no bitmap or byte array is left
// acquired (IllegalOperationError 3503).
//
// The native context outlives dispose: it is closed (no status event is
// queued any more) and goes with the script object. Extension code may
// keep its ZREContext longer than that; a status event posted through it
// then finds it in no live set and is refused.

#include "gc/rooted/RootedPointerArray.h"
#include "player/core/async/ASyncManager.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "services/extensions/ExtensionCApi.h"
#include "vm/core/classes/ClassClosure.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qorex {
class ArrayObject;
class String;
}

namespace services {
class ExtensionRecord;
class ExtensionContextObject;
}

// The native context of one extension context: what ZREContext points to.
struct ZREContextRecord final : public coreplayer::ASyncObject {
    ZREContextRecord(coreplayer::ASyncOwner* owner, coreplayer::ASyncManager& manager, services::ExtensionContextObject* object)
        : coreplayer::ASyncObject(owner), manager(manager), object(object) { }

    coreplayer::ASyncManager& manager;
    // The script object (main thread only); null once it is gone.
    services::ExtensionContextObject* object;
    // Set by dispose: no status event of it is queued from then on.
    std::atomic<bool> closed { false };
};

namespace services {

class ExtensionContextObject final : public coreplayer::EventDispatcherObject {
public:
    ExtensionContextObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    // An undisposed context runs its context finalizer here, with no call
    // frame open (the C interface answers ZRE_NO_CONTEXT to it), and only
    // while its player is neither closing nor aborted; no script code runs.
    ~ExtensionContextObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    qorex::Atom _call(qorex::String* functionName, qorex::OxmObject* args);
    void dispose();
    bool _disposed() { return m_disposed; }
    qorex::Atom getTavolaData();
    void setTavolaData(qorex::Atom value);

    // ---- Creation (ExtensionContextClass) ----
    // Binds the context to 'record': its native context, the context
    // initializer in a frame of its own, and the offered functions (the
    // first entry of a name wins).
    void attach(ExtensionRecord* record, coreplayer::CorePlayer* player, const std::string& contextType);
    ExtensionRecord* extension() const { return m_extension; }
    ZREContext nativeContext() const { return m_native.get(); }
    size_t functionCount() const { return m_functions.size(); }

    // ---- Call frames ----
    void enterCall();
    // Closes the innermost frame: frees its scratch memory, releases the
    // bitmaps still acquired and, with 'raise', throws 3503 when one was, or
    // when a byte array is still acquired. Answers whether either was so.
    bool leaveCall(bool raise);
    int callDepth() const { return m_callDepth; }
    // The calling thread's innermost context in a call frame, or null.
    static ExtensionContextObject* currentContext();

    // ---- Handles ----
    // Null values give 0; values other than immediates are registered.
    ZREObject toHandle(qorex::Atom value);
    bool isValidHandle(ZREObject handle) const;
    // False for a handle that is not valid in the open frames.
    bool resolveHandle(ZREObject handle, qorex::Atom& value) const;
    // Memory of the innermost frame, freed when it closes.
    void* allocScratch(size_t size);

    // ---- Acquired bitmaps and byte arrays ----
    enum class Acquired { Bitmap, ByteArray };
    bool isInIllegalState() const { return m_acquiredBitmaps.count() || m_acquiredByteArrays.count(); }
    bool addAcquired(qorex::Atom object, Acquired kind);
    bool removeAcquired(qorex::Atom object, Acquired kind);
    // How a bitmap's pixel store is unlocked when its frame closes; set by
    // the C interface when it locks one.
    using BitmapUnlock = void (*)(qorex::Atom bitmap);
    void setBitmapUnlock(BitmapUnlock unlock) { m_bitmapUnlock = unlock; }

    // ---- Status events ----
    // Queues a "status" event for the context of 'context' (any thread).
    // False when it was not queued: the context is disposed or gone, or
    // its player no longer takes messages.
    static bool postStatusEvent(ZREContext context, std::string_view code, std::string_view level);
    // Main thread: dispatches the event to the listeners, if any.
    void deliverStatus(const std::string& code, const std::string& level);
    // Whether 'context' is a live, undisposed native context (any thread).
    static bool isLive(ZREContext context);

private:
    struct Function {
        ZRENativeFunction function;
        void* data;
    };
    // The values handed to native code while a frame is open: a collector
    // root, with a set for the validity test.
    struct HandleSet {
        explicit HandleSet(KKgc::GC* gc) : values(gc) { }
        KKgc::RootedPointerArray values;
        std::unordered_set<uintptr_t> members;
    };
    bool playerTakesExtensionCode() const;
    void closeNativeContext();
    void releaseNativeContext();

    ExtensionRecord* m_extension = nullptr;
    bool m_disposed = false;
    std::unordered_map<std::string, Function> m_functions;
    int m_callDepth = 0;
    std::unique_ptr<HandleSet> m_handles;
    std::vector<std::vector<std::unique_ptr<uint8_t[]>>> m_scratch;
    KKgc::RootedPointerArray& acquiredList(Acquired kind) { return kind == Acquired::Bitmap ? m_acquiredBitmaps : m_acquiredByteArrays; }
    // Acquired objects, each list a collector root.
    KKgc::RootedPointerArray m_acquiredBitmaps;
    KKgc::RootedPointerArray m_acquiredByteArrays;
    BitmapUnlock m_bitmapUnlock = nullptr;
    std::unique_ptr<ZREContextRecord> m_native;
};

} // namespace services

namespace qorex {

using services::ExtensionContextObject;

class ExtensionContextClass final : public ClassClosure {
public:
    explicit ExtensionContextClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    ExtensionContextClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    // IllegalOperationError 3731 outside the root player; null for an id
    // no extension is registered under.
    ExtensionContextObject* _createExtensionContext(String* extensionID, String* contextType);
    // 3731 outside the root player, TypeError 2007 for a null id,
    // ArgumentError 1508 for an unregistered one.
    String* _getExtensionDirectory(String* extensionID);
};

} // namespace qorex
