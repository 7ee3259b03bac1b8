// The compiled bodies of ByteArray and CompressionAlgorithm: thin layers
// over the instance natives.

#include "scriptblocks/builtin/classes/ByteArray.h"
#include "scriptblocks/builtin/classes/CompressionAlgorithm.h"

#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptPrototype.h"

namespace qorex::scriptblocks::builtin {

namespace {

String* deflateName(script::Env env) { return env.core()->internConstantString("deflate"); }

} // namespace

// The prototype's toJSON answers "ByteArray"; it is hidden from enumeration.
void ByteArrayBodies::classInit(script::Env env, ByteArrayClass* self)
{
    using C = classes::ByteArray;
    script::installPrototypeFunctions(env, self, {{C::prototype_toJSON, C::names::toJSON}});
}

// The byte storage is made by the instance factory; nothing else to set up.
void ByteArrayBodies::instanceInit(script::Env, ByteArrayObject*) { }

void ByteArrayBodies::compress(script::Env, ByteArrayObject* self, String* algorithm) { self->_compress(algorithm); }
void ByteArrayBodies::uncompress(script::Env, ByteArrayObject* self, String* algorithm) { self->_uncompress(algorithm); }
void ByteArrayBodies::deflate(script::Env env, ByteArrayObject* self) { self->_compress(deflateName(env)); }
void ByteArrayBodies::inflate(script::Env env, ByteArrayObject* self) { self->_uncompress(deflateName(env)); }
String* ByteArrayBodies::toString(script::Env, ByteArrayObject* self) { return self->_toString(); }

Atom ByteArrayBodies::prototype_toJSON(script::Env env, Atom, String*)
{
    return env.core()->internConstantString("ByteArray")->toAtom();
}

void CompressionAlgorithmBodies::instanceInit(script::Env, OxmObject*) { }

} // namespace qorex::scriptblocks::builtin
