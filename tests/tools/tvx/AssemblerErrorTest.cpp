/*
 * Feeds the assembler one broken source at a time and compares the complete error text, line
 * number included. A helper wraps instruction lines in a method with an open body, so most cases
 * hold just the faulty part, and the rest spell out their whole source. The cases are independent
 * of each other: each is assembled afresh and must yield exactly one message. A last source, built
 * in a loop, checks the limit on nested type names.
 */
#include "tools/tvx/Assembler.h"

#include <gtest/gtest.h>

using namespace qorex::tvx;

namespace {

// The lines of a method "m" with its body open at line 3.
std::string inBody(const std::string& lines)
{
    return ".method m\n.body m max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=0\n" + lines;
}

} // namespace

TEST(AssemblerErrors, NameTheLineAndTheFault)
{
    // The source is a std::string because many are built by inBody(); the error is the full
    // expected message, not a part of it.
    struct Case {
        std::string source;
        const char* error;
    };
    const Case kCases[] = {
        {"  pushbyte 1", "line 1: instruction outside a .body section"},
        {inBody("    foo"), "line 3: unknown instruction 'foo'"},
        {inBody("    findpropglobal \"x\""), "line 3: unknown instruction 'findpropglobal'"},
        {inBody("    pushbyte 200"), "line 3: signed byte 200 is out of range -128 to 127"},
        {inBody("    getlocal x"), "line 3: expected local (0 to 1073741823), found 'x'"},
        {inBody("    pushint 2147483648"), "line 3: int 2147483648 is out of range -2147483648 to 2147483647"},
        {inBody("    nop\n    jump nowhere\n    returnvoid"), "line 4: label 'nowhere' is not defined"},
        {inBody("  a:\n    nop\n  a: returnvoid"), "line 5: label 'a' is defined twice"},
        {inBody("    callproperty \"x\" 1"), "line 3: expected ',' between operands, found '1'"},
        {inBody("    returnvoid 1"), "line 3: unexpected '1' at the end of the line"},
        {inBody("    newfunction nosuch"), "line 3: unknown method 'nosuch'"},
        {inBody("    lookupswitch d, []\n  d: returnvoid"), "line 3: expected a case label, found ']'"},
        {inBody("    pushstring \"abc"), "line 3: string is not closed"},
        {inBody("    pushstring \"a\\q\""), "line 3: unknown escape \\q in string"},
        {inBody("    getproperty qnam(*, \"x\")"), "line 3: unknown multiname kind 'qnam'"},
        {inBody("    pushnamespace pkg(\"x\")"),
         "line 3: expected a namespace such as package(\"flash.display\"), found 'pkg'"},
        {inBody("    pushdouble x"), "line 3: expected a number, NaN or Infinity, found 'x'"},
        {inBody("    .param *"), "line 3: unknown directive '.param' in a .body section"},
        {inBody("    .trait slot \"x\" disp=1"), "line 3: option 'disp' does not apply to a slot trait"},
        {inBody("    .trait field \"x\""),
         "line 3: unknown trait kind 'field' (slot, const, method, getter, setter or class)"},
        {".method m\n.body m max_stack=1 local_count=1 init_scope_depth=0", "line 2: .body needs max_scope_depth="},
        {".method m\n.body m max_stack=1 stack=2", "line 2: unknown body field 'stack' (max_stack, local_count, init_scope_depth, max_scope_depth)"},
        {".method m\n    .param \"int\" = int(1)\n    .param \"int\"",
         "line 3: a parameter without a default value follows one with a default value"},
        {".method m\n    .flags NEED_STUFF", "line 2: unknown method flag 'NEED_STUFF'"},
        {".method a\n.method a", "line 2: method 'a' is defined twice"},
        {".script nope", "line 1: unknown method 'nope'"},
        {".method i\n.class C\n    .name \"C\"\n    .cinit i\n.script i", "line 2: class has no .iinit"},
        {".class C\n    .name \"C\"\n    .super", "line 3: expected a multiname, found the end of the line"},
        {".method m\n  .name \"m\"\n.metadata\n", "line 3: expected metadata name, found the end of the line"},
        {"nop", "line 1: instruction outside a .body section"},
        {".trait slot \"x\"", "line 1: directive '.trait' outside a section"},
        {".version 48 0", "line 1: version 48.0 is not 46.16 or 47.12"},
        {inBody("    returnvoid\n.body m max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=0\n    returnvoid"),
         "line 4: method 0 has a second body"},
        {".method m\n    .returns #9", "line 1: return type multiname index 9 is out of range 1"},
        {inBody("    pushbyte 1 ; fine\n    \x01"), "line 4: unexpected character '\x01'"},
    };
    // Ten thousand nested openings, none of them closed. The depth limit has to stop the parser at
    // 32, well before it reaches the end of the line, where it would have a different fault to
    // report.
    std::string nested = "    coerce ";
    for (int i = 0; i < 10000; ++i)
        nested += "typename(\"V\", ";
    const Case kDeep = {inBody(nested), "line 3: type names nested more than 32 deep"};
    for (const Case& c : kCases) {
        AssemblyResult r = assemble(c.source);
        // The source is added to the failure message because the loop gives the cases no names of
        // their own.
        EXPECT_EQ(r.error, c.error) << c.source;
    }
    // Compared outside the loop and without printing the source, which is about 140000 characters
    // long.
    EXPECT_EQ(assemble(kDeep.source).error, kDeep.error);
}
