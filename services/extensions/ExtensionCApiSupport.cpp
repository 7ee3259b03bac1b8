// The script-side questions of the C interface (ExtensionCApiSupport.h).

#include "services/extensions/ExtensionCApiSupport.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "services/extensions/ExtensionContextNatives.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <cstring>

namespace services::capi {

using qorex::Atom;
using qorex::BuiltinClassId;

namespace {

bool instanceOfBuiltin(coreplayer::PlayerToplevel* top, Atom value, BuiltinClassId id)
{
    return top->instanceOf(value, top->getBuiltinClass(id)->atom());
}

coreplayer::BitmapDataObject* bitmapObject(Atom bitmap)
{
    return static_cast<coreplayer::BitmapDataObject*>(qorex::atomPointer<qorex::OxmObject>(bitmap));
}

} // namespace

qorex::ClassClosure* classNamed(coreplayer::PlayerToplevel* top, const std::string& name)
{
    // The player's lookup applies "Vector.<T>" itself; a name it finds no
    // definition for is 2131 here, whatever the lookup would raise.
    qorex::String* text = top->core()->strings().newStringUTF8(name.c_str(), int32_t(name.size()));
    qorex::DomainEnv* domain = top->currentDomainEnvironment();
    if (!top->hasDefinition(domain, text))
        top->throwErrorOfClass(BuiltinClassId::ReferenceError, coreplayer::kDefinitionNotFound, text);
    return top->getClassForTypeName(domain, text);
}

qorex::String* internedName(ExtensionContextObject* context, const char* utf8)
{
    return context->core()->strings().internStringUTF8(utf8);
}

qorex::String* internedName(ExtensionContextObject* context, const uint8_t* utf8)
{
    return internedName(context, reinterpret_cast<const char*>(utf8));
}

bool isError(coreplayer::PlayerToplevel* top, Atom thrown, BuiltinClassId errorClass)
{
    return qorex::isObjectAtom(thrown) && instanceOfBuiltin(top, thrown, errorClass);
}

int32_t errorIdOf(ExtensionContextObject* context, Atom thrown)
{
    if (!qorex::isObjectAtom(thrown))
        return -1;
    int32_t id = -1;
    const bool read = runScript(context, [&] {
        Atom value = context->playerToplevel()->getPublicProperty(thrown, internedName(context, "errorID"));
        id = context->core()->atomToInt32(value);
    });
    return read ? id : -1;
}

bool isArrayOrVector(coreplayer::PlayerToplevel* top, Atom value)
{
    for (BuiltinClassId id : { BuiltinClassId::Array, BuiltinClassId::VectorInt, BuiltinClassId::VectorUint,
                               BuiltinClassId::VectorDouble, BuiltinClassId::VectorObject }) {
        if (instanceOfBuiltin(top, value, id))
            return true;
    }
    return false;
}

bool isBitmapData(coreplayer::PlayerToplevel* top, Atom value)
{
    qorex::ClassClosure* cls = top->playerClass(qorex::scriptblocks::player::classes::BitmapData::id);
    return cls && top->instanceOf(value, cls->atom());
}

bool lockBitmap(Atom bitmap, LockedPixels& pixels)
{
    coreplayer::BitmapDataImpl* impl = bitmapObject(bitmap)->bitmap();
    if (!impl)
        return false;
    impl->resolvePendingImage();
    render::LockablePixelStore* store = impl->store();
    if (!store || !store->lock(nullptr, 0))
        return false;
    pixels.width = uint32_t(impl->getWidth());
    pixels.height = uint32_t(impl->getHeight());
    pixels.transparent = impl->transparent();
    pixels.strideInPixels = store->getRowBytes() / 4;
    pixels.data = reinterpret_cast<uint32_t*>(store->getPixels());
    return true;
}

void unlockBitmap(Atom bitmap)
{
    coreplayer::BitmapDataImpl* impl = bitmapObject(bitmap)->bitmap();
    if (impl && impl->store())
        impl->store()->unlock(false);
}

bool byteArrayData(coreplayer::PlayerToplevel* top, Atom value, ZREByteArrayInfo& info)
{
    if (!instanceOfBuiltin(top, value, BuiltinClassId::ByteArray))
        return false;
    qorex::ByteArray* array = static_cast<qorex::ByteArrayObject*>(qorex::atomPointer<qorex::OxmObject>(value))->array();
    info.length = array->length();
    info.bytes = info.length ? array->buffer().getWritableData() : nullptr;
    if (!info.bytes)
        info.length = 0;
    return true;
}

} // namespace services::capi
