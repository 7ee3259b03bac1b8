// ExtensionContext's natives: creating a context on a registered
// extension, calls into its functions inside call frames, dispose, the
// handles of values handed to native code, and the status events native
// code posts from any thread.

#include "services/extensions/ExtensionContextNatives.h"

#include "storage/files/script/FileNatives.h"   // before the class header, which names File's native
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/ExtensionContext.h"

#include "platform/threads/ThreadLocalKey.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "services/extensions/ExtensionTable.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringUtf8Text.h"

#include <mutex>

namespace services {

using qorex::Atom;
using namespace qorex::scriptblocks::player;

namespace {

constexpr int32_t kNoSuchFunction = 3500;
constexpr int32_t kContextDisposed = 3501;
constexpr int32_t kInvalidResult = 3502;
constexpr int32_t kLeftInInvalidState = 3503;
constexpr uint32_t kHandleSetCapacity = 128;
constexpr size_t kInitialStackCapacity = 128;

std::string utf8(qorex::String* s)
{
    return s ? qorex::utf8Text(s) : "null";
}

// Undefined, null values, booleans and integer atoms are valid in every call.
bool isImmediate(Atom value)
{
    return qorex::isNullOrUndefinedAtom(value) || qorex::isBooleanAtom(value) || qorex::isIntegerAtom(value);
}

// The native contexts that are alive and not disposed; a status event is
// queued only for one of them.
struct LiveContexts {
    std::mutex lock;
    std::unordered_set<const ZREContextRecord*> members;
};

LiveContexts& liveContexts()
{
    static LiveContexts* live = new LiveContexts;   // outlives every thread that posts
    return *live;
}

// Each thread's stack of contexts in a call frame.
using ContextStack = std::vector<ExtensionContextObject*>;

platform::ThreadLocalKey& stackKey()
{
    static platform::ThreadLocalKey key;
    return key;
}

ContextStack* threadStack() { return static_cast<ContextStack*>(stackKey().get()); }

// One queued status event: owned copies of its two texts.
class ExtensionStatusEvent final : public coreplayer::NetworkASyncMessageImpl {
public:
    ExtensionStatusEvent(int32_t id, std::string_view code, std::string_view level)
        : NetworkASyncMessageImpl(id), m_code(code), m_level(level) { }
    void run(coreplayer::ASyncObject* target) override
    {
        if (ExtensionContextObject* object = static_cast<ZREContextRecord*>(target)->object)
            object->deliverStatus(m_code, m_level);
    }

private:
    std::string m_code;
    std::string m_level;
};

// Closes a frame that an error leaves before its regular close.
class FrameGuard {
public:
    explicit FrameGuard(ExtensionContextObject* context) : m_context(context) { m_context->enterCall(); }
    ~FrameGuard()
    {
        if (m_open)
            m_context->leaveCall(false);
    }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
    bool close(bool raise)
    {
        m_open = false;
        return m_context->leaveCall(raise);
    }

private:
    ExtensionContextObject* m_context;
    bool m_open = true;
};

} // namespace

ExtensionContextObject::ExtensionContextObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate)
    : EventDispatcherObject(ivtable, delegate)
    , m_acquiredBitmaps(gc())
    , m_acquiredByteArrays(gc())
{
    stackKey();
}

ExtensionContextObject::~ExtensionContextObject()
{
    if (!m_disposed && m_extension && m_extension->state() == 1 && playerTakesExtensionCode())
        m_extension->finalizeContext(m_native.get());
    m_disposed = true;
    releaseNativeContext();
}

bool ExtensionContextObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    return EventDispatcherObject::gcTrace(gc, cursor);
}

bool ExtensionContextObject::playerTakesExtensionCode() const
{
    if (!m_native || m_native->cancelled())
        return false;
    coreplayer::CorePlayer* player = m_native->player();
    return player && !isPlayerClosing(*player) && !isContentAborted(*player);
}

void ExtensionContextObject::attach(ExtensionRecord* record, coreplayer::CorePlayer* player, const std::string& contextType)
{
    m_extension = record;
    m_native = std::make_unique<ZREContextRecord>(coreplayer::asyncOwnerOf(player), globalsOf(*player).asyncManager(), this);
    m_native->manager.add(m_native.get());
    {
        LiveContexts& live = liveContexts();
        std::lock_guard hold(live.lock);
        live.members.insert(m_native.get());
    }
    uint32_t count = 0;
    const ZREFunctionEntry* entries = nullptr;
    FrameGuard frame(this);
    record->createContext(contextType, m_native.get(), &count, &entries);
    frame.close(false);
    for (uint32_t i = 0; entries && i < count; ++i) {
        if (!entries[i].name)
            continue;
        m_functions.try_emplace(reinterpret_cast<const char*>(entries[i].name), Function { entries[i].function, entries[i].functionData });
    }
}

