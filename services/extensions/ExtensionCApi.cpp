// The C interface of native extensions (ExtensionCApi.h). Each function
// makes its checks in a fixed order and answers the first that fails: the
// current context (7), a null out pointer (5), an acquired bitmap or byte
// array where script code may run (8), then each handle (2) and the kind of
// value (3). Script code runs inside an exception frame; what it throws is
// handed back as a handle, never as a C++ exception.

#include "services/extensions/ExtensionCApi.h"

#include "services/extensions/ExtensionCApiSupport.h"
#include "services/extensions/ExtensionContextNatives.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"

#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using qorex::Atom;
using services::ExtensionContextObject;
namespace capi = services::capi;

namespace {

// A number atom's value; false for every other value.
bool numberOf(qorex::OxmCore* core, Atom value, double& out)
{
    if (!qorex::isNumberAtom(value))
        return false;
    out = core->atomToNumber(value);
    return true;
}

// The first checks of a function that reads one value: the current context
// (7), the out pointer (5), the handle (2).
ZREResult readValue(ZREObject object, const void* out, ExtensionContextObject*& context, Atom& value)
{
    context = ExtensionContextObject::currentContext();
    if (!context)
        return ZRE_NO_CONTEXT;
    if (!out)
        return ZRE_BAD_ARGUMENT;
    return context->resolveHandle(object, value) ? ZRE_OK : ZRE_BAD_HANDLE;
}

// A function that makes one value: the current context (7), the out
// pointer (5), then the value's handle.
template <typename Make>
ZREResult newValue(ZREObject* object, Make make)
{
    ExtensionContextObject* context = ExtensionContextObject::currentContext();
    if (!context)
        return ZRE_NO_CONTEXT;
    if (!object)
        return ZRE_BAD_ARGUMENT;
    *object = context->toHandle(make(context->core()));
    return ZRE_OK;
}

} // namespace

