// Clipboard's compiled half: the format map of the system formats, the
// reading back of custom formats by transfer mode, deferred handlers, the
// life and access flags, and the element checks of file lists.
//
// A custom format is kept twice: the object itself under
// "qri:reference:<format>" and, when serializable, a copy written with
// ByteArray.writeObject under "qri:serialization:<format>". A read takes the
// original, the copy or one failing the other as the transfer mode says.
// Text read back as the empty string counts as nothing found and goes on to
// those two lookups.

#include "player/bitmaps/script/BitmapNatives.h"   // before the class header, which names the natives
#include "services/clipboard/ClipboardObject.h"
#include "services/clipboard/ClipboardBodySupport.h"
#include "scriptblocks/player/classes/Clipboard.h"
#include "scriptblocks/player/PlayerScriptBodies.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "scriptblocks/player/ids/FileIds.h"
#include "scriptblocks/player/ids/FilePromiseWrapperIds.h"
#include "scriptblocks/player/ids/IFilePromiseIds.h"
#include "services/host/ServiceVersionRules.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/StringUtf8Text.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>
#include <string_view>

namespace qorex::scriptblocks::player {

namespace clipboardbodies {

String* stringOf(script::Env env, std::string_view text)
{
    return CoreStrings::of(env.core()).newStringUTF8(text.data(), int32_t(text.size()));
}

[[noreturn]] void raise(script::Env env, BuiltinClassId errorClass, std::string_view message)
{
    ClassClosure* cls = env.toplevel()->getBuiltinClass(errorClass);
    Atom argv[2] = {cls->atom(), stringOf(env, message)->toAtom()};
    CoreErrors::of(env.core()).throwAtom(cls->construct(1, argv));
}

bool isPlayerInstance(script::Env env, Atom value, uint32_t id)
{
    if (!isObjectAtom(value))
        return false;
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Traits* type = top->playerClassTraits(id);
    Traits* own = top->toTraits(value);
    return own && type && own->isSubtypeOf(type);
}

} // namespace clipboardbodies

namespace {

using namespace clipboardbodies;

constexpr std::string_view kZolvoPrefix = "zolvo:";
constexpr std::string_view kQriPrefix = "qri:";
constexpr std::string_view kReferencePrefix = "qri:reference:";
constexpr std::string_view kSerializationPrefix = "qri:serialization:";
constexpr std::string_view kFilePromiseListFormat = "qri:file promise list";

constinit script::Literal kWriteObject {"writeObject"};
constinit script::Literal kReadObject {"readObject"};
constinit script::Literal kNativePath {"nativePath"};
constinit script::Literal kRelativePath {"relativePath"};
constinit script::Literal kFilePromise {"filePromise"};

Atom nullForUndefined(Atom value) { return value == kUndefinedAtom ? kNullObjectAtom : value; }

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool isSystemFormat(std::string_view format) { return startsWith(format, kZolvoPrefix) || startsWith(format, kQriPrefix); }

// ---- The format map. ----

Atom asPlayerType(script::Env env, Atom value, uint32_t id)
{
    return script::coerce(env, value, static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerClassTraits(id));
}

OxmObject* asByteArray(script::Env env, Atom value)
{
    Atom coerced = script::coerce(env, value, BuiltinClassId::ByteArray);
    return isNullOrUndefinedAtom(coerced) ? nullptr : atomPointer<OxmObject>(coerced);
}

OxmObject* asArray(script::Env env, Atom value)
{
    Atom coerced = script::coerce(env, value, BuiltinClassId::Array);
    return isNullOrUndefinedAtom(coerced) ? nullptr : atomPointer<OxmObject>(coerced);
}

Atom atomOr(OxmObject* object) { return object ? object->atom() : kNullObjectAtom; }
Atom atomOr(String* string) { return string ? string->toAtom() : kNullObjectAtom; }

// Each element a File (TypeError otherwise); their native paths go to the
// platform.
void putFileList(script::Env env, ClipboardObject* self, Atom data)
{
    OxmObject* list = asArray(env, data);
    OxmObject* paths = atomPointer<OxmObject>(script::newArray(env));
    if (list) {
        for (uint32_t i = 0, n = list->getLengthProperty(); i < n; ++i) {
            const Atom file = list->getUintProperty(i);
            if (!isPlayerInstance(env, file, classes::File::id))
                raise(env, BuiltinClassId::TypeError, "Data for file list format must be an array of Files");
            paths->setUintProperty(i, script::getProperty(env, file, kNativePath));
        }
    }
    self->nativePutFileList(paths);
}

// The promises of the wrappers the platform keeps (none here: an empty list).
Atom getFilePromiseList(script::Env env, ClipboardObject* self)
{
    OxmObject* promises = atomPointer<OxmObject>(script::newArray(env));
    if (OxmObject* wrappers = self->nativeGetFilePromiseList()) {
        for (uint32_t i = 0, n = wrappers->getLengthProperty(); i < n; ++i) {
            const Atom wrapper = wrappers->getUintProperty(i);
            if (!isPlayerInstance(env, wrapper, classes::FilePromiseWrapper::id))
                raise(env, BuiltinClassId::TypeError, "An unexpected error occurred while retrieving file promise clipboard data.");
            promises->setUintProperty(i, script::getProperty(env, wrapper, kFilePromise));
        }
    }
    return promises->atom();
}

// Each element an IFilePromise whose relative path is set and has no "..";
// each goes to the platform in a new FilePromiseWrapper.
void putFilePromiseList(script::Env env, ClipboardObject* self, Atom data)
{
    OxmObject* list = asArray(env, data);
    OxmObject* wrappers = atomPointer<OxmObject>(script::newArray(env));
    ClassClosure* wrapperClass = static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerClass(classes::FilePromiseWrapper::id);
    if (list) {
        for (uint32_t i = 0, n = list->getLengthProperty(); i < n; ++i) {
            const Atom promise = list->getUintProperty(i);
            if (!isPlayerInstance(env, promise, classes::IFilePromise::id))
                raise(env, BuiltinClassId::TypeError, "Data for file promise list format must be an array of IFilePromises");
            const Atom path = script::getProperty(env, promise, kRelativePath);
            if (isNullOrUndefinedAtom(path) || utf8Text(script::coerceString(env, path)).find("..") != std::string::npos)
                raise(env, BuiltinClassId::ArgumentError, "Invalid relativePath");
            Atom argv[2] = {wrapperClass->atom(), promise};
            wrappers->setUintProperty(i, wrapperClass->construct(1, argv));
        }
    }
    self->nativePutFilePromiseList(wrappers);
}

struct FormatRow {
    std::string_view format;
    void (*write)(script::Env, ClipboardObject*, Atom);
    Atom (*read)(script::Env, ClipboardObject*);
};

constexpr FormatRow kFormatMap[] = {
    {"qri:text", [](script::Env env, ClipboardObject* self, Atom data) { self->putString(script::coerceString(env, data)); },
     [](script::Env, ClipboardObject* self) { return atomOr(self->getString()); }},
    {"qri:html", [](script::Env env, ClipboardObject* self, Atom data) { self->putHTML(script::coerceString(env, data)); },
     [](script::Env, ClipboardObject* self) { return atomOr(self->getHTML()); }},
    {"qri:rtf", [](script::Env env, ClipboardObject* self, Atom data) { self->putRTF(asByteArray(env, data)); },
     [](script::Env, ClipboardObject* self) { return atomOr(self->getRTF()); }},
    {"qri:url", [](script::Env env, ClipboardObject* self, Atom data) { self->putURL(script::coerceString(env, data)); },
     [](script::Env, ClipboardObject* self) { return atomOr(self->getURL()); }},
    {"qri:bitmap",
     [](script::Env env, ClipboardObject* self, Atom data) {
         Atom bitmap = asPlayerType(env, data, classes::BitmapData::id);
         self->putBitmapData(isNullOrUndefinedAtom(bitmap) ? nullptr : static_cast<BitmapDataObject*>(atomPointer<OxmObject>(bitmap)));
     },
     [](script::Env, ClipboardObject* self) { return atomOr(self->getBitmapData()); }},
    {"qri:file list", putFileList, [](script::Env, ClipboardObject* self) { return atomOr(self->getFileList()); }},
    {kFilePromiseListFormat, putFilePromiseList, getFilePromiseList},
};

const FormatRow* rowOf(std::string_view format)
{
    for (const FormatRow& row : kFormatMap)
        if (row.format == format)
            return &row;
    return nullptr;
}

// ---- Reading and writing by format. ----

void checkAccess(script::Env env, ClipboardObject* self, bool read, bool write)
{
    if (!self->get_alive())
        raise(env, BuiltinClassId::IllegalOperationError, "Attempt to access a dead clipboard");
    if (read && !self->get_canReadContents())
        raise(env, BuiltinClassId::SecurityError, "Reading from clipboard not permitted in this context");
    if (write && !self->get_canWriteContents())
        raise(env, BuiltinClassId::SecurityError, "Writing to clipboard not permitted in this context");
}

Atom convertNativeFormat(script::Env env, ClipboardObject* self, const std::string& format)
{
    if (const FormatRow* row = rowOf(format))
        return nullForUndefined(row->read(env, self));
    String* name = stringOf(env, format);
    if (startsWith(format, kReferencePrefix))
        return self->getObjectReference(name);
    if (startsWith(format, kSerializationPrefix)) {
        OxmObject* bytes = self->getByteArray(name);
        if (!bytes)
            return kNullObjectAtom;
        return nullForUndefined(script::callProperty(env, bytes->atom(), kReadObject));
    }
    return kNullObjectAtom;
}

Atom getOriginal(script::Env env, ClipboardObject* self, const std::string& format)
{
    return convertNativeFormat(env, self, std::string(kReferencePrefix) + format);
}

Atom getClone(script::Env env, ClipboardObject* self, const std::string& format)
{
    return convertNativeFormat(env, self, std::string(kSerializationPrefix) + format);
}

bool convertZolvoFormat(script::Env env, ClipboardObject* self, const std::string& format, Atom data, bool serializable)
{
    if (isSystemFormat(format)) {
        const FormatRow* row = rowOf(format);
        if (!row)
            return false;
        row->write(env, self, data);
        return true;
    }
    self->putObjectReference(stringOf(env, std::string(kReferencePrefix) + format), data);
    if (serializable) {
        Atom bytes = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray)->atom());
        script::callProperty(env, bytes, kWriteObject, {data});
        self->putByteArray(stringOf(env, std::string(kSerializationPrefix) + format), atomPointer<OxmObject>(bytes));
    }
    return true;
}

} // namespace