// ---- Natives ----

Atom ExtensionContextObject::_call(qorex::String* functionName, qorex::OxmObject* args)
{
    coreplayer::PlayerToplevel* top = playerToplevel();
    if (m_disposed)
        top->throwIllegalOperationError(kContextDisposed);
    auto found = m_functions.find(utf8(functionName));
    if (found == m_functions.end())
        top->throwArgumentError(kNoSuchFunction, functionName ? functionName : qorex::CoreStrings::of(core()).newStringUTF8("null"));
    const Function function = found->second;

    FrameGuard frame(this);
    const uint32_t n = args ? args->getLengthProperty() : 0;
    std::vector<ZREObject> argv(n);
    for (uint32_t i = 0; i < n; ++i)
        argv[i] = toHandle(args->getUintProperty(i));
    const ZREObject result = function.function(m_native.get(), function.data, n, n ? argv.data() : nullptr);
    if (result == 0) {
        frame.close(true);
        return qorex::kNullObjectAtom;
    }
    Atom value = qorex::kNullObjectAtom;
    const bool valid = resolveHandle(result, value);
    frame.close(true);
    if (!valid)
        top->throwIllegalOperationError(kInvalidResult);
    return value;
}

void ExtensionContextObject::dispose()
{
    if (m_disposed)
        return;
    if (m_extension && m_extension->state() == 1 && playerTakesExtensionCode()) {
        FrameGuard frame(this);
        m_extension->finalizeContext(m_native.get());
        frame.close(false);
    }
    closeNativeContext();
    m_disposed = true;
}

Atom ExtensionContextObject::getTavolaData() { return ExtensionContextSlots::get_m_tavolaData(this); }

void ExtensionContextObject::setTavolaData(Atom value) { ExtensionContextSlots::set_m_tavolaData(this, value); }

// ---- The native context ----

void ExtensionContextObject::closeNativeContext()
{
    if (!m_native)
        return;
    LiveContexts& live = liveContexts();
    std::lock_guard hold(live.lock);
    m_native->closed.store(true, std::memory_order_release);
    live.members.erase(m_native.get());
}

void ExtensionContextObject::releaseNativeContext()
{
    if (!m_native)
        return;
    closeNativeContext();
    m_native->object = nullptr;
    m_native->manager.remove(m_native.get());
    m_native.reset();
}

bool ExtensionContextObject::isLive(ZREContext context)
{
    LiveContexts& live = liveContexts();
    std::lock_guard hold(live.lock);
    return live.members.count(context) != 0;
}

bool ExtensionContextObject::postStatusEvent(ZREContext context, std::string_view code, std::string_view level)
{
    int32_t id = 0;
    coreplayer::ASyncManager* manager = nullptr;
    {
        // Membership is tested before the record is touched: a context that
        // went is in no set, whatever its pointer still reads.
        LiveContexts& live = liveContexts();
        std::lock_guard hold(live.lock);
        if (!live.members.count(context))
            return false;
        id = context->id();
        manager = &context->manager;
    }
    // The manager posts only while the id is registered and not cancelled,
    // under its own lock, so the record cannot go meanwhile.
    auto* event = new ExtensionStatusEvent(id, code, level);
    if (!manager->postIfActive(context, event, nullptr, id)) {
        delete event;
        return false;
    }
    return true;
}

void ExtensionContextObject::deliverStatus(const std::string& code, const std::string& level)
{
    qorex::CoreStrings& strings = qorex::CoreStrings::of(core());
    coreplayer::dispatchStatusEvent(this, strings.internStringLatin1("status"), false, false,
                                    strings.newStringUTF8(code.c_str(), int32_t(code.size())),
                                    strings.newStringUTF8(level.c_str(), int32_t(level.size())));
}

// ---- Call frames ----

void ExtensionContextObject::enterCall()
{
    if (m_callDepth == 0) {
        m_handles = std::make_unique<HandleSet>(gc());
        m_handles->values.ensureCapacity(kHandleSetCapacity);
    }
    ++m_callDepth;
    m_scratch.emplace_back();
    ContextStack* stack = threadStack();
    if (!stack) {
        stack = new ContextStack;
        stack->reserve(kInitialStackCapacity);
        stackKey().set(stack);
    }
    stack->push_back(this);
}

