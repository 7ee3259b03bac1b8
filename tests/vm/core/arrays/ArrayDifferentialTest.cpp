// splice, slice, concat, indexOf, lastIndexOf, push, pop and unshift
// against node over generated arrays with holes and index arguments of
// every kind (NaN, infinities, -0, fractions, values beyond 32 bits).
// Rules under which the results differ on purpose are listed, with the
// reason, in array_natives_differences.txt.

#include "tests/vm/core/arrays/ArrayTestSupport.h"
#include "tests/vm/core/natives/IntendedDifferences.h"
#include "tests/vm/core/numbers/ExternalTool.h"

#include "vm/core/arrays/ArrayGenericNatives.h"

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>

namespace qorex::test {
namespace {

namespace an = array_natives;

// Runs randomly generated array operations on the natives and on node and compares the two as
// text. Generator draws a Case, encode writes it as one line for array_natives.js, and ours
// performs it on freshly built arrays, giving the result, a bar and the final array. The text
// forms are the contract with the script, so a change to one side has to be made on the other. The
// predicates in arrayDifferences name the cases where a mismatch is intended.
constexpr int kCases = 20000;
constexpr int kGreedyCases = 1500;
// Generated elements lie between 0 and 4, so -1 cannot collide with a real value.
constexpr int32_t kHole = -1;

// One flat record serves all operations; op decides which fields are read, and the rest may hold
// drawn values that go unused.
struct Case {
    std::string op;
    std::vector<int32_t> array, items;   // kHole marks a hole
    // An empty optional means the argument is not passed at all, which differs from passing NaN.
    // For splice, an empty a implies an empty b, and an empty b implies no items.
    std::optional<double> a, b;
    std::vector<std::vector<int32_t>> parts;   // concat: an array, or one int in a part marked scalar
    std::vector<bool> scalar;
    int32_t value = 0, from = 0;
};

// Holes become underscores, so {3, kHole, 0} gives 3,_,0. An empty list becomes a dash, because
// encode separates fields with spaces and an empty field would disappear between them.
std::string listText(const std::vector<int32_t>& values)
{
    if (values.empty())
        return "-";
    std::string out;
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + (values[i] == kHole ? std::string("_") : std::to_string(values[i]));
    return out;
}

// Sends a double as its 16 hex digits rather than in decimal, so that -0, the infinities and
// fractions arrive bit for bit: 0.5 becomes 3fe0000000000000. An absent argument is x, which is no
// hex digit.
std::string bitsOf(std::optional<double> value)
{
    if (!value)
        return "x";
    // Sixteen digits and the terminating null.
    char text[17];
    std::snprintf(text, sizeof(text), "%016" PRIx64, std::bit_cast<uint64_t>(*value));
    return text;
}

// Writes the operation, the array and then the fields that operation uses, in a fixed order. pop
// has no arguments and falls through to the bare head.
std::string encode(const Case& c)
{
    std::string head = c.op + " " + listText(c.array);
    if (c.op == "splice")
        return head + " " + bitsOf(c.a) + " " + bitsOf(c.b) + " " + listText(c.items);
    if (c.op == "slice")
        return head + " " + bitsOf(c.a) + " " + bitsOf(c.b);
    if (c.op == "indexOf" || c.op == "lastIndexOf")
        return head + " " + std::to_string(c.value) + " " + std::to_string(c.from);
    if (c.op == "push" || c.op == "unshift")
        return head + " " + listText(c.items);
    if (c.op == "concat") {
        std::string parts;
        // Brackets tell an array part from a scalar: 3;[1,_];[-] is the number 3, an array with a
        // trailing hole and an empty array. A lone dash means no parts.
        for (size_t i = 0; i < c.parts.size(); ++i)
            parts += (i ? ";" : "") + (c.scalar[i] ? std::to_string(c.parts[i][0]) : "[" + listText(c.parts[i]) + "]");
        return head + " " + (parts.empty() ? "-" : parts);
    }
    return head;
}

class Generator {
public:
    explicit Generator(uint64_t seed) : m_random(seed) { }