void ClipboardBodies::instanceInit(script::Env, ClipboardObject*) { }

bool ClipboardBodies::setData(script::Env env, ClipboardObject* self, String* format, Atom data, bool serializable)
{
    if (!format || isNullOrUndefinedAtom(data)) {
        if (coreplayer::versions::clipboardRefusesNulls(self->get_qvxVersion()))
            env.toplevel()->throwNullArgumentError(!format ? "format" : "data");
        if (!format)
            return false;
    }
    const std::string name = utf8Text(format);
    if (name == kFilePromiseListFormat && !self->get_supportsFilePromise())
        return false;
    checkAccess(env, self, false, true);
    return convertZolvoFormat(env, self, name, data, serializable);
}

bool ClipboardBodies::setDataHandler(script::Env env, ClipboardObject* self, String* format, OxmObject* handler, bool serializable)
{
    if (coreplayer::versions::clipboardRefusesNulls(self->get_qvxVersion())) {
        if (!format)
            env.toplevel()->throwNullArgumentError("format");
        if (!handler)
            env.toplevel()->throwNullArgumentError("handler");
    }
    const std::string name = format ? utf8Text(format) : std::string();
    if (name == kFilePromiseListFormat && !self->get_supportsFilePromise())
        return false;
    checkAccess(env, self, false, true);
    if (isSystemFormat(name)) {
        if (!rowOf(name))
            return false;
        self->nativeSetHandler(format, handler, serializable);
        return true;
    }
    self->nativeSetHandler(stringOf(env, std::string(kReferencePrefix) + name), handler, serializable);
    if (serializable)
        self->nativeSetHandler(stringOf(env, std::string(kSerializationPrefix) + name), handler, serializable);
    return true;
}

