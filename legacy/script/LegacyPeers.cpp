/*
 * Builds legacy objects on behalf of VM ones: the arguments are converted first, then the class is
 * found by plain member reads from the global object and constructed on a fresh object of the same
 * heap.
 */
#include "legacy/script/LegacyPeers.h"

#include "legacy/natives/NativeClassTable.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <vector>

namespace legacy {

ScriptObject* constructLegacyPeer(const OxmBridge& bridge, std::string_view className, std::span<const qorex::Atom> args,
    std::string_view packageName)
{
    ScriptHeap& heap = bridge.heap;
    std::vector<ScriptAtom> converted;
    converted.reserve(args.size());
    // Each argument is a conversion of its own, so one VM object passed twice arrives as two
    // separate copies unless the carriers answer for it.
    for (qorex::Atom arg : args)
        converted.push_back(convertOxmAtomToScriptAtom(bridge, arg));
    ScriptObject* holder = heap.global();
    if (!packageName.empty())
        if (ScriptObject* package = holder->getMember(packageName).objectValue())
            holder = package;
    ScriptObject* constructor = holder->getMember(className).objectValue();
    if (!constructor || !constructor->isFunction())
        return nullptr;
    return constructWith(constructor, heap.makeObject(), converted);
}

ScriptAtom legacyMethodFunction(ScriptHeap& heap, NativeClassTable& table, uint32_t classId, uint32_t methodIndex)
{
    ScriptAtom function;
    makeNativeFunction(heap, table, classId, methodIndex, false, function);
    return function;
}

} // namespace legacy
