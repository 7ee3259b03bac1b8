// Each opcode's semantics, from a small assembled method per case: the
// arguments are pushed in order (unless the code starts with '!', which
// is then the whole body), the code runs and its top value is returned.

#include "tests/vm/exec/interpreter/InterpreterFixture.h"

#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <cstdlib>

namespace qorex::test {
namespace {

// Checks opcodes one table row at a time: runCases() turns a row into the body of a method 'run',
// loads it, builds the arguments from their text specs and compares the described outcome. A row
// holds either an opcode, around which the pushes and the return are generated, or a complete body
// marked by '!'. The arguments reach the method untyped, so their representation, small integer or
// boxed double, is still intact when the opcode sees them. Expected texts keep the same
// distinction, with "int" for a small integer and "number" for a boxed double.
struct OpCase {
    // Only a pointer is kept, so text put together at run time must stay alive and unmoved until
    // runCases() returns.
    const char* code;
    std::vector<const char*> args;   // "int 3", "double 2.5", "string a", "true", "null", "undefined", "object", "Object class"
    const char* expected;            // describe() of the result, or "<ErrorClass> #<id>", or "thrown ..."
};

class InterpreterOpcodeTest : public InterpreterTest {
protected:
    // Builds the atom for a spec. The word in front chooses the representation as well as the
    // value: "int 2" goes through intToAtom, while "double 2" is a boxed double with the same
    // value.
    Atom value(std::string_view spec)
    {
        // Copies the remainder into a std::string because atoi, strtod and the interning call need
        // a terminated string, which a string_view does not promise.
        auto rest = [&](size_t prefix) { return std::string(spec.substr(prefix)); };
        if (spec.starts_with("int "))
            return core()->intToAtom(std::atoi(rest(4).c_str()));
        // Boxed even when the value is whole, so that rows such as "double 2" plus "int 1"
        // exercise the mixed path of an opcode.
        if (spec.starts_with("double "))
            return boxDouble(gc(), std::strtod(rest(7).c_str(), nullptr));
        // The atom is the interned string's pointer with the string tag set in its low bits.
        if (spec.starts_with("string "))
            return Atom(core()->strings().internStringLatin1(rest(7).c_str())) | AtomTag::kString;
        if (spec == "true" || spec == "false")
            return booleanAtom(spec == "true");
        if (spec == "null")
            return kNullObjectAtom;
        if (spec == "object")
            return newObject();
        if (spec == "Object class")
            return m_toplevel->objectClass()->atom();
        // Everything not matched above ends here, "undefined" included, so a new kind of spec
        // needs a branch of its own.
        return kUndefinedAtom;
    }
    Atom newObject()
    {
        OxmObject* o = ClassClosure::newInstanceObject(m_toplevel->objectClass());
        // This slot holds only the latest object. In a case with two objects the first has already
        // been stored through arg() when the second one replaces it here.
        m_rooted[5] = o;
        return o->atom();
    }

