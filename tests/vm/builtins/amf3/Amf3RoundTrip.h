#pragma once
// The AMF3 writer and reader over plain byte vectors, as ByteArray's
// writeObject and readObject run them.

#include "tests/vm/builtins/amf3/Amf3Streams.h"
#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cstdint>
#include <vector>

namespace qorex::test {

inline std::vector<uint8_t> amf3Written(Toplevel* toplevel, Atom value)
{
    VectorOutput out(toplevel->core());
    ObjectSerializer(toplevel, out).writeAtom(value);
    return out.bytes();
}

inline Atom amf3ReadBack(Toplevel* toplevel, const std::vector<uint8_t>& bytes)
{
    BytesInput in(toplevel->core(), bytes.data(), bytes.size());
    return ObjectDeserializer(toplevel, in).readAtom();
}

} // namespace qorex::test
