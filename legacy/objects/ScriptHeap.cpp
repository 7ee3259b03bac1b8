#include "legacy/objects/ScriptHeap.h"

#include "base/text/numbertext/NumberReading.h"
#include "base/text/strings/CaseTables.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/NativeClass.h"
#include "legacy/objects/PropertyRecord.h"
#include "legacy/objects/ScriptObject.h"

#include <algorithm>
#include <unordered_set>

namespace legacy {

ScriptHeap::ScriptHeap()
{
    m_emptyString = &m_strings.emplace_back();
    m_emptyString->caseless = m_emptyString;
    m_global = makeObject();
}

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
    // Each object's native data destructor runs while every other object
    // still exists.
    m_objects.clear();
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
    for (const auto& object : m_objects)
        if (object->scriptThread())
            reach(object.get());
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
    m_heap = &object->heap();
    m_previous = nullptr;
    m_next = m_heap->m_firstRoot;
    if (m_next)
        m_next->m_previous = this;
    m_heap->m_firstRoot = this;
}

void ScriptObjectRoot::detach()
{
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
}

void ScriptHeap::detachClass(NativeClass* cls)
{
    m_classes.erase(std::remove(m_classes.begin(), m_classes.end(), cls), m_classes.end());
}

ScriptObject* ScriptHeap::makeObject(uint32_t capacity)
{
    m_objects.push_back(std::make_unique<ScriptObject>(*this, ScriptObject::kPlainKind, capacity));
    return m_objects.back().get();
}

ScriptObject* ScriptHeap::makeArray()
{
    m_objects.push_back(std::make_unique<ScriptObject>(*this, ScriptObject::kArrayKind));
    ScriptObject* array = m_objects.back().get();
    array->setLength(0, true);
    return array;
}

ClipScriptObject* ScriptHeap::makeClipObject(ScriptTimeline& timeline)
{
    auto clip = std::make_unique<ClipScriptObject>(*this, timeline);
    ClipScriptObject* made = clip.get();
    m_objects.push_back(std::move(clip));
    return made;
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
    return &m_doubles.emplace_back(value);
}

const ScriptString* ScriptHeap::newString(std::string_view text, bool codePage)
{
    if (text.empty())
        return m_emptyString;
    return &m_strings.emplace_back(ScriptString { std::string(text), codePage });
}

const BoundValue* ScriptHeap::newBox(const ScriptAtom& binding, const ScriptAtom& value)
{
    return &m_boxes.emplace_back(BoundValue { binding, value.value() });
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
