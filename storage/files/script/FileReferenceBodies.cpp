// FileReference's compiled methods: the extension of its name, and load
// and save, which put the contents into a ByteArray for the natives.

#include "player/events/EventNatives.h"
#include "storage/files/script/FileReferenceNatives.h"
#include "scriptblocks/player/classes/FileReference.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {

constinit script::Literal kToXMLString {"toXMLString"};

// A new ArgumentError whose message is "data".
[[noreturn]] void throwDataError(script::Env env)
{
    ClassClosure* cls = env.toplevel()->getBuiltinClass(BuiltinClassId::ArgumentError);
    // Slot 0 is the class and slot 1 the message, so the argument count passed to construct is 1.
    Atom argv[2] = {cls->atom(), CoreStrings::of(env.core()).newStringUTF8("data")->toAtom()};
    CoreErrors::of(env.core()).throwAtom(cls->construct(1, argv));
}

// The bytes 'data' stands for: a String's UTF-8, an XML value's XML text,
// a ByteArray's whole content, anything else's string form.
void writeData(script::Env env, ByteArrayObject* bytes, Atom data)
{
    Toplevel* top = env.toplevel();
    // The order of the tests matters. Strings are the direct case, and XML must be caught before
    // the general string form, because toString on an element with simple content gives its text
    // without the tags.
    if (isStringAtom(data)) {
        bytes->writeUTFBytes(atomPointer<String>(data));
        return;
    }
    ClassClosure* xml = top->getBuiltinClass(BuiltinClassId::XML);
    if (xml && xml->isType(data)) {
        bytes->writeUTFBytes(script::coerceString(env, script::callProperty(env, data, kToXMLString)));
        return;
    }
    if (script::isType(env, data, BuiltinClassId::ByteArray)) {
        auto* source = atomPointer<ByteArrayObject>(data);
        // Copied from offset 0 for the full length, so the source's own position neither matters
        // nor limits what is saved.
        bytes->writeBytes(source, 0, source->get_length());
        return;
    }
    bytes->writeUTFBytes(script::toString(env, data));
}

} // namespace

String* FileReferenceBodies::get_extension(script::Env env, FileReferenceObject* self)
{
    String* name = self->get_name();
    if (!name)
        return nullptr;
    // This copy has to stay alive until the result is built, because the views below point into
    // it.
    StringUtf8Copy text(name);
    const std::string_view whole(text.data(), size_t(text.length()));
    // The last dot counts: "a.tar.gz" gives "gz" and ".profile" gives "profile". A name ending in
    // a dot gives an empty string, while one without a dot gives null.
    const size_t dot = whole.rfind('.');
    if (dot == std::string_view::npos)
        return nullptr;
    const std::string_view after = whole.substr(dot + 1);
    return CoreStrings::of(env.core()).newStringUTF8(after.data(), int32_t(after.size()));
}

void FileReferenceBodies::load(script::Env env, FileReferenceObject* self)
{
    // The natives fill an existing array, so a new one is made for every load and an array from an
    // earlier load is not overwritten.
    Atom bytes = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray)->atom());
    self->_load(atomPointer<ByteArrayObject>(bytes));
}

void FileReferenceBodies::save(script::Env env, FileReferenceObject* self, Atom data, String* defaultFileName)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    auto* cls = static_cast<FileReferenceClass*>(top->playerClass(classes::FileReference::id));
    // Checked before anything is built or converted, since converting the data can run script
    // code.
    cls->_ensureIsRootPlayer();
    Atom made = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray)->atom());
    auto* bytes = atomPointer<ByteArrayObject>(made);
    // Null is refused here, while undefined passes on to writeData and is saved as its string
    // form.
    if (isNullOrUndefinedAtom(data) && data != kUndefinedAtom)
        throwDataError(env);
    bool written = true;
    {
        ExceptionFrame frame(env.core());
        // Converting the data may call script methods that throw. A script exception raised there
        // is replaced by the "data" ArgumentError, so the caller sees one kind of error for
        // unusable data.
        try {
            writeData(env, bytes, data);
        } catch (const ScriptException&) {
            frame.beginCatch();
            written = false;
        }
    }
    // Thrown only after the exception frame has been left, so the new error goes to the caller and
    // is not caught by the handler above.
    if (!written)
        throwDataError(env);
    // Writing left the position at the end, and a save writes from the position on. Without this
    // there would be no bytes to save.
    bytes->set_position(0);
    self->_save(bytes, defaultFileName ? defaultFileName : CoreStrings::of(env.core()).emptyString());
}

} // namespace qorex::scriptblocks::player
