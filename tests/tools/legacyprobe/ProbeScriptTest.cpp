// The call-script runner: its lines, the options' effect, and the errors
// that stop a script at the line that could not be read.

#include "tools/legacyprobe/ProbeScript.h"

#include <gtest/gtest.h>

#include <string>

namespace legacyprobe {
namespace {

// Sets only the content version and the case rule and leaves the other options at their defaults,
// so neither the player's loop nor its stage is there and commands that need them must fail. The
// result carries output and error together, which lets a test check what was printed before a
// script stopped.
ProbeResult run(const std::string& script, int32_t version = 10, bool caseSensitive = false)
{
    ProbeOptions options;
    options.contentVersion = version;
    options.caseSensitive = caseSensitive;
    return runProbeScript(script, options);
}

TEST(ProbeScript, LinesRunAndPrintTypeCodeAndText)
{
    // The quoted "x y" stays one argument, so the array starts with three elements and push
    // returns 4. The pop then takes the null back off, which is why the later print of a shows
    // three elements again.
    const ProbeResult r = run("a = new Array 3 \"x y\" true\n"
                              "n = call a.push null\n"
                              "print n\n"
                              "set a.extra \"q\\\"\\n\"\n"
                              "e = call a.pop\n"
                              "print e\n"
                              "print a\n"
                              "print missing\n"
                              "f = native 101 4\n"
                              "print f\n");
    EXPECT_EQ(r.error, "");
    // Each printed line is the value's type code, a space and its text. The member "extra" set on
    // the array changes neither its length nor its text, and a name never assigned prints code 2
    // with empty text, so its line ends in the space.
    EXPECT_EQ(r.output, "0 4\n"
                        "10 null\n"
                        "6 array 3 [3,x y,true]\n"
                        "2 \n"
                        "6 function\n");
}

TEST(ProbeScript, AListenedMemberPrintsEachCallAndAWaitTakesOneCallHeardBefore)
{
    // Two calls are heard before the first wait, so the two waits each take one at once and need
    // no loop, even with a bound of 0. The final print shows that the script got past both.
    const ProbeResult r = run("on _global.f\n"
                              "x = call _global.f 1 \"a\"\n"
                              "x = call _global.f\n"
                              "wait _global.f 0\n"
                              "wait _global.f 0\n"
                              "print 2\n");
    EXPECT_EQ(r.error, "");
    // The arguments are listed as pairs of type code and text: 0 1 is the number 1, 4 "a" is the
    // string. A call without arguments leaves just the name.
    EXPECT_EQ(r.output, "heard _global.f 0 1 4 \"a\"\n"
                        "heard _global.f\n"
                        "0 2\n");
    // Assigned, the words are names as before.
    EXPECT_EQ(run("on = call Math.abs -1\nwait = call Math.abs -2\nprint on\nprint wait\n").output, "0 1\n0 2\n");
    // A third wait finds nothing heard and, with no loop, stops.
    EXPECT_EQ(run("on _global.f\nx = call _global.f\nwait _global.f\nwait _global.f\n").error,
              "line 4: wait needs the player's loop (--player)");
}

TEST(ProbeScript, TheOptionsSetTheRules)
{
    // Names compare by case only when asked.
    const std::string script = "n = new Number 255\nh = call n.TOSTRING 16\nprint h\n";
    // TOSTRING finds the number's toString without regard to case, and 255 in base 16 is "ff". In
    // the case-sensitive run the name matches nothing, so the call yields undefined.
    EXPECT_EQ(run(script).output, "4 \"ff\"\n");
    EXPECT_EQ(run(script, 10, true).output, "2 undefined\n");
    // The text of undefined is the word under the version-7 rules (which
    // come with the case-sensitive names).
    const std::string join = "a = new Array undefined 1\nj = call a.join\nprint j\n";
    // Version 7 alone still joins undefined as empty text, giving ",1"; the next check needs the
    // case-sensitive flag as well to get the word.
    EXPECT_EQ(run(join, 7).output, "4 \",1\"\n");
    EXPECT_EQ(run(join, 7, true).output, "4 \"undefined,1\"\n");
    // The version reaches the natives: "0x10" is a number from version 6.
    EXPECT_NE(run("n = new Number \"0x10\"\nprint n\n", 5).output, run("n = new Number \"0x10\"\nprint n\n", 6).output);
}

TEST(ProbeScript, AnUnreadableLineStopsTheScript)
{
    struct Case {
        const char* line;
        const char* error;
    };
    // The form of a command is checked before what it needs to run: "pump 5 6" is told its usage,
    // while the well-formed "pump 5" gets as far as the absent loop. The display, pointer and wait
    // entries keep the same order.
    for (const Case& c : {
             Case { "x = call _global.escape \"open", "line 2: unterminated string" },
             Case { "x = call _global.escape \"a\"b", "line 2: a string must end its word" },
             Case { "x = call _global.escape 1x", "line 2: not a value: 1x" },
             Case { "x = frob", "line 2: expected new, call, get or native" },
             Case { "x y z", "line 2: expected print, set, on, wait, pump, display, pointer or variable = new|call|get|native" },
             Case { "x = call nothing.go", "line 2: not an object: nothing" },
             Case { "x = call go", "line 2: expected variable.name: go" },
             Case { "x = native 1", "line 2: expected native class index" },
             Case { "x = get a", "line 2: expected variable.name: a" },
             Case { "x = get a.b c", "line 2: expected get variable.name" },
             Case { "x = new 3", "line 2: expected new Name" },
             Case { "print", "line 2: expected print value" },
             Case { "set a 1", "line 2: expected variable.name: a" },
             Case { "set a.b", "line 2: expected set variable.name value" },
             Case { "on a", "line 2: expected variable.name: a" },
             Case { "on _global.f x", "line 2: expected on variable.name" },
             Case { "wait _global.f", "line 2: not listened to: _global.f" },
             Case { "on _global.f\nwait _global.f 5 6", "line 3: expected wait variable.name [ms]" },
             Case { "on _global.f\nwait _global.f -1", "line 3: not a bound in ms: -1" },
             Case { "pump", "line 2: expected pump ms" },
             Case { "pump -5", "line 2: expected pump ms" },
             Case { "pump 5 6", "line 2: expected pump ms" },
             Case { "pump 5", "line 2: pump needs the player's loop (--player)" },
             Case { "display 1", "line 2: expected display" },
             Case { "display", "line 2: display needs the player's stage (--player)" },
             Case { "pointer 1", "line 2: expected pointer x y" },
             Case { "pointer 1 y", "line 2: not a stage pixel: y" },
             Case { "pointer 1 inf", "line 2: not a stage pixel: inf" },
             Case { "pointer 1 2", "line 2: pointer needs the player's stage (--player)" },
             // Straight calls have no loop to wait on.
             Case { "on _global.f\nwait _global.f", "line 3: wait needs the player's loop (--player)" },
         }) {
        const ProbeResult r = run(std::string("print 1\n") + c.line + "\nprint 2\n");
        EXPECT_EQ(r.error, c.error) << c.line;
        EXPECT_EQ(r.output, "0 1\n") << c.line;
    }
}

} // namespace
} // namespace legacyprobe
