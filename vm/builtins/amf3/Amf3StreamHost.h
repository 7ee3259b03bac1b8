#pragma once
// The VM's own serialised values of byte streams: a new AMF3 reader or
// writer for each value; encodings below 3 are refused with ArgumentError
// 1508 naming "objectEncoding". Text and new arrays are the byte streams'
// defaults (ByteStreamHost.h). An embedding's host that keeps these values
// derives from it (the player's).

#include "vm/builtins/bytes/ByteStreamHost.h"

namespace qorex {

class Amf3StreamHost : public ByteStreamHost {
public:
    Atom readObject(Toplevel* toplevel, DataInput& input, uint32_t encoding) override;
    void writeObject(Toplevel* toplevel, DataOutput& output, uint32_t encoding, Atom value) override;

    // Makes the codec's host the VM's own (ByteStreamHost::vmHost) for the
    // process; the ByteArray class's initializer calls it, and again does
    // nothing.
    static void install();
};

} // namespace qorex
