// JSClipboard's compiled half: MIME types to clipboard formats and back,
// the typed checks of setData, the effect words of the allowed actions and
// the splitting of uri lists. Every call on the wrapped Clipboard and on
// the drag options goes by name, so subclasses' overrides run.

#include "services/clipboard/ClipboardObject.h"
#include "scriptblocks/player/classes/JSClipboard.h"
#include "scriptblocks/player/PlayerScriptBodies.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "scriptblocks/player/ids/ClipboardIds.h"
#include "scriptblocks/player/ids/FileIds.h"
#include "scriptblocks/player/ids/NativeDragOptionsIds.h"
#include "services/clipboard/ClipboardBodySupport.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>
#include <string_view>

namespace qorex::scriptblocks::player {

namespace {

using namespace clipboardbodies;
using S = JSClipboardSlots;

constexpr struct {
    std::string_view mime;
    std::string_view format;
} kTypes[] = {
    {"text/plain", "qri:text"},
    {"text/html", "qri:html"},
    {"text/uri-list", "qri:url"},
    {"image/x-vnd.mirel.qri.bitmap", "qri:bitmap"},
    {"application/x-vnd.mirel.qri.file-list", "qri:file list"},
};

// Indexed by the action bits: copy 1, move 2, link 4.
constexpr std::string_view kEffectNames[] = {"none", "copy", "move", "copyMove", "link", "copyLink", "linkMove", "all"};
constexpr int32_t kCopy = 1;
constexpr int32_t kMove = 2;
constexpr int32_t kLink = 4;
constexpr std::string_view kDropActions[] = {"copy", "move", "link", "none"};

constinit script::Literal kFormats {"formats"};
constinit script::Literal kGetData {"getData"};
constinit script::Literal kSetData {"setData"};
constinit script::Literal kClearData {"clearData"};
constinit script::Literal kClear {"clear"};
constinit script::Literal kAllowCopy {"allowCopy"};
constinit script::Literal kAllowMove {"allowMove"};
constinit script::Literal kAllowLink {"allowLink"};
constinit script::Literal kLength {"length"};
constinit script::Literal kHasOwnProperty {"hasOwnProperty"};
constinit script::Literal kSplit {"split"};
constinit script::Literal kTest {"test"};
constinit script::Literal kShift {"shift"};

Atom clipboardOf(OxmObject* self)
{
    ClipboardObject* clipboard = S::get__clipboard(self);
    return clipboard ? clipboard->atom() : kNullObjectAtom;
}

// The format a MIME type stands for; any other type is its own format.
Atom formatOf(script::Env env, String* type)
{
    if (type) {
        const std::string text = utf8Text(type);
        for (const auto& row : kTypes)
            if (row.mime == text)
                return stringOf(env, row.format)->toAtom();
    }
    return script::toAtom(env, type);
}

Atom mimeOf(script::Env env, Atom format)
{
    if (String* name = isStringAtom(format) ? atomPointer<String>(format) : nullptr) {
        const std::string text = utf8Text(name);
        for (const auto& row : kTypes)
            if (row.format == text)
                return stringOf(env, row.mime)->toAtom();
    }
    return format;
}

Atom storeOnClipboard(script::Env env, OxmObject* self, std::string_view format, Atom data)
{
    return script::callProperty(env, clipboardOf(self), kSetData,
                                {stringOf(env, format)->toAtom(), data, script::toAtom(env, true)});
}

[[noreturn]] void refuseData(script::Env env, String* type, std::string_view mustBe)
{
    raise(env, BuiltinClassId::TypeError, "Data for " + utf8Text(type) + " " + std::string(mustBe));
}

String* stringData(script::Env env, String* type, Atom data)
{
    if (!isStringAtom(data))
        refuseData(env, type, "must be of type String");
    return atomPointer<String>(data);
}

// An Array as it is, or any object with an own "length" copied into one;
// every element a File.
Atom fileListData(script::Env env, String* type, Atom data)
{
    constexpr std::string_view kMustBe = "must be an array containing objects of type zolvo.filesystem.File";
    const bool isArray = script::isType(env, data, BuiltinClassId::Array);
    if (!isArray &&
        !(isObjectAtom(data) && script::toBoolean(env, script::callProperty(env, data, kHasOwnProperty, {script::literal(env, kLength)->toAtom()}))))
        refuseData(env, type, kMustBe);
    OxmObject* source = atomPointer<OxmObject>(data);
    const uint32_t length = script::toUint32(env, script::getProperty(env, data, kLength));
    OxmObject* list = isArray ? source : atomPointer<OxmObject>(script::newArray(env));
    // Checked as copied: a long array-like of no Files stops at its first element.
    for (uint32_t i = 0; i < length; ++i) {
        const Atom element = source->getUintProperty(i);
        if (!isPlayerInstance(env, element, classes::File::id))
            refuseData(env, type, kMustBe);
        if (!isArray)
            list->setUintProperty(i, element);
    }
    return list->atom();
}

int32_t allowedBits(script::Env env, Atom options)
{
    int32_t bits = 0;
    if (script::toBoolean(env, script::getProperty(env, options, kAllowCopy)))
        bits |= kCopy;
    if (script::toBoolean(env, script::getProperty(env, options, kAllowMove)))
        bits |= kMove;
    if (script::toBoolean(env, script::getProperty(env, options, kAllowLink)))
        bits |= kLink;
    return bits;
}

Atom regExp(script::Env env, std::string_view source)
{
    ClassClosure* cls = env.toplevel()->getBuiltinClass(BuiltinClassId::RegExp);
    Atom argv[2] = {cls->atom(), stringOf(env, source)->toAtom()};
    return cls->construct(1, argv);
}

ClassClosure* playerClass(script::Env env, uint32_t id) { return static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerClass(id); }

} // namespace

void JSClipboardBodies::instanceInit(script::Env env, OxmObject* self, bool writable, bool forDragging, ClipboardObject* clipboard,
                                     OxmObject* dragOptions)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    S::set__writable(self, writable);
    S::set__forDragging(self, forDragging);
    if (!clipboard)
        clipboard = static_cast<ClipboardObject*>(atomPointer<OxmObject>(playerClass(env, classes::Clipboard::id)->constructNoArgs()));
    S::set__clipboard(self, clipboard);
    if (forDragging) {
        if (!dragOptions)
            dragOptions = atomPointer<OxmObject>(playerClass(env, classes::NativeDragOptions::id)->constructNoArgs());
        S::set__dragOptions(self, dragOptions);
        S::set__dropAction(self, stringOf(env, "none"));
    }
}

