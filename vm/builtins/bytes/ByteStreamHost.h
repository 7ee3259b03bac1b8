#pragma once
// The operations of a toplevel that byte streams call out to: the
// code-page text of bytes without a byte-order mark, the hook every new
// byte array passes through, and serialised values in an object encoding.
//
// The VM's own host is the object codec's (amf3/Amf3StreamHost.h), which
// sits above the byte streams: the builtin library's ByteArray class
// installs it for the process when the class is initialised. A toplevel may
// bring its own (Toplevel::byteStreamHost: the player's), and an embedding
// may give the ByteArray class object one (ByteArrayClass::setHost).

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
    // One value in 'encoding', with 'toplevel' the stream's.
    virtual Atom readObject(Toplevel* toplevel, DataInput& input, uint32_t encoding) = 0;
    virtual void writeObject(Toplevel* toplevel, DataOutput& output, uint32_t encoding, Atom value) = 0;

    // The VM's own operations (stateless, shared by every core), once
    // installed; before, a host that declines text, does nothing with new
    // arrays and refuses values with Error 1001.
    static ByteStreamHost& vmHost();
    // Makes 'host' the VM's own for the process; it outlives every core.
    static void installVmHost(ByteStreamHost& host);
    // The host of a stream of 'toplevel': the toplevel's own, else the VM's.
    static ByteStreamHost& of(Toplevel* toplevel);
};

} // namespace qorex
