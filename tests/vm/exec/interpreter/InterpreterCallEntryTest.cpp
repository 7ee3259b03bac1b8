// Calls from one interpreted method into another: the callee's typed
// parameters and result take the values the general coercion gives, and
// an exception leaving callees without handlers reaches the caller's
// handler with the frame chain restored.

#include "tests/vm/exec/interpreter/InterpreterFixture.h"

#include "vm/core/objects/Coercion.h"
#include "vm/core/traits/BuiltinTypes.h"

namespace qorex::test {
namespace {

using InterpreterCallEntryTest = InterpreterTest;

// 'callee' takes a 'type' parameter and returns it untouched, 'result'
// returns its untyped argument as 'type'; 'viaCallee' and 'viaResult'
// pass their argument on through callproperty.
std::string typedCalleeBlock(const std::string& type)
{
    // The assembler text takes type names in quotes but the untyped marker bare, so "int" becomes
    // "\"int\"" while * is passed through as it stands.
    const std::string param = type == "*" ? "*" : "\"" + type + "\"";
    std::string text = ".method viaCallee\n  .param *\n.method viaResult\n  .param *\n";
    text += ".method callee\n  .param " + param + "\n";
    text += ".method result\n  .param *\n";
    // For * no .returns line is written, which leaves 'result' untyped in that round, matching the
    // untyped parameter of 'callee'.
    if (type != "*")
        text += "  .returns \"" + type + "\"\n";
    text += ".method init\n";
    for (const char* via : {"viaCallee", "viaResult"}) {
        // Two locals are enough here: local 0 holds the receiver and local 1 the single argument.
        text += std::string(".body ") + via + " max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1\n";
        // The fourth character tells the two callers apart: 'C' in viaCallee selects callee, 'R'
        // in viaResult falls through to result.
        text += std::string("    getlocal0\n    getlocal1\n    callproperty \"") + (via[3] == 'C' ? "callee" : "result")
            + "\", 1\n    returnvalue\n";
    }
    // Both bodies hand local 1 straight back without a converting instruction, so a changed value
    // can only come from the declared parameter or result type.
    for (const char* body : {"callee", "result"})
        text += std::string(".body ") + body
            + " max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1\n    getlocal1\n    returnvalue\n";
    text += ".body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
            "    getlocal0\n    pushscope\n    returnvoid\n"
            ".script init\n";
    // The script traits make the four methods properties of the script's global object, where
    // callproperty on getlocal0 finds them by name.
    for (const char* name : {"viaCallee", "viaResult", "callee", "result"})
        text += std::string("    .trait method \"") + name + "\" " + name + "\n";
    return text;
}

TEST_P(InterpreterCallEntryTest, TypedParametersAndResultsTakeTheGeneralCoercion)
{
    struct Type {
        const char* name;
        BuiltinType builtin;
    };
    const Type types[] = {
        {"int", BuiltinType::Int},         {"uint", BuiltinType::UInt},     {"Number", BuiltinType::Number},
        {"Boolean", BuiltinType::Boolean}, {"String", BuiltinType::String}, {"Object", BuiltinType::Object},
        {"*", BuiltinType::Any},
    };
    // A fresh block is assembled and loaded for each type, because the type is part of the method
    // signatures and not an argument of the calls.
    for (const Type& t : types) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(load(typedCalleeBlock(t.name)));
        // The untyped case has no traits of its own, so coerceAtom is given null for it, in step
        // with the * that typedCalleeBlock writes.
        Traits* traits = t.builtin == BuiltinType::Any ? nullptr : builtinTraits(core(), t.builtin);
        // The values sit on the edges of the conversions: -3 has no uint form without wrapping,
        // 4294967296 is 2 to the 32nd and so one past the largest uint, and -0.0, NaN, the empty
        // string, null and undefined are easily lost by a shortcut that handles just plain ints.
        const Atom values[] = {
            makeIntegerAtom(3), makeIntegerAtom(-3),  number(2.5),    number(-0.0), number(std::nan("")),
            number(4294967296.0), kTrueAtom,          kFalseAtom,     string("7"),  string(""),
            kNullObjectAtom,    kUndefinedAtom,       m_global->atom(),
        };
        for (Atom v : values) {
            SCOPED_TRACE(describe(v));
            // The expected text comes from the general coercion itself, run through the same
            // outcome helper as the calls. A conversion that raises is therefore compared like one
            // that returns, and the three paths below must raise the same way.
            const std::string expected = outcome([&] { return coerceAtom(core(), v, traits); });
            EXPECT_EQ(outcome([&] { return call("viaCallee", {v}); }), expected);
            EXPECT_EQ(outcome([&] { return call("viaResult", {v}); }), expected);
            // The entry from native code checks the same way.
            EXPECT_EQ(outcome([&] { return call("callee", {v}); }), expected);
        }
    }
}

TEST_P(InterpreterCallEntryTest, ParametersPastTheEighthAreCoercedToo)
{
    // wide(a1..a10) = a1 + a2 + a9 + a10, with a2, a9 and a10 typed int; via(v) = wide(v, ..., v).
    std::string text = ".method via\n  .param *\n.method wide\n";
    // Parameters 2, 9 and 10 are typed int and the rest stay untyped, which puts one typed
    // parameter among the first eight and two behind them.
    for (int i = 1; i <= 10; ++i)
        text += std::string("  .param ") + (i == 2 || i >= 9 ? "\"int\"" : "*") + "\n";
    // The caller pushes the receiver and then its argument ten times, eleven values in all, which
    // is why it declares a larger max_stack than the other bodies.
    text += ".method init\n.body via max_stack=12 local_count=2 init_scope_depth=0 max_scope_depth=1\n    getlocal0\n";
    for (int i = 1; i <= 10; ++i)
        text += "    getlocal1\n";
    text += "    callproperty \"wide\", 10\n    returnvalue\n"
            ".body wide max_stack=2 local_count=11 init_scope_depth=0 max_scope_depth=1\n"
            "    getlocal1\n    getlocal2\n    add\n    getlocal 9\n    add\n    getlocal 10\n    add\n    returnvalue\n"
            ".body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
            "    getlocal0\n    pushscope\n    returnvoid\n"
            ".script init\n    .trait method \"via\" via\n    .trait method \"wide\" wide\n";
    ASSERT_TRUE(load(text));
    // The untyped a1 keeps 2.5 while a2, a9 and a10 are cut to 2, so the sum is 2.5 + 2 + 2 + 2 =
    // 8.5. Were the last two left uncoerced, it would be 2.5 + 2 + 2.5 + 2.5 = 9.5.
    EXPECT_EQ(outcome([&] { return call("via", {number(2.5)}); }), "number 8.5");
    // An integer needs no conversion: four times -4 is -16, and the result must still be described
    // as an int.
    EXPECT_EQ(outcome([&] { return call("via", {makeIntegerAtom(-4)}); }), "int -16");
}

TEST_P(InterpreterCallEntryTest, AThrowThroughCalleesWithoutHandlersReachesTheCallersHandler)
{
    // run(v): try { return outer(v) } catch (e) { return inner(e + 1) }; outer(v) = inner(v) + 1;
    // inner(v) throws v unless v is 5.
    const char* text = ".method run\n  .param *\n.method outer\n  .param *\n.method inner\n  .param *\n.method init\n"
                       ".body run max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1\n"
                       "t0:\n    getlocal0\n    getlocal1\n    callproperty \"outer\", 1\n    returnvalue\nt1:\nh:\n"
                       "    increment\n    setlocal1\n    getlocal0\n    getlocal1\n    callproperty \"inner\", 1\n"
                       "    returnvalue\n    .exception t0 t1 h\n"
                       ".body outer max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1\n"
                       "    getlocal0\n    getlocal1\n    callproperty \"inner\", 1\n    increment\n    returnvalue\n"
                       ".body inner max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1\n"
                       "    getlocal1\n    pushbyte 5\n    ifeq done\n    getlocal1\n    throw\ndone:\n"
                       "    getlocal1\n    returnvalue\n"
                       ".body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                       "    getlocal0\n    pushscope\n    returnvoid\n"
                       ".script init\n    .trait method \"run\" run\n    .trait method \"outer\" outer\n"
                       "    .trait method \"inner\" inner\n";
    ASSERT_TRUE(load(text));
    struct Case {
        int32_t argument;
        const char* expected;
    };
    // With 4, inner throws 4 through outer, the handler increments it to 5 and inner(5) returns
    // it. With 1, the handler calls inner(2), which throws again; that call lies behind t1,
    // outside the protected range, so the handler does not catch it a second time.
    const Case cases[] = {
        {5, "int 6"},            // no throw: inner(5) + 1
        {4, "int 5"},            // caught, then inner(5) answers
        {1, "thrown int 2"},     // caught, then inner(2) throws out of run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(outcome([&] { return call("run", {makeIntegerAtom(c.argument)}); }), c.expected);
        // The exception and method frame chains must be empty again after a normal return, a
        // caught throw and a throw that leaves run alike. The cases share one core, so a frame
        // left behind would also carry over into the next one.
        EXPECT_EQ(core()->exceptionFrameTop(), nullptr);
        EXPECT_EQ(core()->currentMethodFrame(), nullptr);
    }
}

QX_CORE_TEST_MODES(InterpreterCallEntryTest);

} // namespace
} // namespace qorex::test
