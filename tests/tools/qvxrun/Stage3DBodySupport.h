#pragma once
// What the cliptest bodies that draw through a Stage3D share: little-endian
// ByteArrays (of assembled TSHL programs too), typed vectors and a colour
// channel as a fraction.

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "tools/tshl/TshlAssembler.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/exec/script/ScriptOps.h"

#include <vector>

namespace qorex::scriptblocks::cliptest::support {

inline constinit script::Literal kEndian {"endian"};

inline Atom byteArrayOf(script::Env env, const std::vector<uint8_t>& bytes)
{
    const Atom array = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray)->atom());
    ByteArray* native = static_cast<ByteArrayObject*>(atomPointer<OxmObject>(array))->array();
    for (size_t i = 0; i < bytes.size(); ++i)
        native->setIndex(uint32_t(i), bytes[i]);
    script::setProperty(env, array, kEndian, str(env, "littleEndian"));
    return array;
}

inline Atom programBytes(script::Env env, const char* text) { return byteArrayOf(env, tshltool::assembleTshl(text).bytes); }

template <class Class, class Element>
Atom vectorOf(script::Env env, BuiltinClassId id, const std::vector<Element>& values)
{
    auto* cls = static_cast<Class*>(env.toplevel()->getBuiltinClass(id));
    auto* v = cls->newVector(uint32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v->setAt(uint32_t(i), values[i]);
    return v->atom();
}

inline double channel(uint32_t rgb, int shift) { return double((rgb >> shift) & 0xFF) / 255; }

} // namespace qorex::scriptblocks::cliptest::support