bool ExtensionContextObject::leaveCall(bool raise)
{
    if (--m_callDepth == 0)
        m_handles.reset();
    m_scratch.pop_back();
    const bool bitmapsLeft = m_acquiredBitmaps.count() != 0;
    while (m_acquiredBitmaps.count()) {
        Atom bitmap = m_acquiredBitmaps.pop();
        if (m_bitmapUnlock)
            m_bitmapUnlock(bitmap);
    }
    const bool byteArraysLeft = m_acquiredByteArrays.count() != 0;
    if (ContextStack* stack = threadStack()) {
        stack->pop_back();
        if (stack->empty()) {
            delete stack;
            stackKey().set(nullptr);
        }
    }
    const bool illegal = bitmapsLeft || byteArraysLeft;
    if (illegal && raise)
        playerToplevel()->throwIllegalOperationError(kLeftInInvalidState);
    return illegal;
}

ExtensionContextObject* ExtensionContextObject::currentContext()
{
    ContextStack* stack = threadStack();
    return stack && !stack->empty() ? stack->back() : nullptr;
}

// ---- Handles ----

ZREObject ExtensionContextObject::toHandle(Atom value)
{
    if (qorex::isNullAtom(value))
        return 0;
    if (!isImmediate(value) && m_handles && m_handles->members.insert(value).second)
        m_handles->values.push(value);
    return value;
}

bool ExtensionContextObject::isValidHandle(ZREObject handle) const
{
    if (handle == 0 || isImmediate(handle))
        return true;
    return m_handles && m_handles->members.count(handle);
}

bool ExtensionContextObject::resolveHandle(ZREObject handle, Atom& value) const
{
    if (!isValidHandle(handle))
        return false;
    value = handle == 0 ? qorex::kNullObjectAtom : Atom(handle);
    return true;
}

void* ExtensionContextObject::allocScratch(size_t size)
{
    if (m_scratch.empty())
        return nullptr;
    m_scratch.back().push_back(std::make_unique<uint8_t[]>(size));
    return m_scratch.back().back().get();
}

// ---- Acquired objects ----

bool ExtensionContextObject::addAcquired(Atom object, Acquired kind)
{
    KKgc::RootedPointerArray& list = acquiredList(kind);
    for (uint32_t i = 0; i < list.count(); ++i) {
        if (list[i] == object)
            return false;
    }
    list.push(object);
    return true;
}

bool ExtensionContextObject::removeAcquired(Atom object, Acquired kind)
{
    KKgc::RootedPointerArray& list = acquiredList(kind);
    for (uint32_t i = 0; i < list.count(); ++i) {
        if (list[i] == object) {
            list[i] = list[list.count() - 1];
            list.truncate(list.count() - 1);
            return true;
        }
    }
    return false;
}

} // namespace services

namespace qorex {

namespace {

coreplayer::CorePlayer* rootPlayerOrThrow(ClassClosure* cls)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(cls->toplevel());
    coreplayer::CorePlayer* player = corePlayerOf(top->playerCore());
    if (!player || !isRootPlayer(*player))
        top->throwIllegalOperationError(coreplayer::kNotInThisContext);
    return player;
}

} // namespace

ExtensionContextObject* ExtensionContextClass::_createExtensionContext(String* extensionID, String* contextType)
{
    coreplayer::CorePlayer* player = rootPlayerOrThrow(this);
    services::ExtensionTable* table = services::ExtensionTable::existing(&globalsOf(*player));
    services::ExtensionRecord* record = table ? table->find(services::utf8(extensionID)) : nullptr;
    if (!record)
        return nullptr;
    record->ensureInitialized();
    Atom argv[1] = { atom() };
    auto* context = static_cast<ExtensionContextObject*>(atomPointer<OxmObject>(construct(0, argv)));
    context->attach(record, player, contextType ? services::utf8(contextType) : std::string());
    return context;
}

String* ExtensionContextClass::_getExtensionDirectory(String* extensionID)
{
    coreplayer::CorePlayer* player = rootPlayerOrThrow(this);
    Toplevel* top = toplevel();
    if (!extensionID)
        top->throwNullArgumentError("extensionID");
    services::ExtensionTable* table = services::ExtensionTable::existing(&globalsOf(*player));
    services::ExtensionRecord* record = table ? table->find(services::utf8(extensionID)) : nullptr;
    if (!record)
        top->throwArgumentError(kInvalidArgument, CoreStrings::of(core()).newStringUTF8("extensionID"));
    const std::string& directory = record->directory();
    return CoreStrings::of(core()).newStringUTF8(directory.c_str(), int32_t(directory.size()));
}

} // namespace qorex
