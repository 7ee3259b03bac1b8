// The probe's expression parser: what each form parses to, and a clear
// column-numbered error for text that does not parse.

#include "tools/tvxprobe/ProbeExpression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qorex::tvxprobe {
namespace {

// A parsed literal written back in one canonical form.
std::string describe(const Expression& e);

std::string describe(const Literal& l)
{
    switch (l.kind) {
    case Literal::Kind::Undefined: return "undefined";
    case Literal::Kind::Null: return "null";
    case Literal::Kind::Boolean: return l.boolean ? "true" : "false";
    case Literal::Kind::Number: {
        if (std::signbit(l.number) && l.number == 0)
            return "-0";
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", l.number);
        return text;
    }
    case Literal::Kind::String: return "'" + l.text + "'";
    case Literal::Kind::Array: {
        std::string out = "[";
        for (size_t i = 0; i < l.items.size(); ++i)
            out += (i ? " " : "") + describe(l.items[i]);
        return out + "]";
    }
    case Literal::Kind::Object: {
        std::string out = "{";
        for (size_t i = 0; i < l.items.size(); ++i)
            out += (i ? " " : "") + l.keys[i] + "=" + describe(l.items[i]);
        return out + "}";
    }
    case Literal::Kind::Construction:
        return "<" + describe(l.construction.front()) + ">";
    }
    return "?";
}

std::string describe(const Expression& e)
{
    std::string out = e.construct ? "new " : "";
    for (size_t i = 0; i < e.steps.size(); ++i) {
        const Step& s = e.steps[i];
        out += (i ? (s.cascade ? ".." : ".") : "") + s.name;
        if (!s.call)
            continue;
        out += "(";
        for (size_t a = 0; a < s.args.size(); ++a)
            out += (a ? " " : "") + describe(s.args[a]);
        out += ")";
    }
    return out;
}

TEST(ProbeExpression, FormsParseToTheirStepsAndValues)
{
    struct Case {
        const char* text;
        const char* parsed;
    };
    const Case cases[] = {
        {"Math.PI", "Math.PI"},
        {"  Math . max ( 1 , 2 )  ", "Math.max(1 2)"},
        {"Object.prototype.toString.call(5)", "Object.prototype.toString.call(5)"},
        {"new Date(0).getTime()", "new Date(0).getTime()"},
        {"newer(1)", "newer(1)"},
        {"f()", "f()"},
        {"f(-7, 2.5, -0.125, 1e3, 2E-2, .5, 5., 0x1F, -0Xff, -0)",
         "f(-7 2.5 -0.125 1000 0.02 0.5 5 31 -255 -0)"},
        {"f(1e999, -1e999)", "f(inf -inf)"},
        {R"(f("a\"b", "back\\slash", "two\nlines", ""))", "f('a\"b' 'back\\slash' 'two\nlines' '')"},
        {"f(true, false, null, undefined)", "f(true false null undefined)"},
        {"f([], [1, [2, \"x\"]], {}, {a: 1, \"b c\": [null]})", "f([] [1 [2 'x']] {} {a=1 b c=[null]})"},
        {"a.b(1).c.d(2)", "a.b(1).c.d(2)"},
        {"new a.P(1)..offset(2) .. scale(3).x", "new a.P(1)..offset(2)..scale(3).x"},
        {"f(new a.P(new a.Q(1), [2]), new a.R()..s(3).t)", "f(<new a.P(<new a.Q(1)> [2])> <new a.R()..s(3).t>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParseResult r = parseExpression(c.text);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(describe(r.expression), c.parsed);
    }
}

TEST(ProbeExpression, NewConstructsAtTheFirstCallOnly)
{
    ParseResult r = parseExpression("new RegExp(\"a\", \"g\").toString()");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.expression.construct);
    ASSERT_EQ(r.expression.steps.size(), 2u);
    EXPECT_TRUE(r.expression.steps[0].call);
    EXPECT_TRUE(r.expression.steps[1].call);
    EXPECT_FALSE(parseExpression("RegExp(\"a\")").expression.construct);
}

TEST(ProbeExpression, BadTextNamesColumnAndFault)
{
    struct Case {
        std::string text;
        const char* error;
    };
    std::string tooMany = "f(";
    for (size_t i = 0; i < kMaxListLength; ++i)
        tooMany += "1,";
    tooMany += "1)";
    std::string tooDeep = "f(" + std::string(kMaxNesting + 1, '[') + std::string(kMaxNesting + 1, ']') + ")";
    const Case cases[] = {
        {"", "column 1: expected a name"},
        {"Math.", "column 6: expected a name"},
        {"Math..max", "column 10: a cascade needs an argument list"},
        {"Math...max()", "column 7: expected a name"},
        {"f(new a.P)", "column 10: 'new' needs an argument list"},
        {"f(new )", "column 7: expected a name"},
        {"Math(", "column 6: expected a value"},
        {"Math.max(1 2)", "column 12: expected ',' or ')'"},
        {"Math.max(1,)", "column 12: expected a literal value"},
        {"f(x)", "column 3: expected a literal value"},
        {"f(-)", "column 3: expected a number"},
        {"f(12ab)", "column 3: malformed number"},
        {"f(0x)", "column 3: expected hexadecimal digits"},
        {"f(1e)", "column 3: expected an exponent"},
        {"f(1.2.3)", "column 3: malformed number"},
        {"f(\"abc)", "column 3: unterminated string"},
        {"f(\"a\\tb\")", "column 6: unknown escape in a string"},
        {"f({1: 2})", "column 4: expected a property name"},
        {"f({a 2})", "column 6: expected ':'"},
        {"f([1, 2)", "column 8: expected ',' or ']'"},
        {"f(1) g", "column 6: expected '.' or the end"},
        {"f(1)(2)", "column 5: expected '.' or the end"},
        {"new Date", "column 9: 'new' needs an argument list"},
        {"new ", "column 5: expected a name"},
        {"\"abc\".length", "column 1: expected a name"},
        {tooMany, "column 67: more than 32 values in a list"},
        {tooDeep, "column 19: literals nested more than 16 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParseResult r = parseExpression(c.text);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, c.error);
    }
}

} // namespace
} // namespace qorex::tvxprobe
