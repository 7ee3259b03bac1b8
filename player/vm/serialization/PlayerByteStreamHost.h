#pragma once
// What the player's byte arrays call out to: the VM's operations, and a
// new array of a class bound to a movie's embedded binary data (or of a
// subclass of one) starts with a copy of those bytes, at position 0. Text
// without a byte-order mark is read in the system code page while the
// player's use-code-page setting is on.

#include "vm/builtins/amf3/Amf3StreamHost.h"

namespace coreplayer {

class PlayerByteStreamHost final : public qorex::Amf3StreamHost {
public:
    qorex::String* codePageText(qorex::OxmCore* core, const char* bytes, uint32_t length) override;
    void newByteArray(qorex::ByteArrayObject* array) override;

    // Stateless: one for every player toplevel.
    static PlayerByteStreamHost& instance();
};

} // namespace coreplayer