extern "C" {

ZREResult ZREObjectToInt32(ZREObject object, int32_t* value)
{
    ExtensionContextObject* context = nullptr;
    Atom atom = 0;
    if (ZREResult refused = readValue(object, value, context, atom))
        return refused;
    double number = 0;
    if (!numberOf(context->core(), atom, number))
        return ZRE_WRONG_TYPE;
    // NaN fails both comparisons.
    if (!(number >= -2147483648.0 && number <= 2147483647.0) || std::trunc(number) != number)
        return ZRE_WRONG_TYPE;
    *value = int32_t(number);
    return ZRE_OK;
}

ZREResult ZREObjectToDouble(ZREObject object, double* value)
{
    ExtensionContextObject* context = nullptr;
    Atom atom = 0;
    if (ZREResult refused = readValue(object, value, context, atom))
        return refused;
    double number = 0;
    const bool isNumber = numberOf(context->core(), atom, number);
    *value = isNumber ? number : 0.0;
    return isNumber ? ZRE_OK : ZRE_WRONG_TYPE;
}

ZREResult ZREObjectToBool(ZREObject object, uint32_t* value)
{
    ExtensionContextObject* context = nullptr;
    Atom atom = 0;
    const ZREResult refused = readValue(object, value, context, atom);
    if (refused == ZRE_NO_CONTEXT || refused == ZRE_BAD_ARGUMENT)
        return refused;
    *value = refused == ZRE_OK && atom == qorex::kTrueAtom ? 1 : 0;
    if (refused)
        return refused;
    return qorex::isBooleanAtom(atom) ? ZRE_OK : ZRE_WRONG_TYPE;
}

ZREResult ZRENewInt32(int32_t value, ZREObject* object)
{
    return newValue(object, [&](qorex::OxmCore* core) { return core->intToAtom(value); });
}

ZREResult ZRENewUint32(uint32_t value, ZREObject* object)
{
    return newValue(object, [&](qorex::OxmCore* core) { return core->uintToAtom(value); });
}

ZREResult ZRENewDouble(double value, ZREObject* object)
{
    return newValue(object, [&](qorex::OxmCore* core) { return core->doubleToAtom(value); });
}

ZREResult ZRENewBool(uint32_t value, ZREObject* object)
{
    return newValue(object, [&](qorex::OxmCore*) { return qorex::booleanAtom(value != 0); });
}

ZREResult ZREObjectToUTF8(ZREObject object, uint32_t* length, const uint8_t** value)
{
    ExtensionContextObject* context = nullptr;
    Atom atom = 0;
    if (ZREResult refused = readValue(object, length && value ? value : nullptr, context, atom))
        return refused;
    if (!qorex::isStringAtom(atom))
        return ZRE_WRONG_TYPE;
    qorex::StringUtf8Copy copy(qorex::atomPointer<qorex::String>(atom));
    const size_t bytes = size_t(copy.length());
    auto* buffer = static_cast<uint8_t*>(context->allocScratch(bytes + 1));
    std::memcpy(buffer, copy.data(), bytes);
    buffer[bytes] = 0;
    *length = uint32_t(bytes);
    *value = buffer;
    return ZRE_OK;
}

// The text ends at 'length' bytes or at a NUL within them, whichever comes
// first; nothing past 'length' is read.
ZREResult ZRENewUTF8(uint32_t length, const uint8_t* value, ZREObject* object)
{
    ExtensionContextObject* context = ExtensionContextObject::currentContext();
    if (!context)
        return ZRE_NO_CONTEXT;
    if (!value || !object)
        return ZRE_BAD_ARGUMENT;
    qorex::CoreStrings& strings = context->core()->strings();
    if (length == 0) {
        *object = context->toHandle(strings.emptyString()->toAtom());
        return ZRE_OK;
    }
    const size_t bytes = strnlen(reinterpret_cast<const char*>(value), length);
    Atom made = 0;
    const bool done = capi::runScript(context, [&] {
        made = strings.newStringUTF8(reinterpret_cast<const char*>(value), int32_t(bytes))->toAtom();
    });
    if (!done)
        return ZRE_SCRIPT_ERROR;
    *object = context->toHandle(made);
    return ZRE_OK;
}

ZREResult ZRENewObject(const uint8_t* className, uint32_t argc, ZREObject argv[], ZREObject* object, ZREObject* thrownException)
{
    ExtensionContextObject* context = ExtensionContextObject::currentContext();
    if (!context)
        return ZRE_NO_CONTEXT;
    if (context->isInIllegalState())
        return ZRE_ILLEGAL_STATE;
    if (!className || !object)
        return ZRE_BAD_ARGUMENT;
    std::vector<Atom> arguments(size_t(argc) + 1, qorex::kNullObjectAtom);
    for (uint32_t i = 0; i < argc; ++i) {
        if (!context->resolveHandle(argv ? argv[i] : 0, arguments[i + 1]))
            return ZRE_BAD_HANDLE;
    }
    coreplayer::PlayerToplevel* top = context->playerToplevel();
    const std::string name(reinterpret_cast<const char*>(className));
    Atom made = 0;
    Atom thrown = 0;
    const bool done = capi::runScript(context, [&] {
        qorex::ClassClosure* cls = capi::classNamed(top, name);
        arguments[0] = qorex::kNullObjectAtom;
        made = cls->construct(int32_t(argc), arguments.data());
    }, &thrown);
    if (!done) {
        if (thrownException)
            *thrownException = context->toHandle(thrown);
        return capi::isError(top, thrown, qorex::BuiltinClassId::ReferenceError) && capi::errorIdOf(context, thrown) == 1065
                   ? ZRE_NAME_NOT_FOUND : ZRE_SCRIPT_ERROR;
    }
    if (thrownException)
        *thrownException = qorex::kUndefinedAtom;
    *object = context->toHandle(made);
    return ZRE_OK;
}

ZREResult ZREGetProperty(ZREObject object, const uint8_t* propertyName, ZREObject* propertyValue, ZREObject* thrownException)
{
    ExtensionContextObject* context = ExtensionContextObject::currentContext();
    if (!context)
        return ZRE_NO_CONTEXT;
    if (context->isInIllegalState())
        return ZRE_ILLEGAL_STATE;
    if (!propertyName || !propertyValue)
        return ZRE_BAD_ARGUMENT;
    Atom receiver = 0;
    if (!context->resolveHandle(object, receiver))
        return ZRE_BAD_HANDLE;
    if (!qorex::isObjectAtom(receiver) && !qorex::isStringAtom(receiver))
        return ZRE_WRONG_TYPE;
    coreplayer::PlayerToplevel* top = context->playerToplevel();
    Atom value = qorex::kUndefinedAtom;
    Atom thrown = 0;
    const bool done = capi::runScript(context, [&] {
        value = top->getPublicProperty(receiver, capi::internedName(context, propertyName));
    }, &thrown);
    if (!done) {
        *propertyValue = qorex::kUndefinedAtom;
        if (thrownException)
            *thrownException = context->toHandle(thrown);
        return capi::isError(top, thrown, qorex::BuiltinClassId::ReferenceError) ? ZRE_NAME_NOT_FOUND : ZRE_SCRIPT_ERROR;
    }
    *propertyValue = context->toHandle(value);
    if (thrownException)
        *thrownException = qorex::kUndefinedAtom;
    return ZRE_OK;
}

ZREResult ZRESetProperty(ZREObject object, const uint8_t* propertyName, ZREObject propertyValue, ZREObject* thrownException)
{
    ExtensionContextObject* context = ExtensionContextObject::currentContext();
    if (!context)
        return ZRE_NO_CONTEXT;
    if (context->isInIllegalState())
        return ZRE_ILLEGAL_STATE;
    if (!propertyName)
        return ZRE_BAD_ARGUMENT;
    Atom receiver = 0;
    if (!context->resolveHandle(object, receiver))
        return ZRE_BAD_HANDLE;
    if (!qorex::isObjectAtom(receiver) && !qorex::isStringAtom(receiver))
        return ZRE_WRONG_TYPE;
    Atom value = 0;
    if (!context->resolveHandle(propertyValue, value))
        return ZRE_BAD_HANDLE;
    coreplayer::PlayerToplevel* top = context->playerToplevel();
    Atom thrown = 0;
    const bool done = capi::runScript(context, [&] {
        top->setPublicProperty(receiver, capi::internedName(context, propertyName), value);
    }, &thrown);
    if (!done) {
        if (thrownException)
            *thrownException = context->toHandle(thrown);
        switch (capi::errorIdOf(context, thrown)) {
        case 1056:
            return ZRE_NAME_NOT_FOUND;
        case 1074:
            return ZRE_READ_ONLY;
        default:
            return ZRE_SCRIPT_ERROR;
        }
    }
    if (thrownException)
        *thrownException = qorex::kUndefinedAtom;
    return ZRE_OK;
}

namespace {

// The BitmapData a handle names: 2 for a bad handle, 3 for a value that is
// no BitmapData, 4 when the test throws.
ZREResult resolveBitmapData(ExtensionContextObject* context, ZREObject handle, Atom& bitmap)
{
    if (!context->resolveHandle(handle, bitmap))
        return ZRE_BAD_HANDLE;
    if (!qorex::isObjectAtom(bitmap))
        return ZRE_WRONG_TYPE;
    bool isBitmap = false;
    if (!capi::runScript(context, [&] { isBitmap = capi::isBitmapData(context->playerToplevel(), bitmap); }))
        return ZRE_SCRIPT_ERROR;
    return isBitmap ? ZRE_OK : ZRE_WRONG_TYPE;
}

// Locks the bitmap's whole store for the extension and fills the record.
ZREResult acquireBitmap(ZREObject object, ZREBitmapInfo& info)
{
    ExtensionContextObject* context = ExtensionContextObject::currentContext();
    if (!context)
        return ZRE_NO_CONTEXT;
    Atom bitmap = 0;
    if (ZREResult refused = resolveBitmapData(context, object, bitmap))
        return refused;
    if (!context->addAcquired(bitmap, ExtensionContextObject::Acquired::Bitmap))
        return ZRE_ILLEGAL_STATE;
    capi::LockedPixels pixels;
    if (!capi::lockBitmap(bitmap, pixels)) {
        context->removeAcquired(bitmap, ExtensionContextObject::Acquired::Bitmap);
        return ZRE_ILLEGAL_STATE;
    }
    context->setBitmapUnlock(&capi::unlockBitmap);
    info.width = pixels.width;
    info.height = pixels.height;
    info.hasAlpha = pixels.transparent ? 1 : 0;
    info.isPremultiplied = 1;
    if (pixels.strideInPixels < 0) {
        info.isInvertedY = 1;
        info.bits32 = pixels.data + intptr_t(pixels.height - 1) * pixels.strideInPixels;
        info.lineStride32 = uint32_t(-pixels.strideInPixels);
    } else {
        info.isInvertedY = 0;
        info.bits32 = pixels.data;
        info.lineStride32 = uint32_t(pixels.strideInPixels);
    }
    return ZRE_OK;
}

} // namespace

ZREResult ZREAcquireBitmapData(ZREObject object, ZREBitmapInfo* descriptor)
{
    if (!ExtensionContextObject::currentContext())
        return ZRE_NO_CONTEXT;
    if (!descriptor)
        return ZRE_BAD_ARGUMENT;
    return acquireBitmap(object, *descriptor);
}

ZREResult ZREAcquireBitmapData2(ZREObject object, ZREBitmapInfoCompact* descriptor)
{
    if (!ExtensionContextObject::currentContext())
        return ZRE_NO_CONTEXT;
    if (!descriptor)
        return ZRE_BAD_ARGUMENT;
    ZREBitmapInfo full {};
    ZREResult result = acquireBitmap(object, full);
    if (result == ZRE_OK)
        *descriptor = { full.width, full.height, full.hasAlpha, full.isPremultiplied, full.lineStride32, full.bits32 };
    return result;
}

ZREResult ZREReleaseBitmapData(ZREObject object)
{
    ExtensionContextObject* context = ExtensionContextObject::currentContext();
    if (!context)
        return ZRE_NO_CONTEXT;
    Atom bitmap = 0;
    if (ZREResult refused = resolveBitmapData(context, object, bitmap))
        return refused;
    if (!context->removeAcquired(bitmap, ExtensionContextObject::Acquired::Bitmap))
        return ZRE_ILLEGAL_STATE;
    capi::unlockBitmap(bitmap);
    return ZRE_OK;
}

ZREResult ZREAcquireByteArray(ZREObject object, ZREByteArrayInfo* byteArray)
{
    ExtensionContextObject* context = ExtensionContextObject::currentContext();
    if (!context)
        return ZRE_NO_CONTEXT;
    if (!byteArray)
        return ZRE_BAD_ARGUMENT;
    Atom bytes = 0;
    if (!context->resolveHandle(object, bytes))
        return ZRE_BAD_HANDLE;
    if (!qorex::isObjectAtom(bytes))
        return ZRE_WRONG_TYPE;
    if (!context->addAcquired(bytes, ExtensionContextObject::Acquired::ByteArray))
        return ZRE_ILLEGAL_STATE;
    bool isByteArray = false;
    ZREByteArrayInfo info {};
    const bool done = capi::runScript(context, [&] { isByteArray = capi::byteArrayData(context->playerToplevel(), bytes, info); });
    if (!done || !isByteArray) {
        context->removeAcquired(bytes, ExtensionContextObject::Acquired::ByteArray);
        return done ? ZRE_WRONG_TYPE : ZRE_SCRIPT_ERROR;
    }
    *byteArray = info;
    return ZRE_OK;
}

ZREResult ZREReleaseByteArray(ZREObject object)
{
    ExtensionContextObject* context = ExtensionContextObject::currentContext();
    if (!context)
        return ZRE_NO_CONTEXT;
    Atom bytes = 0;
    if (!context->resolveHandle(object, bytes))
        return ZRE_BAD_HANDLE;
    return context->removeAcquired(bytes, ExtensionContextObject::Acquired::ByteArray) ? ZRE_OK : ZRE_ILLEGAL_STATE;
}

namespace {

// The checks every array operation starts with: C, S, H (the object check
// follows, after a value's handle where there is one).
ZREResult arrayOperand(ExtensionContextObject*& context, ZREObject handle, Atom& array)
{
    context = ExtensionContextObject::currentContext();
    if (!context)
        return ZRE_NO_CONTEXT;
    if (context->isInIllegalState())
        return ZRE_ILLEGAL_STATE;
    return context->resolveHandle(handle, array) ? ZRE_OK : ZRE_BAD_HANDLE;
}

// Runs 'work' (given the toplevel) in a script run when 'array' is an Array
// or a Vector; 'indexed' says whether it was. False when the run threw.
bool runOnIndexed(ExtensionContextObject* context, Atom array, bool& indexed, Atom* thrown,
                  const std::function<void(coreplayer::PlayerToplevel*)>& work)
{
    coreplayer::PlayerToplevel* top = context->playerToplevel();
    indexed = false;
    return capi::runScript(context, [&] {
        indexed = capi::isArrayOrVector(top, array);
        if (indexed)
            work(top);
    }, thrown);
}

} // namespace

ZREResult ZREGetArrayLength(ZREObject arrayOrVector, uint32_t* length)
{
    ExtensionContextObject* context = ExtensionContextObject::currentContext();
    if (!context)
        return ZRE_NO_CONTEXT;
    if (!length)
        return ZRE_BAD_ARGUMENT;
    Atom array = 0;
    if (ZREResult refused = arrayOperand(context, arrayOrVector, array))
        return refused;
    if (!qorex::isObjectAtom(array))
        return ZRE_WRONG_TYPE;
    bool indexed = false;
    uint32_t value = 0;
    const bool done = runOnIndexed(context, array, indexed, nullptr, [&](coreplayer::PlayerToplevel* top) {
        value = context->core()->atomToUint32(top->getPublicProperty(array, capi::internedName(context, "length")));
    });
    if (!done)
        return ZRE_SCRIPT_ERROR;
    if (!indexed)
        return ZRE_WRONG_TYPE;
    *length = value;
    return ZRE_OK;
}

ZREResult ZRESetArrayLength(ZREObject arrayOrVector, uint32_t length)
{
    ExtensionContextObject* context = nullptr;
    Atom array = 0;
    if (ZREResult refused = arrayOperand(context, arrayOrVector, array))
        return refused;
    if (!qorex::isObjectAtom(array))
        return ZRE_WRONG_TYPE;
    bool indexed = false;
    Atom thrown = 0;
    const bool done = runOnIndexed(context, array, indexed, &thrown, [&](coreplayer::PlayerToplevel* top) {
        top->setPublicProperty(array, capi::internedName(context, "length"), context->core()->uintToAtom(length));
    });
    if (!done) {
        switch (capi::errorIdOf(context, thrown)) {
        case 1126:
            return ZRE_READ_ONLY;
        case 1000:
            return ZRE_OUT_OF_MEMORY;
        default:
            return ZRE_SCRIPT_ERROR;
        }
    }
    return indexed ? ZRE_OK : ZRE_WRONG_TYPE;
}

ZREResult ZREGetArrayElement(ZREObject arrayOrVector, uint32_t index, ZREObject* value)
{
    ExtensionContextObject* context = ExtensionContextObject::currentContext();
    if (!context)
        return ZRE_NO_CONTEXT;
    if (!value)
        return ZRE_BAD_ARGUMENT;
    Atom array = 0;
    if (ZREResult refused = arrayOperand(context, arrayOrVector, array))
        return refused;
    if (!qorex::isObjectAtom(array))
        return ZRE_WRONG_TYPE;
    bool indexed = false;
    Atom element = qorex::kUndefinedAtom;
    Atom thrown = 0;
    const bool done = runOnIndexed(context, array, indexed, &thrown, [&](coreplayer::PlayerToplevel*) {
        element = qorex::atomPointer<qorex::OxmObject>(array)->getUintProperty(index);
    });
    if (!done)
        return capi::isError(context->playerToplevel(), thrown, qorex::BuiltinClassId::RangeError) ? ZRE_BAD_ARGUMENT : ZRE_SCRIPT_ERROR;
    if (!indexed)
        return ZRE_WRONG_TYPE;
    *value = context->toHandle(element);
    return ZRE_OK;
}

ZREResult ZRESetArrayElement(ZREObject arrayOrVector, uint32_t index, ZREObject value)
{
    ExtensionContextObject* context = nullptr;
    Atom array = 0;
    if (ZREResult refused = arrayOperand(context, arrayOrVector, array))
        return refused;
    Atom element = 0;
    if (!context->resolveHandle(value, element))
        return ZRE_BAD_HANDLE;
    if (!qorex::isObjectAtom(array))
        return ZRE_WRONG_TYPE;
    bool indexed = false;
    Atom thrown = 0;
    const bool done = runOnIndexed(context, array, indexed, &thrown, [&](coreplayer::PlayerToplevel*) {
        qorex::atomPointer<qorex::OxmObject>(array)->setUintProperty(index, element);
    });
    if (!done)
        return capi::isError(context->playerToplevel(), thrown, qorex::BuiltinClassId::RangeError) ? ZRE_BAD_ARGUMENT : ZRE_SCRIPT_ERROR;
    return indexed ? ZRE_OK : ZRE_WRONG_TYPE;
}

ZREResult ZREDispatchStatusEvent(ZREContext context, const uint8_t* code, const uint8_t* level)
{
    if (!context || !code || !level)
        return ZRE_BAD_ARGUMENT;
    const bool queued = ExtensionContextObject::postStatusEvent(context, reinterpret_cast<const char*>(code),
                                                                reinterpret_cast<const char*>(level));
    return queued ? ZRE_OK : ZRE_BAD_ARGUMENT;
}

} // extern "C"

namespace services::capi {

bool runScript(ExtensionContextObject* context, const std::function<void()>& body, Atom* thrown)
{
    qorex::OxmCore* core = context->core();
    qorex::ExceptionFrame frame(core);
    try {
        body();
        return true;
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
        qorex::Exception* exception = core->errors().pendingException();
        if (thrown)
            *thrown = exception ? exception->atom() : qorex::kUndefinedAtom;
        return false;
    }
}

} // namespace services::capi
