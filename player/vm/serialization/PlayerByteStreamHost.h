#pragma once
// What the player's byte arrays call out to: the VM's operations, and text
// without a byte-order mark is read in the system code page while the
// player's use-code-page setting is on. The host of the player's toplevels
// also starts a new array of a class bound to a movie's embedded binary
// data (or of a subclass of one) with a copy of those bytes, at position 0;
// the builtin ByteArray class's host (its arrays are of no movie's class)
// only reads text.

#include "vm/builtins/amf3/Amf3StreamHost.h"

namespace coreplayer {

class PlayerTextStreamHost : public qorex::Amf3StreamHost {
public:
    qorex::String* codePageText(qorex::OxmCore* core, const char* bytes, uint32_t length) override;

    // Stateless: one for every core's builtin ByteArray class.
    static PlayerTextStreamHost& instance();
};

class PlayerByteStreamHost final : public PlayerTextStreamHost {
public:
    void newByteArray(qorex::ByteArrayObject* array) override;

    // Stateless: one for every player toplevel.
    static PlayerByteStreamHost& instance();
};

} // namespace coreplayer