Atom ClipboardBodies::getData(script::Env env, ClipboardObject* self, String* format, String* transferMode)
{
    checkAccess(env, self, true, false);
    const std::string name = format ? utf8Text(format) : std::string("null");
    Atom result = convertNativeFormat(env, self, name);
    if (script::toBoolean(env, result))
        return result;
    const std::string mode = transferMode ? utf8Text(transferMode) : std::string("null");
    if (mode == "originalPreferred") {
        result = getOriginal(env, self, name);
        if (isNullOrUndefinedAtom(result))
            result = getClone(env, self, name);
    } else if (mode == "originalOnly") {
        result = getOriginal(env, self, name);
    } else if (mode == "clonePreferred") {
        result = getClone(env, self, name);
        if (isNullOrUndefinedAtom(result))
            result = getOriginal(env, self, name);
    } else if (mode == "cloneOnly") {
        result = getClone(env, self, name);
    } else {
        raise(env, BuiltinClassId::Error, "Illegal value for transferMode: " + mode);
    }
    // Returned as Object: undefined becomes null.
    return nullForUndefined(result);
}

bool ClipboardBodies::hasFormat(script::Env env, ClipboardObject* self, String* format)
{
    checkAccess(env, self, false, false);
    OxmObject* formats = self->get_formats();
    for (uint32_t i = 0, n = formats->getLengthProperty(); i < n; ++i)
        if (script::strictEquals(env, formats->getUintProperty(i), atomOr(format)))
            return true;
    return false;
}

} // namespace qorex::scriptblocks::player
