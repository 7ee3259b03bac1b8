#pragma once
// What the C interface's functions share: script code run inside an
// exception frame with what it throws kept as a value, and the script-side
// questions they ask (class by name, error class and id, array kinds, the
// pixels of a BitmapData and the bytes of a ByteArray).

#include "services/extensions/ExtensionCApi.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"

#include <functional>
#include <string>

namespace coreplayer {
class PlayerToplevel;
}

namespace qorex {
class ClassClosure;
class String;
}

namespace services {
class ExtensionContextObject;
}

namespace services::capi {

// Runs 'body' inside an exception frame of the context's core. False when
// a script error left it; the thrown value is then in 'thrown' (when given).
bool runScript(ExtensionContextObject* context, const std::function<void()>& body, qorex::Atom* thrown = nullptr);

// The class a qualified name names in the running code's domain;
// "Vector.<T>" applies Vector to T. ReferenceError 2131 when nothing is
// defined under the name, 1014 when what is defined is no class.
qorex::ClassClosure* classNamed(coreplayer::PlayerToplevel* top, const std::string& name);
// The interned name of a UTF-8 text.
qorex::String* internedName(ExtensionContextObject* context, const uint8_t* utf8);
qorex::String* internedName(ExtensionContextObject* context, const char* utf8);
// Whether a thrown value is an instance of the error class.
bool isError(coreplayer::PlayerToplevel* top, qorex::Atom thrown, qorex::BuiltinClassId errorClass);
// The thrown value's errorID as an int; -1 when it cannot be read.
int32_t errorIdOf(ExtensionContextObject* context, qorex::Atom thrown);
// An Array or a Vector of any element type.
bool isArrayOrVector(coreplayer::PlayerToplevel* top, qorex::Atom value);

// BitmapData.
bool isBitmapData(coreplayer::PlayerToplevel* top, qorex::Atom value);
struct LockedPixels {
    uint32_t width = 0;
    uint32_t height = 0;
    bool transparent = false;
    int32_t strideInPixels = 0;
    uint32_t* data = nullptr;
};
// The pending image put into the store, then the whole store locked; false
// when the bitmap has no store or the lock is refused.
bool lockBitmap(qorex::Atom bitmap, LockedPixels& pixels);
void unlockBitmap(qorex::Atom bitmap);

// The length and writable bytes of a ByteArray (a shared buffer is made
// private first); false for any other object.
bool byteArrayData(coreplayer::PlayerToplevel* top, qorex::Atom value, ZREByteArrayInfo& info);

} // namespace services::capi
