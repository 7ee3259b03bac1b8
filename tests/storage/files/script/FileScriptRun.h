/*
 * Gives a test a player over a real sandbox and lets it drive the file classes from C++ through
 * small script methods. A test loads kProgram inside bound.enter() and then works through FileRun,
 * which calls those methods by name and turns the resulting atoms into text. Events reach the
 * script's global "log" through the listeners and are read back with log(). Asynchronous work is
 * finished by serve(), which the tests call between two entries.
 */
#pragma once
// A player with a real sandbox and an assembled program that reaches File,
// FileStream and their kin by name: make(p) is new File(p), bare() new
// File(), makeStream() new FileStream(), makeURLStream() new URLStream(),
// makeBytes() new ByteArray();
// get/set/call0..call3 use a property of an object by name;
// statics(name) reads a property of File; listen(o, type) adds a listener
// that appends each event to the global "log"; request(url) is a
// URLRequest, makeHeader(name, value) a URLRequestHeader.

#include "player/core/security/SecurityContextTable.h"
#include "player/core/security/PlayerSecurity.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace coreplayer::test {

using namespace qorex;
namespace fs = std::filesystem;

// The assembly is put together from literal text and from generated pieces for get, set, listen
// and call0 to call3. A further helper needs three entries here: its .method with one .param for
// each argument, its .body, and its trait in the script, since BoundPlayer finds it by the trait's
// name. The init method gives "log" and "kept" their empty arrays, which record() and
// FileRun::keep() append to.
inline const std::string kProgram = R"(
.method make
    .param *
.method bare
.method get
    .param *
    .param *
.method set
    .param *
    .param *
    .param *
)" + lateCallMethod(0) + lateCallMethod(1) + lateCallMethod(2) + lateCallMethod(3) + R"(.method statics
    .param *
.method staticCall
    .param *
.method makeReference
.method makeList
.method makeFilter
    .param *
    .param *
.method makeHeader
    .param *
    .param *
.method listen
    .param *
    .param *
.method record
    .param *
.method request
    .param *
.method makeStream
.method makeURLStream
.method makeBytes
.method init
.body make max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.filesystem"), "File")
    getlocal1
    constructprop qname(package("zolvo.filesystem"), "File"), 1
    returnvalue
.body bare max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.filesystem"), "File")
    constructprop qname(package("zolvo.filesystem"), "File"), 0
    returnvalue
)" + lateGetBody() + lateSetBody("set") + lateCallBody(0) + lateCallBody(1) + lateCallBody(2) + lateCallBody(3) + R"(.body statics max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.filesystem"), "File")
    getlocal1
    getproperty multinamelate([package("")])
    returnvalue
.body staticCall max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.filesystem"), "File")
    getlocal1
    callproperty multinamelate([package("")]), 0
    returnvalue
.body makeReference max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "FileReference")
    constructprop qname(package("zolvo.net"), "FileReference"), 0
    returnvalue
.body makeList max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "FileReferenceList")
    constructprop qname(package("zolvo.net"), "FileReferenceList"), 0
    returnvalue
)" + constructTwoBody("makeFilter", "zolvo.net", "FileFilter") + constructTwoBody("makeHeader", "zolvo.net", "URLRequestHeader")
    + listenBody() + R"(.body record max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    getlocal1
    callpropvoid "push", 1
    returnvoid
.body request max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "URLRequest")
    getlocal1
    constructprop qname(package("zolvo.net"), "URLRequest"), 1
    returnvalue
.body makeStream max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.filesystem"), "FileStream")
    constructprop qname(package("zolvo.filesystem"), "FileStream"), 0
    returnvalue
.body makeURLStream max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "URLStream")
    constructprop qname(package("zolvo.net"), "URLStream"), 0
    returnvalue
.body makeBytes max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.utils"), "ByteArray")
    constructprop qname(package("zolvo.utils"), "ByteArray"), 0
    returnvalue
.body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findproperty "log"
    newarray 0
    setproperty "log"
    findproperty "kept"
    newarray 0
    setproperty "kept"
    returnvoid
.script init
    .trait slot "log"
    .trait slot "kept"
    .trait method "make" make
    .trait method "bare" bare
    .trait method "get" get
    .trait method "set" set
    .trait method "call0" call0
    .trait method "call1" call1
    .trait method "call2" call2
    .trait method "call3" call3
    .trait method "statics" statics
    .trait method "staticCall" staticCall
    .trait method "makeReference" makeReference
    .trait method "makeList" makeList
    .trait method "makeFilter" makeFilter
    .trait method "makeHeader" makeHeader
    .trait method "listen" listen
    .trait method "record" record
    .trait method "request" request
    .trait method "makeStream" makeStream
    .trait method "makeURLStream" makeURLStream
    .trait method "makeBytes" makeBytes
)";

// A null string becomes "(null)", so an expectation can show it. The temporary UTF-8 copy lives
// until the end of the full expression, long enough for std::string to take the bytes.
inline std::string utf8(String* s) { return s ? std::string(StringUtf8Copy(s).data()) : std::string("(null)"); }

// One player with its sandbox and the shorthand to use script objects in it. Most methods run
// script or read the heap, so they belong inside bound.enter(), after kProgram was loaded; root(),
// storage() and serve() are used outside an entry too. A script error thrown by a call passes
// through these methods, and raisedBy() turns it into a Thrown.
class FileRun {
public:
    // 'url': the movie's URL, which decides its sandbox ("app:/" is
    // application content); 'version': the movie's.
    explicit FileRun(const char* url = "app:/lab.qvx", int32_t version = 32)
        : fixture({}, false, true), bound(fixture, options(url, version))
    {
        // The application id becomes a folder name in the path of the storage folder, so this
        // value and the one written out in storage() must change together. It is set before a test
        // loads any program.
        bound.player()->security().securityContexts().identity().applicationId = "org.example.lab";
        bound.player()->security().securityContexts().identity().publisherId = "";
    }

