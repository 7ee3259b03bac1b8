#pragma once
// A bound test player whose movie code is the request program: helpers that
// run its functions and answer texts or the raised error as "#id".

#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/net/script/NetScriptProgram.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"

#include <string>

namespace coreplayer::test {

class NetScriptRun {
public:
    explicit NetScriptRun(const char* movieURL = "app:/lab.qvx") : bound(fixture, options(movieURL)) { }

    PlayerFixture fixture;
    BoundPlayer bound;

    // Loads the program; inside an entry.
    ::testing::AssertionResult load() { return bound.load(kNetScriptProgram, true); }

    qorex::Atom text(const char* s) { return s ? bound.core()->strings().newStringUTF8(s)->toAtom() : qorex::kNullObjectAtom; }
    std::string show(qorex::Atom value)
    {
        qorex::StringUtf8Copy copy(bound.core()->atomToString(value));
        return std::string(copy.data(), size_t(copy.length()));
    }
    // The value's text, or "#<errorID>" of what the call raised.
    std::string attempt(const char* function, std::vector<qorex::Atom> args)
    {
        qorex::Atom result = qorex::kUndefinedAtom;
        Thrown thrown = bound.raisedBy([&] { result = bound.call(function, std::move(args)); });
        return thrown.raised ? "#" + std::to_string(thrown.id) : show(result);
    }
    qorex::Atom make(const char* url = nullptr) { return bound.call("make", {text(url)}); }
    qorex::Atom header(const char* name, const char* value) { return bound.call("header", {text(name), text(value)}); }
    std::string get(qorex::Atom object, const char* name) { return attempt("get", {object, text(name)}); }
    // "" when the value was stored, else "#<errorID>".
    std::string put(qorex::Atom object, const char* name, qorex::Atom value)
    {
        Thrown thrown = bound.raisedBy([&] { bound.call("put", {object, text(name), value}); });
        return thrown.raised ? "#" + std::to_string(thrown.id) : "";
    }
    qorex::Atom defaults() { return bound.call("defaults"); }

private:
    static BoundPlayer::Options options(const char* movieURL)
    {
        BoundPlayer::Options o;
        o.movieURL = movieURL;
        return o;
    }
};

} // namespace coreplayer::test
