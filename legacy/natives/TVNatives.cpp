/*
 * Lets scripts obtain native functions by number: two numeric arguments are clamped to unsigned
 * integers and looked up in the native class table.
 */
#include "legacy/natives/TVNatives.h"

#include "legacy/natives/NativeClassTable.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <cmath>

namespace legacy {

uint32_t clampToUint32(double value)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0. Both range
    // checks must precede the cast, which is undefined for values that do not fit; 3.9 becomes 3.
    if (!(value > 0))
        return 0;
    if (value >= 4294967295.0)
        return 4294967295u;
    return uint32_t(value);
}

void TVNatives::call(NativeCall& call)
{
    if (call.args.size() != 2)
        return;
    const ConversionRules rules = call.heap.rules();
    const uint32_t classId = clampToUint32(atomToNumberCoerced(call.args[0], rules));
    const uint32_t method = clampToUint32(atomToNumberCoerced(call.args[1], rules));
    // The call id decides whether the function comes with a prototype.
    makeNativeFunction(call.heap, m_table, classId, method, call.id == kConstructor, call.result);
}

void TVNatives::install(ScriptObject* global)
{
    ScriptHeap& heap = global->heap();
    global->setMemberByName("TVnative", ScriptAtom::object(heap.makeNativeFunction(this, kNative)));
    global->setMemberByName("TVconstructor", ScriptAtom::object(heap.makeNativeFunction(this, kConstructor)));
}

} // namespace legacy
