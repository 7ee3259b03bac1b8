/*
 * Gives the text tests two ways to run script and reduces both to strings that can be compared
 * with a literal. expectProbeCases evaluates expressions in a Prober. TextRun binds a player,
 * loads the helper program in its constructor and then calls that program's functions by name.
 * Results pass through show, and a raised error becomes "#id" here, while the probe's text also
 * carries the error's class. The tests call the TextRun helpers inside bound.enter, after the
 * constructor has loaded the program.
 */
#pragma once
// The text classes' tests: expressions for the player probe, and movie
// code of a bound player (the player's classes by id, and get, put, callN
// and newN by name, with what they raise).

#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/net/script/NetScriptProgram.h"
#include "tools/tvxprobe/Prober.h"

#include "scriptblocks/player/ids/TextFieldIds.h"
#include "scriptblocks/player/ids/TextFormatIds.h"
#include "scriptblocks/player/ids/TextRendererIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {

using qorex::Atom;
using qorex::kNullObjectAtom;
using qorex::kUndefinedAtom;
using qorex::StringUtf8Copy;

// An expression for the player probe and what it gives: the result's
// string, or the error ("RangeError #2006") it raises.
struct ProbeCase {
    const char* expression;
    const char* text;
};

inline void expectProbeCases(qorex::tvxprobe::Prober& prober, std::initializer_list<ProbeCase> cases)
{
    using Kind = qorex::tvxrun::Outcome::Kind;
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.expression);
        qorex::tvxrun::Outcome outcome = prober.evaluate(c.expression);
        // The expected text itself picks the outcome: " #" with its leading blank means an error,
        // so "RangeError #2006" wants Raised and "dynamic" wants Returned. A plain result
        // containing " #" cannot be listed.
        const bool raised = std::string(c.text).find(" #") != std::string::npos;
        EXPECT_EQ(outcome.kind, raised ? Kind::Raised : Kind::Returned);
        EXPECT_EQ(outcome.text, c.text);
    }
}

class TextRun {
public:
    explicit TextRun(int32_t movieVersion = 32, const char* movieURL = "app:/lab.qvx", bool debugging = false)
        : bound(fixture, options(movieVersion, movieURL, debugging))
    {
        // get, put, callN and newN are called by name later on, so the program that provides them
        // has to be in place before the first helper runs.
        bound.enter([&] { EXPECT_TRUE(bound.load(kNetScriptProgram, true)); });
    }

    // Declared before bound because members are built in declaration order and bound is
    // constructed from fixture; on destruction bound goes first.
    PlayerFixture fixture;
    BoundPlayer bound;

    // A null pointer becomes script null, while "" stays an empty string.
    Atom text(const char* s) { return s ? bound.core()->strings().newStringUTF8(s)->toAtom() : kNullObjectAtom; }
    Atom number(double v) { return bound.core()->doubleToAtom(v); }
    std::string show(Atom value)
    {
        StringUtf8Copy copy(bound.core()->atomToString(value));
        // Built from pointer and length, so a NUL inside the string does not cut it.
        return std::string(copy.data(), size_t(copy.length()));
    }
    std::string attempt(const char* function, std::vector<Atom> args)
    {
        Atom result = kUndefinedAtom;
        // A call that returns nothing leaves "undefined" as its text, which is why void methods
        // are compared with that word.
        Thrown thrown = bound.raisedBy([&] { result = bound.call(function, std::move(args)); });
        return thrown.raised ? "#" + std::to_string(thrown.id) : show(result);
    }
    Atom classOf(uint32_t id) { return bound.toplevel()->playerClass(id)->atom(); }
    Atom field() { return bound.call("new0", {classOf(qorex::scriptblocks::player::classes::TextField::id)}); }
    Atom format() { return bound.call("new0", {classOf(qorex::scriptblocks::player::classes::TextFormat::id)}); }
    std::string get(Atom object, const char* name) { return attempt("get", {object, text(name)}); }
    // "" when stored, else "#<errorID>".
    std::string put(Atom object, const char* name, Atom value)
    {
        Thrown thrown = bound.raisedBy([&] { bound.call("put", {object, text(name), value}); });
        return thrown.raised ? "#" + std::to_string(thrown.id) : "";
    }
    // put, then get.
    std::string roundTrip(Atom object, const char* name, Atom value)
    {
        // A refused value ends here with its "#id"; the property is read back only after a
        // successful store.
        const std::string stored = put(object, name, value);
        return stored.empty() ? get(object, name) : stored;
    }
    Atom renderer() { return classOf(qorex::scriptblocks::player::classes::TextRenderer::id); }

private:
    static BoundPlayer::Options options(int32_t version, const char* url, bool debugging)
    {
        BoundPlayer::Options o;
        o.debugging = debugging;
        o.movieVersion = version;
        o.movieURL = url;
        return o;
    }
};

} // namespace coreplayer::test