    // The sequence of draws determines the case, so adding or removing a pick shifts the cases
    // that follow for the same seed.
    Case next()
    {
        static const char* const kOps[] = {"splice", "slice", "concat", "indexOf", "lastIndexOf", "push", "pop", "unshift"};
        Case c;
        c.op = kOps[pick(8)];
        c.array = list(pick(9));
        c.items = list(pick(4), false);
        if (c.op == "splice") {
            // One splice in eight gets no arguments, and one in five of the others gets a start
            // without a count.
            if (pick(8))
                c.a = number();
            if (c.a && pick(5))
                c.b = number();
            // Items follow the count in the argument list, so without a count there is no position
            // to pass them in.
            if (!c.b)
                c.items.clear();
        } else {
            // slice dereferences both optionals in ours, so they have to be set here.
            c.a = number();
            c.b = number();
        }
        // Adds up to three parts. scalar and parts grow together, so index i means the same part
        // in both.
        for (uint32_t i = pick(4); i > 0; --i) {
            bool scalar = pick(3) == 0;
            c.scalar.push_back(scalar);
            c.parts.push_back(scalar ? std::vector<int32_t>{int32_t(pick(5))} : list(pick(4)));
        }
        // The smallest int is written as a difference because 2147483648 does not fit in an int.
        static const int32_t kFroms[] = {0, 1, -1, 2, -3, 5, 100, -100, 2147483647, -2147483647 - 1};
        c.value = int32_t(pick(5));
        c.from = pick(2) ? kFroms[pick(10)] : int32_t(pick(11)) - 5;
        return c;
    }

private:
    uint32_t pick(uint32_t n) { return uint32_t(m_random() % n); }

    // With only five distinct values, duplicates are frequent, which lets indexOf and lastIndexOf
    // give different answers.
    std::vector<int32_t> list(uint32_t length, bool holes = true)
    {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < length; ++i)
            out.push_back(holes && pick(5) == 0 ? kHole : int32_t(pick(5)));
        return out;
    }

    double number()
    {
        static const double kSpecial[] = {
            NAN, INFINITY, -INFINITY, 0.0, -0.0, 0.5, -0.5, 0.99, -0.99, -1, -1.5, 2.5, 1e10, -1e10,
            2147483647.0, -2147483648.0, 2147483648.0, 3e9, 4294967296.0, -4294967297.0,
        };
        switch (pick(4)) {
        case 0: return kSpecial[pick(sizeof(kSpecial) / sizeof(kSpecial[0]))];
        // Quarter steps from -10 to 10.75. The casts to int matter: subtracting 10 from the
        // unsigned result of pick would wrap.
        case 1: return int(pick(21)) - 10 + 0.25 * int(pick(4));
        default: return int(pick(21)) - 10;
        }
    }