    // Each row gets a freshly loaded block, so locals, scopes and bindings never carry over
    // between rows. Failures are labelled with the row's code.
    void runCases(const std::vector<OpCase>& cases)
    {
        for (const OpCase& c : cases) {
            SCOPED_TRACE(c.code);
            std::string body;
            if (c.code[0] == '!') {
                body = c.code + 1;
            } else {
                // Argument i sits in local i, since local 0 is the receiver. Pushing them in
                // ascending order makes the first spec the left operand: "subtract" with 5 and 2
                // gives 3.
                for (size_t i = 1; i <= c.args.size(); ++i)
                    body += "    getlocal " + std::to_string(i) + "\n";
                body += std::string("    ") + c.code + "\n    returnvalue\n";
            }
            // The "*" type leaves each argument as it was built; a typed parameter would convert
            // it before the opcode ran.
            std::vector<std::string> params(c.args.size(), "*");
            ASSERT_TRUE(load(methodBlock(body, params)));
            int32_t argc = 0;
            // The counter rises before each store, so the first argument goes to arg(1) and argc
            // ends as the number passed to callWith.
            for (const char* spec : c.args)
                arg(++argc) = value(spec);
            EXPECT_EQ(outcome([&] { return callWith("run", argc); }), c.expected);
        }
    }
};

// Small integers reach from -268435456 to 268435455. Results beyond either end must become
// numbers, and results that are whole and within range come back as small integers even from
// doubles, as 1.5 + 1.5 gives "int 3".
TEST_P(InterpreterOpcodeTest, Arithmetic)
{
    // The _i forms convert both operands to 32-bit integers and wrap: 65535 * 65537 is 4294967295,
    // which reads as -1, and 2147483647 + 1 gives -2147483648. Negative zero has no small integer
    // form, so 0 * -1 and negate of 0 must yield a number, while negate_i of 0 stays "int 0".
    runCases({
        {"add", {"int 200000000", "int 100000000"}, "number 300000000"},
        {"add", {"int 2", "int -3"}, "int -1"},
        {"add", {"double 1.5", "double 2.25"}, "number 3.75"},
        {"add", {"double 1.5", "double 1.5"}, "int 3"},
        {"add", {"int 1", "double 0.5"}, "number 1.5"},
        {"add", {"double 0.5", "int 1"}, "number 1.5"},
        {"add", {"double 2", "int 1"}, "int 3"},
        {"add", {"double -2.5", "int 2"}, "number -0.5"},
        {"add", {"string a", "int 1"}, "string a1"},
        {"add", {"int 1", "string a"}, "string 1a"},
        {"add", {"null", "int 1"}, "int 1"},
        {"add", {"undefined", "int 1"}, "number NaN"},
        {"add_i", {"int 200000000", "int 100000000"}, "number 300000000"},
        {"add_i", {"double 2147483647", "int 1"}, "number -2147483648"},
        {"add_i", {"string 3", "double 1.9"}, "int 4"},
        {"add_i", {"int -268435456", "int -1"}, "number -268435457"},
        {"add_i", {"int -268435455", "int -1"}, "int -268435456"},
        {"subtract", {"int -268435456", "int 1"}, "number -268435457"},
        {"subtract", {"double 0.5", "double 0.25"}, "number 0.25"},
        {"subtract", {"int 1", "double 0.25"}, "number 0.75"},
        {"subtract", {"double 2.5", "int 1"}, "number 1.5"},
        {"subtract", {"string 5", "int 2"}, "int 3"},
        {"subtract_i", {"double -2147483648", "int 1"}, "number 2147483647"},
        {"subtract_i", {"int 268435455", "int -1"}, "number 268435456"},
        {"subtract_i", {"int -268435455", "int 1"}, "int -268435456"},
        {"multiply", {"int 6", "int 7"}, "int 42"},
        {"multiply", {"double 1.5", "double -2"}, "int -3"},
        {"multiply", {"int 0", "int -1"}, "number -0"},
        {"multiply_i", {"int 65536", "int 65536"}, "int 0"},
        {"multiply_i", {"int 65535", "int 65537"}, "int -1"},
        {"divide", {"int 7", "int 2"}, "number 3.5"},
        {"divide", {"int 1", "int 0"}, "number Infinity"},
        {"divide", {"int -1", "double 0"}, "number -Infinity"},
        {"modulo", {"int -4", "int 2"}, "int 0"},
        {"modulo", {"int -7", "int 3"}, "int -1"},
        {"modulo", {"int 5", "int 0"}, "number NaN"},
        {"modulo", {"double 5.5", "int 2"}, "number 1.5"},
        {"modulo", {"double -4.5", "int 2"}, "number -0.5"},
        {"modulo", {"double -4", "double 2"}, "number -0"},
        {"negate", {"int 0"}, "number -0"},
        {"negate", {"int -268435456"}, "number 268435456"},
        {"negate", {"int 5"}, "int -5"},
        {"negate", {"string 2"}, "int -2"},
        {"negate_i", {"double -2147483648"}, "number -2147483648"},
        {"negate_i", {"int 0"}, "int 0"},
        {"increment", {"int 268435455"}, "number 268435456"},
        {"increment", {"double 1.5"}, "number 2.5"},
        {"increment", {"string 4"}, "int 5"},
        {"increment", {"undefined"}, "number NaN"},
        {"decrement", {"int -268435455"}, "int -268435456"},
        {"decrement", {"int -268435456"}, "number -268435457"},
        {"increment_i", {"int 268435455"}, "number 268435456"},
        {"increment_i", {"double 2147483647"}, "number -2147483648"},
        {"increment_i", {"double 3.9"}, "int 4"},
        {"decrement_i", {"string 10"}, "int 9"},
        {"decrement_i", {"double -1e300"}, "number 2147483647"},
        {"decrement_i", {"int -268435456"}, "number -268435457"},
        {"decrement_i", {"int 0"}, "int -1"},
    });
}

// Operands become 32-bit integers first, so "string 13" and true combine as 13 & 1 = 1. Only
// urshift gives an unsigned result, which is why -1 shifted by 0 reads 4294967295.
TEST_P(InterpreterOpcodeTest, BitOperators)
{
    // Shift counts use their low five bits: 33 acts as 1, so 1 << 33 is 2. For urshift, -8 has its
    // top 28 bits set or more, and moving right by 28 leaves the four highest, 15. The sign
    // extensions look only at their own width: sxi1 of 2 sees a zero bit and gives 0, sxi16 of
    // 32768 gives -32768.
    runCases({
        {"urshift", {"int -1", "int 0"}, "number 4294967295"},
        {"urshift", {"int -8", "int 28"}, "int 15"},
        {"lshift", {"int 1", "int 33"}, "int 2"},
        {"lshift", {"int 1", "int 28"}, "number 268435456"},
        {"lshift", {"int 1", "int 31"}, "number -2147483648"},
        {"rshift", {"int -8", "int 1"}, "int -4"},
        {"rshift", {"double -2147483648", "int 31"}, "int -1"},
        {"bitand", {"int -1", "int 255"}, "int 255"},
        {"bitand", {"string 13", "true"}, "int 1"},
        {"bitor", {"double 4294967295", "int 0"}, "int -1"},
        {"bitor", {"int 268435455", "double 268435456"}, "number 536870911"},
        {"bitxor", {"int 5", "int 3"}, "int 6"},
        {"bitnot", {"int 0"}, "int -1"},
        {"bitnot", {"double 1.5"}, "int -2"},
        {"bitnot", {"int -268435456"}, "int 268435455"},
        {"sxi1", {"int 1"}, "int -1"},
        {"sxi1", {"int 2"}, "int 0"},
        {"sxi8", {"int 255"}, "int -1"},
        {"sxi8", {"int 127"}, "int 127"},
        {"sxi16", {"int 65535"}, "int -1"},
        {"sxi16", {"double 32768"}, "int -32768"},
    });
}

// The convert and coerce forms differ mostly on null and undefined. convert_s turns null into the
// text "null" while coerce_s keeps it null; convert_o raises an error for either value while
// coerce_o turns undefined into null.
TEST_P(InterpreterOpcodeTest, ConversionsAndTypeTests)
{
    // Integer conversion truncates toward zero, -3.7 to -3, and then keeps 32 bits, so 4294967296
    // becomes 0. The type tests go by value and not by representation: a boxed 3 is an int, 3.5 is
    // not. The late forms raise different errors for a right operand that is an object but no
    // class, #1041, and for an integer, #1009.
    runCases({
        {"convert_s", {"int 3"}, "string 3"},
        {"convert_s", {"null"}, "string null"},
        {"coerce_s", {"null"}, "null"},
        {"coerce_s", {"undefined"}, "null"},
        {"coerce_s", {"double 1.5"}, "string 1.5"},
        {"convert_i", {"double -3.7"}, "int -3"},
        {"convert_i", {"string 0x10"}, "int 16"},
        {"coerce_i", {"double 4294967296"}, "int 0"},
        {"convert_u", {"int -1"}, "number 4294967295"},
        {"coerce_u", {"double 3.5"}, "int 3"},
        {"convert_d", {"string 2.5"}, "number 2.5"},
        {"coerce_d", {"true"}, "int 1"},
        {"convert_b", {"string "}, "boolean false"},
        {"convert_b", {"double NaN"}, "boolean false"},
        {"coerce_b", {"int -3"}, "boolean true"},
        {"convert_o", {"null"}, "TypeError #1009"},
        {"convert_o", {"undefined"}, "TypeError #1010"},
        {"convert_o", {"int 3"}, "int 3"},
        {"coerce_o", {"undefined"}, "null"},
        {"coerce_a", {"undefined"}, "undefined"},
        {"coerce \"int\"", {"double 3.7"}, "int 3"},
        {"coerce \"String\"", {"int 3"}, "string 3"},
        {"coerce \"Boolean\"", {"string x"}, "boolean true"},
        {"coerce \"Object\"", {"undefined"}, "null"},
        {"typeof", {"int 1"}, "string number"},
        {"typeof", {"undefined"}, "string undefined"},
        {"typeof", {"null"}, "string object"},
        {"typeof", {"string s"}, "string string"},
        {"not", {"int 0"}, "boolean true"},
        {"not", {"string a"}, "boolean false"},
        {"istype \"int\"", {"double 3"}, "boolean true"},
        {"istype \"int\"", {"double 3.5"}, "boolean false"},
        {"astype \"String\"", {"int 3"}, "null"},
        {"astype \"String\"", {"string a"}, "string a"},
        {"esc_xelem", {"string a<b"}, "string a&lt;b"},
        {"esc_xattr", {"string \"&"}, "string &quot;&amp;"},
        {"instanceof", {"object", "null"}, "TypeError #1040"},
        {"instanceof", {"object", "Object class"}, "boolean true"},
        {"istypelate", {"object", "Object class"}, "boolean true"},
        {"istypelate", {"null", "Object class"}, "boolean false"},
        {"istypelate", {"object", "object"}, "TypeError #1041"},
        {"istypelate", {"object", "int 1"}, "TypeError #1009"},
        {"astypelate", {"string s", "Object class"}, "string s"},
        {"astypelate", {"undefined", "Object class"}, "null"},
        {"in", {"string x", "object"}, "boolean false"},
    });
}

// Comparisons with NaN are false in both directions, so greaterequals cannot be had by negating
// lessthan: for NaN and 1 both answer false. undefined converts to NaN and behaves alike.
TEST_P(InterpreterOpcodeTest, Comparisons)
{
    // equals converts between types, strictequals does not, yet a small integer 1 and a boxed 1
    // are strictly equal because they are the same number in two representations. "10" against 9
    // compares as numbers, two strings compare as text.
    runCases({
        {"equals", {"int 1", "string 1"}, "boolean true"},
        {"equals", {"null", "undefined"}, "boolean true"},
        {"equals", {"double NaN", "double NaN"}, "boolean false"},
        {"strictequals", {"int 1", "string 1"}, "boolean false"},
        {"strictequals", {"int 1", "double 1"}, "boolean true"},
        {"strictequals", {"null", "undefined"}, "boolean false"},
        {"lessthan", {"int 1", "int 2"}, "boolean true"},
        {"lessthan", {"string a", "string b"}, "boolean true"},
        {"lessthan", {"double NaN", "int 1"}, "boolean false"},
        {"greaterequals", {"double NaN", "int 1"}, "boolean false"},
        {"greaterequals", {"double 2", "double 2"}, "boolean true"},
        {"lessequals", {"int 2", "int 2"}, "boolean true"},
        {"lessequals", {"undefined", "int 0"}, "boolean false"},
        {"greaterthan", {"string 10", "int 9"}, "boolean true"},
        {"greaterthan", {"double 1", "double NaN"}, "boolean false"},
    });
}

// Every branch is turned into a complete body that returns true from its target and false from the
// fall-through, so a wrong decision shows up as the opposite boolean.
TEST_P(InterpreterOpcodeTest, ConditionalBranches)
{
    // taken says whether control must reach the target; args are the operands in the order pushed,
    // none for jump.
    struct Branch {
        const char* op;
        std::vector<const char*> args;
        bool taken;
    };
    // The negated forms jump when the comparison is not true, which differs from the opposite
    // comparison once NaN is involved: with NaN and 1, iflt falls through and ifnlt jumps. That is
    // why the NaN rows appear for both kinds.
    const Branch branches[] = {
        {"ifeq", {"int 1", "string 1"}, true},      {"ifeq", {"double NaN", "double NaN"}, false},
        {"ifne", {"int 1", "int 1"}, false},        {"ifne", {"double 1", "double 2"}, true},
        {"ifstricteq", {"int 1", "string 1"}, false}, {"ifstricteq", {"int 2", "double 2"}, true},
        {"ifstrictne", {"int 1", "string 1"}, true},
        {"iflt", {"int 1", "int 2"}, true},         {"iflt", {"double NaN", "int 1"}, false},
        {"ifnlt", {"int 1", "int 2"}, false},       {"ifnlt", {"double NaN", "int 1"}, true},
        {"ifle", {"int 2", "int 2"}, true},         {"ifle", {"double NaN", "double NaN"}, false},
        {"ifnle", {"int 3", "int 2"}, true},        {"ifnle", {"string a", "string a"}, false},
        {"ifgt", {"string b", "string a"}, true},   {"ifgt", {"undefined", "int 0"}, false},
        {"ifngt", {"double NaN", "int 1"}, true},   {"ifngt", {"int 2", "int 1"}, false},
        {"ifge", {"int 1", "int 2"}, false},        {"ifge", {"double 2", "double 2"}, true},
        {"ifnge", {"int 1", "int 2"}, true},        {"ifnge", {"double NaN", "double 1"}, true},
        {"iftrue", {"string x"}, true},             {"iftrue", {"double NaN"}, false},
        {"iftrue", {"int 0"}, false},               {"iffalse", {"int 0"}, true},
        {"iffalse", {"true"}, false},               {"jump", {}, true},
    };
    std::vector<OpCase> cases;
    // Owns the text that the cases point into, so it has to outlive the call to runCases() below.
    std::vector<std::string> bodies;
    for (const Branch& b : branches) {
        std::string body;
        for (size_t i = 1; i <= b.args.size(); ++i)
            body += "    getlocal " + std::to_string(i) + "\n";
        // The instruction after the branch pushes false, and only a jump to the label can reach
        // pushtrue.
        body += std::string("    ") + b.op + " taken\n    pushfalse\n    returnvalue\ntaken:\n    pushtrue\n    returnvalue\n";
        bodies.push_back("!" + body);
    }
    // A second loop, because pushing to bodies may reallocate it and move the strings, which could
    // leave earlier c_str() pointers dangling. Once the vector is complete they stay valid.
    for (size_t i = 0; i < std::size(branches); ++i)
        cases.push_back({bodies[i].c_str(), branches[i].args, branches[i].taken ? "boolean true" : "boolean false"});
    runCases(cases);
}

// An index selects a case only if it lies in 0 to 1 here; -1 and 2 on either side have to take the
// default.
TEST_P(InterpreterOpcodeTest, LookupswitchTakesTheDefaultOutsideTheCases)
{
    // The body converts the argument itself, so the doubles arrive as integers: 1.7 as 1, -0.5 as
    // 0 and 4294967295 as -1. 1073741824 stays a valid 32-bit integer but is too large for a small
    // integer, which tests an index held as a number.
    const char* body = "!    getlocal1\n    convert_i\n    lookupswitch other, [zero, one]\n"
                       "other:\n    pushstring \"default\"\n    returnvalue\n"
                       "zero:\n    pushstring \"zero\"\n    returnvalue\n"
                       "one:\n    pushstring \"one\"\n    returnvalue\n";
    runCases({
        {body, {"int -1"}, "string default"},
        {body, {"int 0"}, "string zero"},
        {body, {"int 1"}, "string one"},
        {body, {"int 2"}, "string default"},
        {body, {"double 1.7"}, "string one"},
        {body, {"double -0.5"}, "string zero"},
        {body, {"double 4294967295"}, "string default"},
        {body, {"double 1073741824"}, "string default"},
    });
}

// These rows write whole bodies because what they check is how values get onto the stack and into
// the locals, without the generated pushes.
TEST_P(InterpreterOpcodeTest, ConstantsStackAndLocals)
{
    // pushshort keeps 16 bits and extends the sign, so 65535 reads back as -1. The swap row gives
    // 3 - 1 = 2, where the unswapped operands would give -2. A local that was never set, or was
    // killed, reads as undefined. The row of debugging opcodes returns 2 only if none of them
    // disturbs execution, and local 0 may be overwritten like the others.
    runCases({
        {"!    pushbyte -128\n    returnvalue\n", {}, "int -128"},
        {"!    pushshort 65535\n    returnvalue\n", {}, "int -1"},
        {"!    pushshort 32767\n    returnvalue\n", {}, "int 32767"},
        {"!    pushint 2147483647\n    returnvalue\n", {}, "number 2147483647"},
        {"!    pushint -5\n    returnvalue\n", {}, "int -5"},
        {"!    pushuint 4294967295\n    returnvalue\n", {}, "number 4294967295"},
        {"!    pushdouble 2.5\n    returnvalue\n", {}, "number 2.5"},
        {"!    pushstring \"hi\"\n    returnvalue\n", {}, "string hi"},
        {"!    pushnan\n    returnvalue\n", {}, "number NaN"},
        {"!    pushtrue\n    returnvalue\n", {}, "boolean true"},
        {"!    pushfalse\n    returnvalue\n", {}, "boolean false"},
        {"!    pushnull\n    returnvalue\n", {}, "null"},
        {"!    pushundefined\n    returnvalue\n", {}, "undefined"},
        {"!    pushnamespace package(\"p\")\n    typeof\n    returnvalue\n", {}, "string object"},
        {"!    pushbyte 1\n    pushbyte 3\n    swap\n    subtract\n    returnvalue\n", {}, "int 2"},
        {"!    pushbyte 3\n    dup\n    multiply\n    returnvalue\n", {}, "int 9"},
        {"!    pushbyte 1\n    pushbyte 2\n    pop\n    returnvalue\n", {}, "int 1"},
        {"!    pushbyte 7\n    setlocal 5\n    getlocal 5\n    returnvalue\n", {}, "int 7"},
        {"!    pushbyte 7\n    setlocal2\n    kill 2\n    getlocal2\n    returnvalue\n", {}, "undefined"},
        {"!    pushbyte 7\n    setlocal3\n    getlocal3\n    returnvalue\n", {}, "int 7"},
        {"!    getlocal3\n    returnvalue\n", {}, "undefined"},
        {"!    inclocal 1\n    getlocal1\n    returnvalue\n", {"int 41"}, "int 42"},
        {"!    declocal 1\n    getlocal1\n    returnvalue\n", {"double 0.5"}, "number -0.5"},
        {"!    inclocal_i 1\n    getlocal1\n    returnvalue\n", {"double 2.5"}, "int 3"},
        {"!    declocal_i 1\n    getlocal1\n    returnvalue\n", {"int -268435456"}, "number -268435457"},
        {"!    nop\n    label\n    bkpt\n    timestamp\n    bkptline 3\n    debug 1, \"x\", 0, 0\n"
         "    debugline 4\n    debugfile \"f.as\"\n    pushbyte 2\n    returnvalue\n", {}, "int 2"},
        {"!    getlocal0\n    returnvalue\n", {}, "object"},
        {"!    pushbyte 5\n    setlocal0\n    getlocal0\n    returnvalue\n", {}, "int 5"},
        {"!    pushbyte 1\n    throw\n", {}, "thrown int 1"},
        {"!    returnvoid\n", {}, "undefined"},
    });
}

// The loop enters at its test and jumps backward while i < n, so the body is the target of a
// branch that is taken n times.
TEST_P(InterpreterOpcodeTest, BackwardLoopsRunToTheirEnd)
{
    // sum = 0; for (i = 0; i < n; i++) sum += i
    const char* loop = "!    pushbyte 0\n    setlocal2\n    pushbyte 0\n    setlocal3\n    jump test\n"
                       "body:\n    label\n    getlocal2\n    getlocal3\n    add\n    setlocal2\n    inclocal_i 3\n"
                       "test:\n    getlocal3\n    getlocal1\n    iflt body\n    getlocal2\n    returnvalue\n";
    // For 100 the sum of 0 to 99 is 99 * 100 / 2 = 4950. For 0 the test fails at once and the
    // initial sum is returned.
    runCases({{loop, {"int 100"}, "int 4950"}, {loop, {"int 0"}, "int 0"}});
}

// getscopeobject counts from the bottom of the method's own scope stack, and the value it pushes
// is an ordinary operand: in the second row it survives both popscopes.
TEST_P(InterpreterOpcodeTest, ScopeStack)
{
    // Null and undefined cannot become scopes and raise different errors, here one through each
    // push opcode. In the last row getglobalscope must return the scope pushed first, the string,
    // and not the receiver pushed after it.
    runCases({
        {"!    getlocal1\n    pushscope\n    getscopeobject 0\n    returnvalue\n", {"string a"}, "string a"},
        {"!    getlocal1\n    pushscope\n    getlocal2\n    pushwith\n    getscopeobject 1\n    popscope\n"
         "    popscope\n    returnvalue\n", {"string a", "object"}, "object"},
        {"!    pushnull\n    pushscope\n    returnvoid\n", {}, "TypeError #1009"},
        {"!    pushundefined\n    pushwith\n    returnvoid\n", {}, "TypeError #1010"},
        {"!    getlocal1\n    pushscope\n    getlocal0\n    pushscope\n    getglobalscope\n    returnvalue\n",
         {"string g"}, "string g"},
    });
}

// Covers the ways a name can be given: fixed in the code, taken from the stack, with a namespace
// from the stack, or with both from the stack.
TEST_P(InterpreterOpcodeTest, PropertyAccess)
{
    const char* late = "multinamelate([package(\"\")])";
    // Stores under the string "3" and reads with the integer 3; byString below does the reverse.
    // Both need the two spellings to name the same property. These strings own the text that the
    // table points to.
    std::string byIndex = std::string("!    getlocal1\n    pushstring \"3\"\n    pushbyte 9\n    setproperty ") + late
        + "\n    getlocal1\n    pushbyte 3\n    getproperty " + late + "\n    returnvalue\n";
    std::string byString = std::string("!    getlocal1\n    pushbyte 3\n    pushbyte 8\n    setproperty ") + late
        + "\n    getlocal1\n    pushstring \"3\"\n    getproperty " + late + "\n    returnvalue\n";
    // For the run-time qualified forms the namespace is pushed after the object and before the
    // name, if there is one, and the value comes last. The simple rows show that a missing dynamic
    // property reads as undefined, while a null or undefined object raises an error.
    runCases({
        {"!    getlocal1\n    pushbyte 5\n    setproperty \"x\"\n    getlocal1\n    getproperty \"x\"\n    returnvalue\n",
         {"object"}, "int 5"},
        {"getproperty \"missing\"", {"object"}, "undefined"},
        {"getproperty \"x\"", {"null"}, "TypeError #1009"},
        {"getproperty \"x\"", {"undefined"}, "TypeError #1010"},
        {byIndex.c_str(), {"object"}, "int 9"},
        {byString.c_str(), {"object"}, "int 8"},
        {"!    getlocal1\n    pushnamespace package(\"\")\n    pushbyte 6\n    setproperty rtqname(\"y\")\n"
         "    getlocal1\n    getproperty \"y\"\n    returnvalue\n", {"object"}, "int 6"},
        {"!    getlocal1\n    pushnamespace package(\"\")\n    pushstring \"z\"\n    pushbyte 4\n"
         "    setproperty rtqnamelate()\n    getlocal1\n    pushnamespace package(\"\")\n    pushstring \"z\"\n"
         "    getproperty rtqnamelate()\n    returnvalue\n", {"object"}, "int 4"},
    });
}

// Stores pop the address first, so the value is pushed before it. The rows agree on a memory of
// 1024 bytes: a 4-byte access at 1020 ends exactly at the limit and works, one at 1021 fails.
TEST_P(InterpreterOpcodeTest, DomainMemory)
{
    // The whole width must fit: 2 bytes at 1023 and 8 bytes at 1017 would both end at 1025, and a
    // negative address fails too. Bytes are little-endian: 4660 is stored as 52 and then 18, and
    // 18 << 8 | 52 gives 4660 again. li8 and li16 do not extend the sign, so 511 stored as a byte
    // reads 255. sf32 rounds to single precision, which 1.5 survives and 0.1 does not.
    runCases({
        {"!    pushbyte 1\n    pushshort 1020\n    si32\n    pushshort 1020\n    li32\n    returnvalue\n", {}, "int 1"},
        {"!    pushshort 1021\n    li32\n    returnvalue\n", {}, "RangeError #1506"},
        {"!    pushbyte -1\n    li8\n    returnvalue\n", {}, "RangeError #1506"},
        {"!    pushbyte 1\n    pushshort 1023\n    si16\n    returnvoid\n", {}, "RangeError #1506"},
        {"!    pushshort 4660\n    pushbyte 0\n    si16\n    pushbyte 0\n    li8\n    pushbyte 1\n    li8\n"
         "    pushbyte 8\n    lshift\n    bitor\n    returnvalue\n", {}, "int 4660"},
        {"!    pushshort 511\n    pushbyte 2\n    si8\n    pushbyte 2\n    li8\n    returnvalue\n", {}, "int 255"},
        {"!    pushshort 65535\n    pushbyte 2\n    si16\n    pushbyte 2\n    li16\n    returnvalue\n", {}, "int 65535"},
        {"!    pushint -2147483648\n    pushbyte 4\n    si32\n    pushbyte 4\n    li32\n    returnvalue\n", {},
         "number -2147483648"},
        {"!    pushdouble 1.5\n    pushbyte 8\n    sf32\n    pushbyte 8\n    lf32\n    returnvalue\n", {}, "number 1.5"},
        {"!    pushdouble 0.1\n    pushbyte 8\n    sf32\n    pushbyte 8\n    lf32\n    returnvalue\n", {},
         "number 0.10000000149011612"},
        {"!    pushdouble 0.1\n    pushbyte 16\n    sf64\n    pushbyte 16\n    lf64\n    returnvalue\n", {}, "number 0.1"},
        {"!    pushdouble 1.5\n    pushshort 1017\n    sf64\n    returnvoid\n", {}, "RangeError #1506"},
    });
}

// As a parameterized suite, these tests run once for each parameter value supplied here, so the
// tables have to hold in every mode.
QX_CORE_TEST_MODES(InterpreterOpcodeTest);

} // namespace
} // namespace qorex::test
