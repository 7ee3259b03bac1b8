#pragma once
// The operations of a toplevel that byte arrays call out to: the
// code-page text of bytes without a byte-order mark, the hook every new
// byte array passes through, and serialised values in an object encoding.
// The defaults are the VM's own toplevel; the player installs its own on
// the ByteArray class object.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class ByteArrayObject;
class DataInput;
class DataOutput;
class OxmCore;
class String;
class Toplevel;

class ByteStreamHost {
public:
    virtual ~ByteStreamHost() = default;

    // 'length' bytes followed by a 0 byte, as text in the system code page;
    // null declines (the VM's: always).
    virtual String* codePageText(OxmCore* core, const char* bytes, uint32_t length);
    // Called with every new byte array once its buffer is set up (the VM's: nothing).
    virtual void newByteArray(ByteArrayObject* array);
    // One value in 'encoding', with 'toplevel' the stream's. The VM's
    // refuses encodings below 3 with ArgumentError 1508 naming
    // "objectEncoding" and runs a new AMF3 reader or writer for 3.
    virtual Atom readObject(Toplevel* toplevel, DataInput& input, uint32_t encoding);
    virtual void writeObject(Toplevel* toplevel, DataOutput& output, uint32_t encoding, Atom value);

    // The VM's own operations (stateless, shared by every core).
    static ByteStreamHost& vmHost();
};

} // namespace qorex
