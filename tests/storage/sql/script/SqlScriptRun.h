#pragma once
// A player with one movie for the SQL script tests: its console lines, the
// sandbox's Documents folder, late-bound calls and property access on
// script objects, the "log" Array of the loaded block (joined and emptied
// by log()), and the sqlite3 command line as the outside view of a file.

#include "gc/roots/GCRoot.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "vm/core/strings/StringCopies.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace coreplayer::test {

using namespace qorex;

// Bodies the SQL programs share: connection() a new SQLConnection,
// statement(c, text) an SQLStatement of 'text' on 'c', file(path) a File,
// with AssemblyPieces.h's kLogInitBody for the global "log" Array.
inline const char* const kSqlConnectionBody = R"(.body connection max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.data"), "SQLConnection")
    constructprop qname(package("zolvo.data"), "SQLConnection"), 0
    returnvalue
)";
inline const char* const kSqlStatementBody = R"(.body statement max_stack=3 local_count=4 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.data"), "SQLStatement")
    constructprop qname(package("zolvo.data"), "SQLStatement"), 0
    setlocal3
    getlocal3
    getlocal1
    setproperty "sqlConnection"
    getlocal3
    getlocal2
    setproperty "text"
    getlocal3
    returnvalue
)";
inline const char* const kSqlFileBody = R"(.body file max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.filesystem"), "File")
    getlocal1
    constructprop qname(package("zolvo.filesystem"), "File"), 1
    returnvalue
)";

inline std::string utf8(String* s) { return s ? std::string(StringUtf8Copy(s).data()) : std::string("(null)"); }

// The sqlite3 command line's output for 'sql' on the file 'path'.
inline std::string cli(const std::string& path, const std::string& sql)
{
    auto quoted = [](const std::string& text) {
        std::string out = "'";
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    std::string out;
    FILE* pipe = qx::test::openToolOutput(("sqlite3 " + quoted(path) + " " + quoted(sql) + " 2>&1").c_str(), "r");
    if (!pipe)
        return "popen failed";
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    qx::test::closeToolOutput(pipe);
    return out;
}

class SqlRun {
public:
    // 'collectorMode' is the player's collector mode (KKgc::GCConfig::kMode*;
    // 0: the default).
    explicit SqlRun(bool debugging = false, int32_t movieVersion = 32, uint32_t collectorMode = 0)
        : fixture(collectorMode)
        , bound(fixture, options(debugging, movieVersion))
    {
        bound.core()->setHeadlessTraceSink([this](std::string_view line) { console.emplace_back(line); });
    }

    static BoundPlayer::Options options(bool debugging, int32_t movieVersion)
    {
        BoundPlayer::Options o;
        o.debugging = debugging;
        o.movieVersion = movieVersion;
        return o;
    }
    std::string documents(const std::string& name) const { return fixture.sandbox.sandbox.root() + "/Documents/" + name; }
    Atom file(const std::string& path) { return bound.call("file", {text(path.c_str())}); }
    Atom text(const char* s) { return bound.core()->strings().newStringUTF8(s)->toAtom(); }
    std::string asText(Atom value) { return utf8(bound.core()->atomToString(value)); }
    Atom property(Atom object, const char* name)
    {
        return bound.toplevel()->getPublicProperty(object, bound.core()->strings().internConstantString(name));
    }
    // object.name(args...) through the property's function.
    Atom call(Atom object, const char* name, std::vector<Atom> args = {})
    {
        args.insert(args.begin(), object);
        // The vector's memory is not scanned: a collection while the name is
        // looked up would free arguments held nowhere else.
        KKgc::GCRoot hold(bound.core()->gc(), args.data(), args.size() * sizeof(Atom));
        Atom f = property(object, name);
        return atomPointer<OxmObject>(f)->call(int32_t(args.size() - 1), args.data());
    }
    Thrown raised(Atom object, const char* name, std::vector<Atom> args = {})
    {
        return bound.raisedBy([&] { call(object, name, std::move(args)); });
    }
    void set(Atom object, const char* name, Atom value)
    {
        bound.toplevel()->setPublicProperty(object, bound.core()->strings().internConstantString(name), value);
    }
    std::string log()
    {
        std::string out = asText(call(bound.globalProperty("log"), "join", {text("|")}));
        call(bound.globalProperty("log"), "splice", {makeIntegerAtom(0)});
        return out;
    }
    // Services the player's messages until the log is not empty (at most
    // 10 s), then answers it.
    std::string awaitLog(size_t entries = 1)
    {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10); std::chrono::steady_clock::now() < end;) {
            (void)bound.player()->serviceAsyncMessages(1000);
            Atom length = property(bound.globalProperty("log"), "length");
            if (uint32_t(integerAtomValue(length)) >= entries)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return log();
    }

    CollectorFixture fixture;
    BoundPlayer bound;
    std::vector<std::string> console;
};

} // namespace coreplayer::test
