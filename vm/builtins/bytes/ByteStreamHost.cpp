#include "vm/builtins/bytes/ByteStreamHost.h"

// The VM's serialised values run the AMF3 codec, above the byte streams:
// readObject, writeObject and vmHost are defined beside it
// (vm/builtins/amf3/Amf3StreamHost.cpp).

namespace qorex {

String* ByteStreamHost::codePageText(OxmCore*, const char*, uint32_t) { return nullptr; }

void ByteStreamHost::newByteArray(ByteArrayObject*) { }

} // namespace qorex
