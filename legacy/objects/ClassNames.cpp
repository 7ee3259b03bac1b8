#include "legacy/objects/ClassNames.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <deque>
#include <unordered_map>

namespace legacy {

namespace {

// Kinds 1 to 46; null where the kind has no name of its own.
constexpr const char* kKindNames[] = {
    nullptr, "XMLSocket", "TextField", "Button", "Number", "Boolean", "String", "Array", "Date", "Sound",
    "XML", "XMLNode", "Camera", "Microphone", "Communication", "Connection", "Stream", "Video", "TextFormat",
    "SharedObject", "SharedObjectData", nullptr, "MovieClipLoader", "StyleSheet", "QupPacket", "LoadVars",
    "TextSnapshot", "BitmapData", "DropShadowFilter", "BlurFilter", "GlowFilter", "BevelFilter",
    "GradientGlowFilter", "GradientBevelFilter", "ConvolutionFilter", "ColorMatrixFilter",
    "DisplacementMapFilter", "ColorTransform", "Transform", nullptr, "XMLSocket", "NetGroup", nullptr, nullptr,
    nullptr, "FileReference", "LocalConnection",
};

// Where an object was first found holding 'object', walking the members
// of `_global` breadth first: the holder and the member's name.
struct Holder {
    ScriptObject* owner;
    std::string name;
};

// The holders found walking below `_global` until 'target' is found (or
// everything was walked). An object's holder is fixed when it is first
// found, and every holder up its chain was found before it, so the walk
// can end there: the rest of it would change no entry of that chain.
std::unordered_map<const ScriptObject*, Holder> holdersBelowGlobal(ScriptHeap& heap, const ScriptObject* target)
{
    std::unordered_map<const ScriptObject*, Holder> holders;
    std::deque<ScriptObject*> pending { heap.global() };
    holders.emplace(heap.global(), Holder { nullptr, std::string() });
    if (target == heap.global())
        return holders;
    while (!pending.empty()) {
        ScriptObject* owner = pending.front();
        pending.pop_front();
        ScriptVariableIterator members(*owner);
        while (const ScriptVariable* member = members.next()) {
            ScriptObject* held = member->value.plain().objectValue();
            if (!held || !holders.emplace(held, Holder { owner, member->name->text }).second)
                continue;
            if (held == target)
                return holders;
            pending.push_back(held);
        }
    }
    return holders;
}

} // namespace

const char* classNameOfKind(uint8_t kind)
{
    if (kind == 0)
        return nullptr;
    const char* name = kind < std::size(kKindNames) ? kKindNames[kind] : nullptr;
    return name ? name : "Object";
}

std::string classNameOf(ScriptObject* object)
{
    if (!object)
        return "Object";
    if (const char* name = classNameOfKind(object->kind()))
        return name;
    if (object->isFunction())
        return "Function";
    ScriptObject* constructor = object->getMember("__constructor__").objectValue();
    if (!constructor)
        return "Object";
    const std::unordered_map<const ScriptObject*, Holder> holders = holdersBelowGlobal(object->heap(), constructor);
    std::string path;
    // The walk ends at `_global` (no owner), or at a constructor nothing below it holds.
    for (auto it = holders.find(constructor); it != holders.end() && it->second.owner; it = holders.find(it->second.owner)) {
        if (it->second.name.empty())
            continue;
        path = path.empty() ? it->second.name : it->second.name + "." + path;
    }
    return path.empty() ? "Object" : path;
}

ScriptAtom classNameValueOf(ScriptHeap& heap, ScriptObject* object, int32_t version)
{
    ScriptAtom value;
    value.setString(heap, classNameOf(object).c_str(), version);
    return value;
}

} // namespace legacy
