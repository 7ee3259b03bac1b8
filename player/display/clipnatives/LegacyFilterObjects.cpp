#include "player/display/clipnatives/LegacyFilterObjects.h"

#include "legacy/natives/ArrayNatives.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "render/bitmaps/filters/FilterEffect.h"
#include "render/bitmaps/filters/FilterEffectList.h"
#include "render/bitmaps/filters/LegacyFilterArrays.h"

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptHeap;
using legacy::ScriptObject;

namespace {

constexpr std::string_view kFiltersPrefix = "zolvo.filters.";

void deleteEffect(ScriptObject*, void* data) { delete static_cast<render::FilterEffect*>(data); }

// The member 'name' of 'object' when it holds an object.
ScriptObject* objectMember(ScriptHeap& heap, ScriptObject* object, std::string_view name)
{
    if (!object)
        return nullptr;
    const std::optional<ScriptAtom> value = TV2Natives::member(heap, object, name);
    return value ? value->objectValue() : nullptr;
}

// The class a read-back effect's object is made of: the class name's part
// after the package prefix (matched in any case) under _global.zolvo.filters.
ScriptObject* filterClassOf(ScriptHeap& heap, const render::FilterEffect& effect)
{
    std::string_view name = effect.className();
    if (name.size() < kFiltersPrefix.size())
        return nullptr;
    for (size_t i = 0; i < kFiltersPrefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != kFiltersPrefix[i])
            return nullptr;
    name.remove_prefix(kFiltersPrefix.size());
    ScriptObject* package = objectMember(heap, objectMember(heap, heap.global(), "zolvo"), "filters");
    return objectMember(heap, package, name);
}

// The effect list's view of a script array (any object with a "length").
class ScriptFilterArray final : public render::LegacyFilterArray {
public:
    ScriptFilterArray(ScriptHeap& heap, ScriptObject* array) : m_heap(heap), m_array(array) { }

    int32_t length() const override
    {
        const std::optional<ScriptAtom> length = TV2Natives::member(m_heap, m_array, "length");
        return length ? legacy::atomToInt(*length, m_heap.rules()) : 0;
    }
    const render::FilterEffect* filterAt(int32_t i) const override
    {
        const std::optional<ScriptAtom> e = element(i);
        return e ? filterEffectOf(e->objectValue()) : nullptr;
    }
    double numberAt(int32_t i) const override
    {
        const std::optional<ScriptAtom> e = element(i);
        return e ? legacy::atomToNumberCoerced(*e, m_heap.rules()) : 0;
    }
    void pushFilter(std::unique_ptr<render::FilterEffect> effect) override
    {
        m_array->pushElement(wrapFilterEffect(m_heap, std::move(effect)));
    }

private:
    std::optional<ScriptAtom> element(int32_t i) const { return TV2Natives::member(m_heap, m_array, std::to_string(i)); }

    ScriptHeap& m_heap;
    ScriptObject* m_array;
};

template<class T>
ScriptAtom numbers(ScriptHeap& heap, const T* values, int32_t count)
{
    ScriptObject* array = legacy::newArray(heap);
    for (int32_t i = 0; i < count; ++i)
        array->pushElement(heap.number(double(values[i])));
    return ScriptAtom::object(array);
}

} // namespace

render::FilterEffect* filterEffectOf(ScriptObject* object, uint8_t first, uint8_t last)
{
    if (!object || object->kind() < first || object->kind() > last)
        return nullptr;
    return static_cast<render::FilterEffect*>(object->nativeData());
}

void adoptFilterEffect(ScriptObject* object, std::unique_ptr<render::FilterEffect> effect)
{
    const uint8_t kind = uint8_t(effect->legacyKind());
    object->setNative(kind, effect.release());
    object->setNativeDataDestructor(deleteEffect);
}

ScriptAtom wrapFilterEffect(ScriptHeap& heap, std::unique_ptr<render::FilterEffect> effect)
{
    ScriptObject* object = heap.makeObject();
    const ScriptAtom result = ScriptAtom::object(object);
    ScriptObject* filterClass = filterClassOf(heap, *effect);
    if (!filterClass)
        return result;
    adoptFilterEffect(object, std::move(effect));
    object->setMemberByName("constructor", ScriptAtom::object(filterClass), ScriptObject::kHidden);
    const std::optional<ScriptAtom> prototype = TV2Natives::member(heap, filterClass, "prototype");
    object->setMemberByName("__proto__", prototype.value_or(ScriptAtom()));
    return result;
}

ScriptAtom filtersToScriptArray(ScriptHeap& heap, const render::FilterEffectList& list)
{
    ScriptObject* array = legacy::newArray(heap);
    ScriptFilterArray view(heap, array);
    render::filtersToLegacyArray(list, view);
    return ScriptAtom::object(array);
}

void filtersFromScriptArray(ScriptHeap& heap, render::FilterEffectList& list, const ScriptAtom& value)
{
    ScriptObject* array = value.objectValue();
    if (!array || !array->isArray()) {
        render::filtersFromLegacyArray(list, nullptr);
        return;
    }
    const ScriptFilterArray view(heap, array);
    render::filtersFromLegacyArray(list, &view);
}

ScriptAtom numberArray(ScriptHeap& heap, const double* values, int32_t count) { return numbers(heap, values, count); }

ScriptAtom numberArray(ScriptHeap& heap, const float* values, int32_t count) { return numbers(heap, values, count); }

} // namespace coreplayer
