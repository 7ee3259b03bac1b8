#pragma once
// What the Stage3D movies' bodies share: the stage's first Stage3D and a
// request on it, assembled programs, typed vectors and the buffers
// uploaded from them, a colour channel as a fraction.

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "tools/tshl/TshlAssembler.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>
#include <vector>

namespace qorex::scriptblocks::cliptest::support {

inline constinit script::Literal kStageName {"stage"};
inline constinit script::Literal kStage3DsName {"stage3Ds"};
inline constinit script::Literal kEndianName {"endian"};
inline constinit script::Literal kCreateVertexBufferName {"createVertexBuffer"};
inline constinit script::Literal kCreateIndexBufferName {"createIndexBuffer"};
inline constinit script::Literal kUploadFromVectorName {"uploadFromVector"};
inline constinit script::Literal kCreatedName {"created"};
inline constinit script::Literal kFailedName {"failed"};
inline constinit script::Literal kRequestContext3DName {"requestContext3D"};
inline constinit script::Literal kErrorIDName {"errorID"};

// A little-endian ByteArray holding 'bytes'.
inline Atom byteArrayOf(script::Env env, const std::vector<uint8_t>& bytes)
{
    auto* array = ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
    for (size_t i = 0; i < bytes.size(); ++i)
        array->array()->setIndex(uint32_t(i), bytes[i]);
    script::setProperty(env, array->atom(), kEndianName, str(env, "littleEndian"));
    return array->atom();
}

// The program assembled from its text form.
inline Atom programBytes(script::Env env, const std::string& source)
{
    return byteArrayOf(env, tshltool::assembleTshl(source).bytes);
}

// A new Vector of the class 'id' holding 'values'.
template <class Class, class Element>
Atom vectorOf(script::Env env, BuiltinClassId id, const std::vector<Element>& values)
{
    auto* cls = static_cast<Class*>(env.toplevel()->getBuiltinClass(id));
    auto* v = cls->newVector(uint32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v->setAt(uint32_t(i), values[i]);
    return v->atom();
}

// A vertex buffer of 'context' holding 'values', 'perVertex' numbers a vertex.
inline Atom vertexBufferOf(script::Env env, Atom context, const std::vector<double>& values, int perVertex)
{
    const double count = double(values.size() / size_t(perVertex));
    const Atom buffer = script::callProperty(env, context, kCreateVertexBufferName, {num(env, count), num(env, perVertex)});
    script::callProperty(env, buffer, kUploadFromVectorName,
                         {vectorOf<DoubleVectorClass>(env, BuiltinClassId::VectorDouble, values), num(env, 0), num(env, count)});
    return buffer;
}

// An index buffer of 'context' holding 'order'.
inline Atom indexBufferOf(script::Env env, Atom context, const std::vector<uint32_t>& order)
{
    const double count = double(order.size());
    const Atom buffer = script::callProperty(env, context, kCreateIndexBufferName, {num(env, count)});
    script::callProperty(env, buffer, kUploadFromVectorName,
                         {vectorOf<UIntVectorClass>(env, BuiltinClassId::VectorUint, order), num(env, 0), num(env, count)});
    return buffer;
}

// stage.stage3Ds[0] of the display object 'self'; null off the stage.
inline Atom firstStage3D(script::Env env, Atom self)
{
    const Atom stage = script::getProperty(env, self, kStageName);
    if (!isObjectAtom(stage))
        return kNullObjectAtom;
    return atomPointer<OxmObject>(script::getProperty(env, stage, kStage3DsName))->getUintProperty(0);
}

// Listens on 'stage3D' for "context3DCreate" and "error" with the methods
// "created" and "failed" of 'self' and calls requestContext3D(); logs
// "request made" or what the call raised.
inline void requestContext(script::Env env, Atom self, Atom stage3D)
{
    listen(env, stage3D, "context3DCreate", script::getProperty(env, self, kCreatedName));
    listen(env, stage3D, "error", script::getProperty(env, self, kFailedName));
    const std::string raised = attempt(env, [&] { script::callProperty(env, stage3D, kRequestContext3DName); });
    log(env, raised.empty() ? "request made" : "request raised " + raised);
}

// Logs "error <errorID>" for a failed request's event.
inline void logRequestError(script::Env env, OxmObject* event)
{
    log(env, "error " + text(env, script::getProperty(env, event->atom(), kErrorIDName)));
}

// The channel of 'rgb' at 'shift' as a fraction of 255.
inline double channel(uint32_t rgb, int shift) { return double((rgb >> shift) & 0xFF) / 255; }

} // namespace qorex::scriptblocks::cliptest::support
