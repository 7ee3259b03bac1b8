/*
 * Wraps a bound movie so that C++ tests can build and use the text engine's objects through script
 * code. Objects travel as atoms: make, textElement and group create them, and read, invoke and
 * result work on them by property or method name. The helpers run functions of the movie called
 * new0, new1, get, put and callN, so the tests use them inside bound.enter.
 */
#pragma once
// Movie code of a bound player (with the debugger's messages) for the text
// engine's classes: construction by class id, property reads and writes,
// calls with what they raise, and vectors of content elements.

#include "tests/text/classic/script/TextScriptRun.h"

#include "scriptblocks/player/ids/ContentElementIds.h"
#include "scriptblocks/player/ids/GroupElementIds.h"
#include "scriptblocks/player/ids/TextElementIds.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/toplevel/Toplevel.h"

#include <string>
#include <vector>

namespace coreplayer::test {

namespace classes = qorex::scriptblocks::player::classes;
using qorex::BuiltinClassId;
using qorex::ObjectVectorObject;
using qorex::OxmObject;
using qorex::VectorClass;

class EngineRun : public TextRun {
public:
    EngineRun() : TextRun(32, "app:/lab.qvx", true) { }

    Atom make(uint32_t classId) { return bound.call("new0", {classOf(classId)}); }
    Atom make(uint32_t classId, Atom argument) { return bound.call("new1", {classOf(classId), argument}); }
    Atom text(const char* s) { return TextRun::text(s); }
    Atom textElement(const char* s) { return make(classes::TextElement::id, text(s)); }
    // Null entries and repeated elements are kept in the order given, which lets a test build
    // vectors the setters must refuse.
    Atom vectorOf(std::initializer_list<Atom> elements)
    {
        auto* vectors = static_cast<VectorClass*>(bound.toplevel()->getBuiltinClass(BuiltinClassId::Vector));
        OxmObject* made = vectors->newVector(bound.toplevel()->playerClass(classes::ContentElement::id), 0);
        auto* vector = ObjectVectorObject::fromAtom(made->atom());
        // The vector starts at length 0; splicing at its current length with nothing deleted and
        // one value inserted appends.
        for (Atom e : elements)
            vector->spliceValues(vector->length(), 0, 1, &e);
        return made->atom();
    }
    Atom group(std::initializer_list<Atom> elements) { return make(classes::GroupElement::id, vectorOf(elements)); }

    // "" when stored; else the error's message ("Error #<id>: <text>").
    std::string putWithMessage(Atom object, const char* name, Atom value)
    {
        // The raise is caught here, so a refused write does not end the test body.
        Thrown thrown = bound.raisedBy([&] { bound.call("put", {object, TextRun::text(name), value}); });
        if (!thrown.raised)
            return "";
        return show(bound.toplevel()->getPublicProperty(
            thrown.exception->atom(), bound.core()->strings().internConstantString("message")));
    }
    // The result of receiver.name(args), or "#<id>".
    std::string invoke(Atom receiver, const char* name, std::vector<Atom> args = {})
    {
        std::vector<Atom> all {receiver, TextRun::text(name)};
        all.insert(all.end(), args.begin(), args.end());
        // The number counts only args, without the receiver and name: two arguments select
        // "call2". The temporary string lives until the full expression ends, so its c_str() stays
        // valid during the call.
        return attempt(("call" + std::to_string(args.size())).c_str(), all);
    }
    Atom result(Atom receiver, const char* name, std::vector<Atom> args = {})
    {
        std::vector<Atom> all {receiver, TextRun::text(name)};
        all.insert(all.end(), args.begin(), args.end());
        // Nothing is caught, and the atom itself is returned, so that callers can compare
        // identity.
        return bound.call(("call" + std::to_string(args.size())).c_str(), all);
    }
    Atom read(Atom object, const char* name) { return bound.call("get", {object, TextRun::text(name)}); }
    Atom integer(int32_t v) { return bound.core()->intToAtom(v); }
};


} // namespace coreplayer::test
