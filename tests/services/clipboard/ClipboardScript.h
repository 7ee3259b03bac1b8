/*
 * Lets C++ tests drive a player's Clipboard through script calls. A test builds a ClipboardRun,
 * enters its player, loads a program, and gets a clipboard atom from make or general. The helpers
 * then hand that atom back to the program's get and callN methods, so the program must be loaded
 * before they are used. A different program works with the same helpers if it defines get and
 * callN too.
 */
#pragma once
// An assembled program that reaches Clipboard: general() is
// Clipboard.generalClipboard, make() a new (private) Clipboard, get and
// callN use a property by name, deferred() answers "deferred", failing()
// throws, and counted() counts its calls in the global "calls" and answers
// "counted".

#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"

#include <string>
#include <vector>

namespace coreplayer::test {

// A method needs three entries here: its .method line, its .body and a .trait that makes it
// reachable by name. init sets "calls" to 0, so the first run of counted leaves 1.
inline const std::string kClipboardProgram = R"(
.method general
.method make
.method get
    .param *
    .param *
)" + lateCallMethod(0) + lateCallMethod(1) + lateCallMethod(2) + R"(.method deferred
.method failing
.method counted
.method init
.body general max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.desktop"), "Clipboard")
    getproperty "generalClipboard"
    returnvalue
.body make max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.desktop"), "Clipboard")
    constructprop qname(package("zolvo.desktop"), "Clipboard"), 0
    returnvalue
.body deferred max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    pushstring "deferred"
    returnvalue
.body failing max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    pushstring "no data"
    throw
.body counted max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getlocal0
    getproperty "calls"
    increment
    setproperty "calls"
    pushstring "counted"
    returnvalue
.body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findproperty "calls"
    pushbyte 0
    setproperty "calls"
    returnvoid
)" + lateGetBody() + lateCallBody(0) + lateCallBody(1) + lateCallBody(2) + R"(.script init
    .trait slot "calls"
    .trait method "general" general
    .trait method "make" make
    .trait method "get" get
    .trait method "call0" call0
    .trait method "call1" call1
    .trait method "call2" call2
    .trait method "deferred" deferred
    .trait method "failing" failing
    .trait method "counted" counted
)";

class ClipboardRun {
public:
    // The fixture is held by reference through the player and must outlive this object.
    explicit ClipboardRun(PlayerFixture& fixture) : bound(fixture) { }
    ClipboardRun(PlayerFixture& fixture, BoundPlayer::Options options) : bound(fixture, options) { }

    qorex::Atom text(const std::string& s) { return bound.core()->strings().newStringUTF8(s.c_str(), int32_t(s.size()))->toAtom(); }
    std::string asText(qorex::Atom value)
    {
        // Gives null its own text, so a test can tell a missing value from an empty string.
        if (value == qorex::kNullObjectAtom)
            return "(null)";
        // The UTF-8 copy is a temporary that lives to the end of this statement, so its bytes are
        // copied into the returned string.
        return std::string(qorex::StringUtf8Copy(bound.core()->atomToString(value)).data());
    }
    qorex::Atom call(qorex::Atom object, const char* name, std::vector<qorex::Atom> args = {})
    {
        // The argument count picks the script method, so 'args' may hold two atoms at most. For
        // setData with a format and a value, call2 receives four: object, name, format, value.
        const char* which = args.empty() ? "call0" : args.size() == 1 ? "call1" : "call2";
        std::vector<qorex::Atom> all = {object, text(name)};
        all.insert(all.end(), args.begin(), args.end());
        return bound.call(which, all);
    }
    // The clipboard's text ("(null)" for none).
    std::string data(qorex::Atom clipboard) { return asText(call(clipboard, "getData", {text("qri:text")})); }
    // True only when script answered true; an error raised by setData goes on to the caller's
    // raisedBy.
    bool setData(qorex::Atom clipboard, const std::string& format, const std::string& value)
    {
        return call(clipboard, "setData", {text(format), text(value)}) == qorex::kTrueAtom;
    }
    // The formats, joined by ",".
    std::string formats(qorex::Atom clipboard)
    {
        qorex::OxmObject* array = qorex::atomPointer<qorex::OxmObject>(bound.call("get", {clipboard, text("formats")}));
        std::string out;
        for (uint32_t i = 0; i < array->getLengthProperty(); ++i)
            out += (i ? "," : "") + asText(array->getUintProperty(i));
        return out;
    }
    // A function of the loaded program as a value, such as "deferred" to pass to setDataHandler.
    qorex::Atom method(const char* name) { return bound.globalProperty(name); }

    BoundPlayer bound;
};

} // namespace coreplayer::test
