// PlayerToplevel's readObject and writeObject: one value through the
// serialiser of the encoding, over adapters of a native source or sink.

#include "player/vm/serialization/ToplevelAdapters.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace coreplayer {

using namespace qorex;

namespace {

// Encodings below this one are AMF0, which comes with the legacy engine;
// until then they are not implemented.
constexpr uint32_t kAmf3Encoding = 3;

} // namespace

Atom PlayerToplevel::readObject(uint32_t encoding, NativeByteSource& source)
{
    if (encoding < kAmf3Encoding)
        throwError(kNotImplemented, CoreStrings::of(core()).newStringUTF8("readObject"));
    ToplevelReadAdapter input(core(), source);
    ObjectDeserializer reader(this, input);
    return reader.readAtom();
}

void PlayerToplevel::writeObject(uint32_t encoding, NativeByteSink& sink, Atom value)
{
    if (encoding < kAmf3Encoding)
        throwError(kNotImplemented, CoreStrings::of(core()).newStringUTF8("writeObject"));
    ToplevelWriteAdapter output(core(), sink);
    ObjectSerializer writer(this, output);
    writer.writeAtom(value);
}

} // namespace coreplayer