    std::mt19937_64 m_random;
};

class ArrayDifferential : public ArrayTest {
protected:
    // Skips holes instead of storing undefined, then sets the length, without which trailing holes
    // would be lost: {1, kHole} would end with length 1.
    ArrayObject* build(const std::vector<int32_t>& values)
    {
        ArrayObject* a = newArray();
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] != kHole)
                a->setUintProperty(uint32_t(i), core()->intToAtom(values[i]));
        a->setLength(uint32_t(values.size()));
        return a;
    }
    std::string value(Atom v) { return v == kUndefinedAtom ? "u" : text(v); }
    // Renders like listText, and tells a hole from a stored undefined by asking hasUintProperty.
    // The atom has to hold an object, which is why the null result of splice is handled by the
    // caller.
    std::string show(Atom a)
    {
        OxmObject* o = atomPointer<OxmObject>(a);
        uint32_t n = o->getLengthProperty();
        if (n == 0)
            return "-";
        std::string out;
        for (uint32_t i = 0; i < n; ++i)
            out += (i ? "," : "") + (o->hasUintProperty(i) ? value(o->getUintProperty(i)) : std::string("_"));
        return out;
    }

    // The receiver is shown after the call for the non-mutating operations too, so an unwanted
    // change to it also counts as a difference.
    std::string ours(const Case& c)
    {
        ArrayObject* a = build(c.array);
        std::string result;
        if (c.op == "splice") {
            // The arguments sit as in a script call: start at 0, count at 1, items from 2. With no
            // start the array stays empty.
            ArrayObject* args = newArray();
            if (c.a)
                args->setUintProperty(0, num(*c.a));
            if (c.b)
                args->setUintProperty(1, num(*c.b));
            for (size_t i = 0; i < c.items.size(); ++i)
                args->setUintProperty(uint32_t(i + 2), core()->intToAtom(c.items[i]));
            Atom removed = an::splice(core(), maker(), a->atom(), args);
            result = removed == kNullObjectAtom ? "null" : show(removed);
        } else if (c.op == "slice") {
            result = show(an::slice(core(), maker(), a->atom(), *c.a, *c.b));
        } else if (c.op == "concat") {
            ArrayObject* args = newArray();
            for (size_t i = 0; i < c.parts.size(); ++i) {
                Atom part = c.scalar[i] ? core()->intToAtom(c.parts[i][0]) : build(c.parts[i])->atom();
                args->setUintProperty(uint32_t(i), part);
            }
            result = show(an::concat(core(), maker(), a->atom(), args));
        } else if (c.op == "indexOf") {
            result = std::to_string(an::indexOf(core(), a->atom(), core()->intToAtom(c.value), c.from));
        } else if (c.op == "lastIndexOf") {
            result = std::to_string(an::lastIndexOf(core(), a->atom(), core()->intToAtom(c.value), c.from));
        } else if (c.op == "push" || c.op == "unshift") {
            ArrayObject* items = build(c.items);
            if (c.op == "push") {
                std::vector<Atom> atoms;   // also held by 'items'
                for (uint32_t i = 0; i < items->getLength(); ++i)
                    atoms.push_back(items->getUintProperty(i));
                result = std::to_string(an::push(core(), a->atom(), atoms.data(), uint32_t(atoms.size())));
            } else {
                result = std::to_string(an::unshift(core(), a->atom(), items));
            }
        } else {
            result = value(an::pop(core(), a->atom()));
        }
        return result + "|" + show(a->atom());
    }
};

using Differences = IntendedDifferences<Case>;

Differences arrayDifferences()
{
    return Differences("array_natives_differences.txt", {
        { "splice-without-arguments",
          [](const Case& c, const std::string& ours, const std::string&) {
              // The prefix test keeps the exception narrow: a splice without arguments that
              // returns anything but null is still a mismatch.
              return c.op == "splice" && !c.a && ours.rfind("null|", 0) == 0;
          } },
        { "lastIndexOf-start-before-the-array",
          [](const Case& c, const std::string&, const std::string&) {
              // Summed in 64 bits because 2147483647 plus a size overflows an int. With two
              // elements a start of -3 gives -1 and matches; with three it gives 0 and does not.
              return c.op == "lastIndexOf" && int64_t(c.from) + int64_t(c.array.size()) < 0;
          } },
    });
}

TEST_P(ArrayDifferential, AgreesWithNode)
{
    if (!::qorex::testing::toolAvailable("node"))
        GTEST_SKIP() << "node is not installed";
    Differences differences = arrayDifferences();
    Generator generator(20261217);
    // Greedy collector mode runs 1500 cases instead of 20000.
    int count = GetParam() == KKgc::GCConfig::kModeGreedy ? kGreedyCases : kCases;
    differences.expectGeneratedAgreeWithNode("array_natives.js", generator, count, encode,
                                             [&](const Case& c) { return std::vector<std::string>{ ours(c) }; });
}

QX_CORE_TEST_MODES(ArrayDifferential);

} // namespace
} // namespace qorex::test
