#include "legacy/objects/ScriptHeap.h"

#include "base/text/numbertext/NumberReading.h"
#include "base/text/strings/CaseTables.h"
#include "gc/collector/DyingInSweep.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "legacy/objects/BoundValue.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/MemberReports.h"
#include "legacy/objects/NativeClass.h"
#include "legacy/objects/PropertyRecord.h"
#include "legacy/objects/RCScriptAtom.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueStack.h"

#include <algorithm>
#include <unordered_set>

namespace legacy {

// The collector's roots of this heap: `_global`, every root's object and
// every value of its value stacks.
class ScriptHeap::RootTracer final : public KKgc::GCRoot {
public:
    RootTracer(KKgc::GC* gc, const ScriptHeap& heap)
        : GCRoot(gc, true)
        , m_heap(heap)
    {
    }
    bool gcTrace(KKgc::GC* gc, size_t) override
    {
        gc->markPointer(m_heap.m_global);
        m_heap.forEachRoot([gc](ScriptObject* object) { gc->markPointer(object); });
        for (const ValueStack* stack : m_heap.m_valueStacks)
            stack->forEachValue([gc](const ScriptAtom& value) { RCScriptAtom::trace(gc, value); });
        return false;
    }

private:
    const ScriptHeap& m_heap;
};

namespace {

// A collector that never collects and keeps no zero-count table: what is
// made on it lives until it is freed explicitly.
std::unique_ptr<KKgc::GC> makeKeepingCollector()
{
    if (!KKgc::GCHeap::instance())
        KKgc::GCHeap::init();
    KKgc::GCConfig config;
    config.mode = KKgc::GCConfig::kModeDisabled;
    config.deferredRefCounting = false;
    return std::make_unique<KKgc::GC>(KKgc::GCHeap::instance(), config);
}

} // namespace

ScriptHeap::ScriptHeap()
    : m_ownCollector(makeKeepingCollector())
{
    start(*m_ownCollector);
}

ScriptHeap::ScriptHeap(KKgc::GC& collector)
{
    start(collector);
}

void ScriptHeap::start(KKgc::GC& collector)
{
    m_collector = &collector;
    m_rootTracer = std::make_unique<RootTracer>(m_collector, *this);
    m_emptyString = &m_strings.emplace_back();
    m_emptyString->caseless = m_emptyString;
    m_global = makeObject();
    m_global->incRef();
}

ScriptHeap::GlobalScope::GlobalScope(ScriptHeap& heap, ScriptObject* global)
    : m_heap(heap), m_previous(heap.m_global)
{
    // The heap's own count stays on the first global; 'global' is rooted
    // by its holder, the replaced one by m_previous.
    m_heap.m_global = global;
}

ScriptHeap::GlobalScope::~GlobalScope() { m_heap.m_global = m_previous.get(); }

ScriptHeap::~ScriptHeap()
{
    for (NativeClass* cls : m_classes)
        cls->heapGone();
    m_classes.clear();
    // Holders that outlive the heap are left empty.
    while (ScriptObjectRoot* root = m_firstRoot) {
        m_firstRoot = root->m_next;
        root->m_object = nullptr;
        root->m_heap = nullptr;
        root->m_previous = root->m_next = nullptr;
    }
    for (ValueStack* stack : m_valueStacks)
        stack->heapGone();
    m_valueStacks.clear();
    m_global = nullptr;
    destroyCells();
    m_rootTracer.reset();
    m_ownCollector.reset();
}

void ScriptHeap::destroyCells()
{
    m_tearingDown = true;
    // Each object's native data destructor runs while every other object
    // still exists.
    for (HeapCell* cell = firstCell(); cell; cell = cell->m_nextCell)
        if (auto* object = dynamic_cast<ScriptObject*>(cell))
            object->destroyNativeData();
    while (HeapCell* cell = firstCell())
        delete cell;
}

HeapCell::HeapCell(ScriptHeap& heap)
    : m_heap(heap)
{
    m_nextCell = heap.firstCell();
    if (m_nextCell)
        m_nextCell->m_previousCell = this;
    heap.setFirstCell(this);
}

HeapCell::~HeapCell()
{
    if (m_previousCell)
        m_previousCell->m_nextCell = m_nextCell;
    else
        m_heap.setFirstCell(m_nextCell);
    if (m_nextCell)
        m_nextCell->m_previousCell = m_previousCell;
}

bool HeapCell::releasesReferences() const
{
    return !m_heap.m_tearingDown;
}

void HeapCell::releaseUnlessDying(KKgc::RCObject* counted)
{
    if (counted && !KKgc::isDyingInSweep(counted))
        counted->decRef();
}

void HeapCell::barrier()
{
    KKgc::pageHeaderOf(this)->gc->markingBarrier(this);
}

size_t ScriptHeap::rootCount() const
{
    size_t count = 0;
    for (const ScriptObjectRoot* root = m_firstRoot; root; root = root->m_next)
        ++count;
    return count;
}

std::vector<ScriptObject*> ScriptHeap::reachableObjects() const
{
    std::unordered_set<const ScriptObject*> seen;
    std::vector<ScriptObject*> found;
    std::vector<ScriptObject*> pending;
    auto reach = [&](ScriptObject* object) {
        if (object && seen.insert(object).second) {
            found.push_back(object);
            pending.push_back(object);
        }
    };
    reach(m_global);
    forEachRoot(reach);
    for (const ValueStack* stack : m_valueStacks)
        stack->forEachValue([&](const ScriptAtom& value) { reach(value.objectValue()); });
    while (!pending.empty()) {
        ScriptObject* object = pending.back();
        pending.pop_back();
        object->forEachReferencedObject(reach);
    }
    return found;
}

void ScriptObjectRoot::attach(ScriptObject* object)
{
    m_object = object;
    if (!object)
        return;
    object->incRef();
    m_heap = &object->heap();
    m_previous = nullptr;
    m_next = m_heap->m_firstRoot;
    if (m_next)
        m_next->m_previous = this;
    m_heap->m_firstRoot = this;
}

void ScriptObjectRoot::detach()
{
    ScriptObject* released = m_heap ? m_object : nullptr;
    if (m_heap) {
        if (m_previous)
            m_previous->m_next = m_next;
        else
            m_heap->m_firstRoot = m_next;
        if (m_next)
            m_next->m_previous = m_previous;
    }
    m_object = nullptr;
    m_heap = nullptr;
    m_previous = m_next = nullptr;
    // Last: the release may start a reap, whose destructors may reach roots.
    if (released)
        released->decRef();
}

void ScriptHeap::detachValueStack(ValueStack* stack)
{
    m_valueStacks.erase(std::remove(m_valueStacks.begin(), m_valueStacks.end(), stack), m_valueStacks.end());
}

NativeHandler* ScriptHeap::classHandler(std::string_view name) const
{
    for (auto it = m_classes.rbegin(); it != m_classes.rend(); ++it)
        if ((*it)->name() == name)
            return &(*it)->handler();
    return nullptr;
}

void ScriptHeap::detachClass(NativeClass* cls)
{
    m_classes.erase(std::remove(m_classes.begin(), m_classes.end(), cls), m_classes.end());
}

ScriptObject* ScriptHeap::makeObject(uint32_t capacity)
{
    ScriptObject* object = new (m_collector, KKgc::GC::kExactlyTraced) ScriptObject(*this, ScriptObject::kPlainKind, capacity);
    if (m_memberReports)
        m_memberReports->objectMade(*object);
    return object;
}

ScriptObject* ScriptHeap::makeArray()
{
    ScriptObject* array = new (m_collector, KKgc::GC::kExactlyTraced) ScriptObject(*this, ScriptObject::kArrayKind);
    array->setLength(0, true);
    if (m_memberReports)
        m_memberReports->objectMade(*array);
    return array;
}

ClipScriptObject* ScriptHeap::makeClipObject(ScriptTimeline& timeline)
{
    return new (m_collector, KKgc::GC::kExactlyTraced) ClipScriptObject(*this, timeline);
}

ScriptObjectHandle* ScriptHeap::newHandle(ScriptObject* object)
{
    return &m_handles.emplace_back(ScriptObjectHandle { object });
}

void ScriptHeap::prototypeLimitReached(bool report)
{
    m_actionsDisabled = true;
    if (report && m_debuggerHook)
        m_debuggerHook(m_debuggerContext, kPrototypeLimitEvent);
}

ScriptObject* ScriptHeap::makeNativeFunction(NativeHandler* handler, int32_t id)
{
    ScriptObject* function = makeObject();
    function->setNativeMethod(handler, id);
    return function;
}

const double* ScriptHeap::boxDouble(double value)
{
    auto* block = static_cast<double*>(m_collector->alloc(sizeof(double), 0));
    *block = value;
    return block;
}

const ScriptString* ScriptHeap::newString(std::string_view text, bool codePage)
{
    if (text.empty())
        return m_emptyString;
    return &m_strings.emplace_back(ScriptString { std::string(text), codePage });
}

const BoundValue* ScriptHeap::newBox(const ScriptAtom& binding, const ScriptAtom& value)
{
    return new (m_collector, KKgc::GC::kExactlyTraced) BoundValue(*this, binding, value);
}

const ScriptString* ScriptHeap::intern(std::string_view name)
{
    auto found = m_names.find(name);
    if (found != m_names.end())
        return found->second;
    if (name.empty())
        return m_emptyString;
    std::string lower(name);
    for (char& c : lower)
        c = char(base::toLowerASCII(static_cast<unsigned char>(c)));
    const ScriptString* twin = lower == name ? nullptr : intern(lower);
    ScriptString& stored = m_strings.emplace_back(ScriptString { std::string(name) });
    stored.caseless = twin ? twin : &stored;
    stored.hasInteger = base::parseIntRadix(stored.text.c_str(), stored.integer, 10, true);
    m_names.emplace(std::string_view(stored.text), &stored);
    return &stored;
}

ScriptAtom ScriptHeap::number(double value)
{
    ScriptAtom atom;
    atom.setNumber(*this, value);
    return atom;
}

ScriptAtom ScriptHeap::string(std::string_view text)
{
    ScriptAtom atom;
    atom.setString(*this, text);
    return atom;
}

} // namespace legacy
