// The compiled bodies of ByteArray and CompressionAlgorithm: thin layers
// over the instance natives.

#include "scriptblocks/builtin/classes/ByteArray.h"
#include "scriptblocks/builtin/classes/CompressionAlgorithm.h"

#include "vm/builtins/amf3/Amf3StreamHost.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::builtin {

namespace {

String* deflateName(script::Env env) { return CoreStrings::of(env.core()).internConstantString("deflate"); }

} // namespace

// The VM's byte streams read and write values through the object codec.
void ByteArrayBodies::classInit(script::Env, ByteArrayClass*) { Amf3StreamHost::install(); }

// The byte storage is made by the instance factory; nothing else to set up.
void ByteArrayBodies::instanceInit(script::Env, ByteArrayObject*) { }

void ByteArrayBodies::compress(script::Env, ByteArrayObject* self, String* algorithm) { self->_compress(algorithm); }
void ByteArrayBodies::uncompress(script::Env, ByteArrayObject* self, String* algorithm) { self->_uncompress(algorithm); }
void ByteArrayBodies::deflate(script::Env env, ByteArrayObject* self) { self->_compress(deflateName(env)); }
void ByteArrayBodies::inflate(script::Env env, ByteArrayObject* self) { self->_uncompress(deflateName(env)); }
String* ByteArrayBodies::toString(script::Env, ByteArrayObject* self) { return self->_toString(); }

// The prototype's toJSON answers "ByteArray".
Atom ByteArrayBodies::prototype_toJSON(script::Env env, Atom, String*)
{
    return CoreStrings::of(env.core()).internConstantString("ByteArray")->toAtom();
}

void CompressionAlgorithmBodies::instanceInit(script::Env, OxmObject*) { }

} // namespace qorex::scriptblocks::builtin