OxmObject* JSClipboardBodies::get_types(script::Env env, OxmObject* self)
{
    Atom formats = script::getProperty(env, clipboardOf(self), kFormats);
    OxmObject* types = atomPointer<OxmObject>(script::newArray(env));
    if (isObjectAtom(formats)) {
        OxmObject* list = atomPointer<OxmObject>(formats);
        for (uint32_t i = 0, n = list->getLengthProperty(); i < n; ++i)
            types->setUintProperty(i, mimeOf(env, list->getUintProperty(i)));
    }
    return types;
}

Atom JSClipboardBodies::getData(script::Env env, OxmObject* self, String* type)
{
    return script::callProperty(env, clipboardOf(self), kGetData, {formatOf(env, type), stringOf(env, "originalPreferred")->toAtom()});
}

bool JSClipboardBodies::setData(script::Env env, OxmObject* self, String* type, Atom data)
{
    if (!S::get__writable(self))
        return false;
    const std::string mime = type ? utf8Text(type) : std::string();
    Atom stored;
    if (type && (mime == "text/plain" || mime == "text/html")) {
        stored = storeOnClipboard(env, self, mime == "text/plain" ? "qri:text" : "qri:html", stringData(env, type, data)->toAtom());
    } else if (type && mime == "text/uri-list") {
        OxmObject* uris = static_urisFromURIList(env, nullptr, stringData(env, type, data));
        if (uris->getLengthProperty() != 1)
            return false;
        stored = storeOnClipboard(env, self, "qri:url", uris->getUintProperty(0));
    } else if (type && mime == "image/x-vnd.mirel.qri.bitmap") {
        if (!isPlayerInstance(env, data, classes::BitmapData::id))
            refuseData(env, type, "must be of type zolvo.display.BitmapData");
        stored = storeOnClipboard(env, self, "qri:bitmap", data);
    } else if (type && mime == "application/x-vnd.mirel.qri.file-list") {
        stored = storeOnClipboard(env, self, "qri:file list", fileListData(env, type, data));
    } else {
        stored = script::callProperty(env, clipboardOf(self), kSetData, {script::toAtom(env, type), data, script::toAtom(env, true)});
    }
    return script::toBoolean(env, stored);
}

void JSClipboardBodies::clearData(script::Env env, OxmObject* self, String* type)
{
    if (S::get__writable(self))
        script::callProperty(env, clipboardOf(self), kClearData, {formatOf(env, type)});
}

void JSClipboardBodies::clearAllData(script::Env env, OxmObject* self) { script::callProperty(env, clipboardOf(self), kClear); }

String* JSClipboardBodies::get_effectAllowed(script::Env env, OxmObject* self)
{
    OxmObject* options = S::get__dragOptions(self);
    return stringOf(env, kEffectNames[options ? allowedBits(env, options->atom()) : kCopy | kMove | kLink]);
}

void JSClipboardBodies::set_effectAllowed(script::Env env, OxmObject* self, String* value)
{
    if (!S::get__forDragging(self) || !value)
        return;
    const std::string word = utf8Text(value);
    for (int32_t bits = 0; bits < int32_t(std::size(kEffectNames)); ++bits) {
        if (kEffectNames[bits] != word)
            continue;
        OxmObject* options = S::get__dragOptions(self);
        const Atom target = options ? options->atom() : kNullObjectAtom;
        script::setProperty(env, target, kAllowCopy, script::toAtom(env, (bits & kCopy) != 0));
        script::setProperty(env, target, kAllowMove, script::toAtom(env, (bits & kMove) != 0));
        script::setProperty(env, target, kAllowLink, script::toAtom(env, (bits & kLink) != 0));
        return;
    }
}

void JSClipboardBodies::set_dropEffect(script::Env, OxmObject* self, String* value)
{
    if (!S::get__forDragging(self) || !value)
        return;
    const std::string word = utf8Text(value);
    for (std::string_view action : kDropActions)
        if (action == word)
            S::set__dropAction(self, value);
}

OxmObject* JSClipboardBodies::static_urisFromURIList(script::Env env, ClassClosure*, String* list)
{
    // A line break splits only between word characters; a first line
    // starting with "#" is a comment.
    Atom parts = script::callProperty(env, script::toAtom(env, list), kSplit,
                                      {regExp(env, "\\b\\r?\\n\\b"), script::toAtom(env, uint32_t(4294967295u))});
    OxmObject* uris = atomPointer<OxmObject>(parts);
    if (uris->getLengthProperty() != 0 &&
        script::toBoolean(env, script::callProperty(env, regExp(env, "^#"), kTest, {uris->getUintProperty(0)})))
        script::callProperty(env, parts, kShift);
    return uris;
}

} // namespace qorex::scriptblocks::player