    // Static because the constructor's initializer list calls it while "bound" is still to be
    // built.
    static BoundPlayer::Options options(const char* url, int32_t version)
    {
        BoundPlayer::Options o;
        o.movieURL = url;
        o.movieVersion = version;
        return o;
    }

    std::string root() const { return fixture.sandbox.sandbox.root(); }
    // Spelled out here and not asked of the player, so that a test can hold the player's own
    // answer against it.
    std::string storage() const { return root() + "/Library/Application Support/org.example.lab/Local Store"; }

    // Makes a new string on every call, and that may start a collection. The text goes through
    // c_str(), so it ends at the first NUL byte.
    Atom text(const std::string& s) { return bound.core()->strings().newStringUTF8(s.c_str())->toAtom(); }
    // Uses the script's own conversion to a string: the null atom gives "null" and the number 1
    // gives "1". Tests therefore compare a missing result with the text "null".
    std::string asText(Atom value) { return utf8(bound.core()->atomToString(value)); }
    Atom make(const std::string& path) { return bound.call("make", {text(path)}); }
    Atom get(Atom object, const char* name) { return bound.call("get", {object, text(name)}); }
    std::string getText(Atom object, const char* name) { return asText(get(object, name)); }
    void set(Atom object, const char* name, Atom value) { bound.call("set", {object, text(name), value}); }
    // The object, the name and the arguments are held where the collector
    // scans them for the whole call: a vector's heap buffer is not seen by
    // a collection, and making the name string may collect.
    Atom call(Atom object, const char* name, std::vector<Atom> args = {})
    {
        // Each callN passes N arguments after the object and the name, so the argument count picks
        // the method: {destination, kTrueAtom} goes to call2. The clamp keeps the index inside the
        // table.
        static const char* const calls[] = {"call0", "call1", "call2", "call3"};
        const char* which = calls[std::min<size_t>(args.size(), 3)];
        // The block is laid out as the script method expects: slot 0 the object, slot 1 the name,
        // the arguments from slot 2. With two arguments it has four slots. The name is stored last
        // because making it may collect, and by then the object and the arguments are already in
        // the block.
        qorex::ArgumentBlock held(bound.core()->gc(), int32_t(args.size()) + 2);
        held.argv()[0] = object;
        std::copy(args.begin(), args.end(), held.argv() + 2);
        held.argv()[1] = text(name);
        return bound.call(which, std::vector<Atom>(held.argv(), held.argv() + args.size() + 2));
    }
    // Reads a property of the File class itself, such as "userDirectory".
    Atom statics(const char* name) { return bound.call("statics", {text(name)}); }
    // Calls a method of the File class without arguments, such as "createTempFile".
    Atom staticCall(const char* name) { return bound.call("staticCall", {text(name)}); }
    Thrown raisedBy(const std::function<void()>& f) { return bound.raisedBy(f); }
    // The class of the thrown error.
    std::string errorName(const Thrown& thrown)
    {
        // "(nothing)" stands for no error as well as for a thrown value that is no object, so a
        // test may compare the class name without looking at 'raised' first.
        if (!thrown.raised || !isObjectAtom(thrown.exception->atom()))
            return "(nothing)";
        return utf8(atomPointer<OxmObject>(thrown.exception->atom())->traits()->name());
    }
    // Reads the thrown object without a check, so it may be called only when something was raised.
    std::string errorMessage(const Thrown& thrown)
    {
        return asText(bound.toplevel()->getPublicProperty(thrown.exception->atom(), bound.core()->strings().internConstantString("message")));
    }
    // "type" of each event the listeners recorded ("ioError errorID").
    std::vector<std::string> log()
    {
        // Nothing here empties the list, so the result holds every event since the program was
        // loaded, and expectations in a later entry include those of the earlier ones.
        std::vector<std::string> out;
        Atom list = bound.globalProperty("log");
        OxmObject* array = atomPointer<OxmObject>(list);
        for (uint32_t i = 0; i < array->getLengthProperty(); ++i) {
            Atom event = array->getUintProperty(i);
            std::string line = getText(event, "type");
            if (line == "ioError")
                line += " " + getText(event, "errorID");
            out.push_back(line);
        }
        return out;
    }
    // Inside an entry: 'value' stays reachable from the script's global
    // "kept" until the run ends. An atom held only in a test fixture's
    // member is not seen by a collection.
    Atom keep(Atom value)
    {
        // Writing at the index that equals the length makes the array one longer, so values kept
        // earlier stay.
        OxmObject* kept = atomPointer<OxmObject>(bound.globalProperty("kept"));
        kept->setUintProperty(kept->getLengthProperty(), value);
        return value;
    }
    // Runs the player's asynchronous messages until none is left.
    void serve()
    {
        // The bound of 1000 rounds ends the loop even when serving a message queues another one
        // each time; a test then fails on its log and does not hang.
        for (int i = 0; i < 1000 && bound.player()->queuedAsyncMessages() > 0; ++i)
            bound.player()->serviceAsyncMessages(1000);
    }

    // "bound" is built from "fixture", so the fixture has to be declared first. It is then also
    // destroyed last, after the player that uses its sandbox.
    PlayerFixture fixture;
    BoundPlayer bound;
};

inline void writeFile(const std::string& path, const std::string& content)
{
    // Creates missing parent folders and replaces a file that is there. The stream is a temporary,
    // so it is closed at the end of the statement and the content can be read right after.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace coreplayer::test
