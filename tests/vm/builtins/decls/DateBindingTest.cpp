// Date bound in the real builtin block: the class object, the TV3 methods
// and accessors, and the prototype functions, through the VM's call paths.

#include "tests/base/vmpi/ScopedTimeZone.h"
#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/date/DateObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/natives/ObjectNatives.h"

#include <array>
#include <cmath>
#include <string>

namespace qorex::test {
namespace {

// Drives Date the way script code does, with the time zone fixed to Berlin so that local and UTC
// fields differ and the expected texts do not depend on the machine. Most tests take one sample
// date and reach an operation by several routes: the class method through callMethod, the function
// on the prototype through prototypeFunction and applyTo, and the accessor through get or set. The
// routes must agree. timeOf reads the native time value directly and serves as the reference for
// what the script calls answer.
class DateBindingTest : public BuiltinCoreTest {
protected:
    ClassClosure* dateClass() { return builtinClass(BuiltinClassId::Date); }
    Atom newDate(std::initializer_list<Atom> args) { return construct(dateClass(), args); }
    Atom berlinEvening()
    {
        // Months count from 0, so 11 is December. The fields are local time, and the milliseconds,
        // left out here, become 0.
        return newDate({makeIntegerAtom(2026), makeIntegerAtom(11), makeIntegerAtom(14), makeIntegerAtom(20),
                        makeIntegerAtom(33), makeIntegerAtom(50)});
    }
    // The cast is unchecked, so the atom must be known to hold a Date.
    double timeOf(Atom date) { return static_cast<DateObject*>(atomPointer<OxmObject>(date))->date().getTime(); }
    std::string text(Atom a) { return utf8Of(core()->atomToString(a)); }
    double number(Atom a) { return core()->atomToNumber(a); }
    // Date.prototype[name], a plain function object.
    Atom prototypeFunction(const char* name)
    {
        // Looked up on the prototype object itself, so that the function stored there is found and
        // not the method an instance has from its class.
        return dateClass()->prototype()->getAtomProperty(str(name));
    }
    // fn.call(receiver, args...) without Function's own call: the function object's call.
    Atom applyTo(Atom fn, Atom receiver, std::initializer_list<Atom> args = {})
    {
        // The receiver goes in slot 0 and the arguments follow. For setHours with 1, 2, 3 the
        // slots are date, 1, 2, 3 and the count passed on is 3.
        Atom argv[kMaxArguments + 1] = {receiver};
        std::copy_n(args.begin(), std::min(args.size(), kMaxArguments), argv + 1);
        return atomPointer<OxmObject>(fn)->call(int32_t(args.size()), argv);
    }

    // As a fixture member it is in force before the test body starts and until it ends, so every
    // date a test makes sees the same zone.
    base::test::ScopedTimeZone m_zone {"Europe/Berlin"};
};

TEST_P(DateBindingTest, StringFormsThroughTheScriptLayer)
{
    Atom d = berlinEvening();
    // December is standard time, one hour ahead of UTC: 20:33:50 local becomes 19:33:50 in the UTC
    // form. The locale forms use a twelve-hour clock and show no offset.
    const std::pair<const char*, const char*> forms[] = {
        {"toString", "Mon Dec 14 20:33:50 GMT+0100 2026"},
        {"toDateString", "Mon Dec 14 2026"},
        {"toTimeString", "20:33:50 GMT+0100"},
        {"toLocaleString", "Mon Dec 14 2026 08:33:50 PM"},
        {"toLocaleDateString", "Mon Dec 14 2026"},
        {"toLocaleTimeString", "08:33:50 PM"},
        {"toUTCString", "Mon Dec 14 19:33:50 2026 UTC"},
    };
    for (auto [name, expected] : forms) {
        SCOPED_TRACE(name);
        EXPECT_EQ(text(callMethod(d, name, {})), expected);                  // the TV3 method
        EXPECT_EQ(text(applyTo(prototypeFunction(name), d)), expected);       // the prototype function
    }
    // Called as a function, Date gives the current time as a String.
    Atom now = dateClass()->call(0, std::array<Atom, 1> {dateClass()->atom()}.data());
    EXPECT_TRUE(isStringAtom(now));
    // The current time cannot be predicted, so just the start of the offset is checked. It fits
    // both Berlin offsets, +0100 in winter and +0200 in summer.
    EXPECT_NE(text(now).find(" GMT+0"), std::string::npos) << text(now);
}

TEST_P(DateBindingTest, PrototypeFunctionsRefuseOtherReceivers)
{
    // A plain object, a number and a string cover the receivers that are not dates. The prototype
    // functions can be called on anything, so they have to test the receiver themselves.
    Atom plain = construct(BuiltinClassId::Object, {});
    for (const char* name : {"getTime", "toString", "valueOf", "setTime", "setHours", "getDay"}) {
        struct Receiver { Atom value; const char* label; };
        for (Receiver r : {Receiver {makeIntegerAtom(5), "5"}, Receiver {plain, "{}"}, Receiver {str("text"), "text"}}) {
            Atom receiver = r.value;
            SCOPED_TRACE(std::string(name) + " on " + r.label);
            expectScriptError(core(), [&] { applyTo(prototypeFunction(name), receiver); },
                              BuiltinClassId::TypeError, 1034);
        }
    }
    // Checked apart from the others because toJSON is passed a key.
    expectScriptError(core(), [&] { applyTo(prototypeFunction("toJSON"), plain, {str("key")}); },
                      BuiltinClassId::TypeError, 1034);
}

TEST_P(DateBindingTest, PrototypeIsAHiddenInvalidDate)
{
    OxmObject* proto = dateClass()->prototype();
    // This has to hold before timeOf is used below, since that casts without checking.
    ASSERT_TRUE(dateClass()->isType(proto->atom()));
    EXPECT_TRUE(std::isnan(timeOf(proto->atom())));
    const char* names[] = {"setTime", "valueOf", "toString", "toDateString", "toTimeString", "toLocaleString",
        "toLocaleDateString", "toLocaleTimeString", "toUTCString", "toJSON", "getUTCFullYear", "getUTCMonth",
        "getUTCDate", "getUTCDay", "getUTCHours", "getUTCMinutes", "getUTCSeconds", "getUTCMilliseconds",
        "getFullYear", "getMonth", "getDate", "getDay", "getHours", "getMinutes", "getSeconds", "getMilliseconds",
        "getTimezoneOffset", "getTime", "setFullYear", "setMonth", "setDate", "setHours", "setMinutes", "setSeconds",
        "setMilliseconds", "setUTCFullYear", "setUTCMonth", "setUTCDate", "setUTCHours", "setUTCMinutes",
        "setUTCSeconds", "setUTCMilliseconds"};
    for (const char* name : names) {
        String* n = core()->strings().internConstantString(name);
        // toString and valueOf also exist on Object's prototype, so finding the name is not
        // enough: it must be Date's own property.
        EXPECT_TRUE(ObjectNatives::hasOwnProperty(toplevel(), proto->atom(), n)) << name;
        EXPECT_FALSE(ObjectNatives::propertyIsEnumerable(toplevel(), proto->atom(), n)) << name;
    }
    // A for-in walk over a new Date finds nothing.
    Atom d = berlinEvening();
    // Index 0 asks for the first name, and an answer of 0 means there is none. An enumerable
    // function on the prototype would show up here.
    EXPECT_EQ(atomPointer<OxmObject>(d)->nextNameIndex(0), 0);
    // Seven stands for the fields from year to milliseconds.
    EXPECT_EQ(number(get(dateClass()->atom(), "length")), 7);
}

TEST_P(DateBindingTest, GettersAndAccessorsReadTheFields)
{
    Atom d = berlinEvening();
    struct Case { const char* method; const char* accessor; double expected; };
    // Day 1 is Monday, counted from Sunday as 0. The offset is UTC minus local time in minutes, so
    // it is negative east of Greenwich. The last row takes its expected value from the native
    // date.
    const Case cases[] = {
        {"getFullYear", "fullYear", 2026}, {"getMonth", "month", 11}, {"getDate", "date", 14},
        {"getDay", "day", 1}, {"getHours", "hours", 20}, {"getMinutes", "minutes", 33},
        {"getSeconds", "seconds", 50}, {"getMilliseconds", "milliseconds", 0},
        {"getUTCHours", "hoursUTC", 19}, {"getUTCDay", "dayUTC", 1}, {"getUTCMonth", "monthUTC", 11},
        {"getTimezoneOffset", "timezoneOffset", -60}, {"getTime", "time", timeOf(d)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(number(callMethod(d, c.method, {})), c.expected);
        EXPECT_EQ(number(applyTo(prototypeFunction(c.method), d)), c.expected);
        EXPECT_EQ(number(get(d, c.accessor)), c.expected);
    }
    // valueOf has no accessor, so it stays out of the table.
    EXPECT_EQ(number(callMethod(d, "valueOf", {})), timeOf(d));
    EXPECT_EQ(number(applyTo(prototypeFunction("valueOf"), d)), timeOf(d));
}

TEST_P(DateBindingTest, SettersChangeOnlyTheFieldsGiven)
{
    Atom d = berlinEvening();
    // An accessor passes its one value: minutes, seconds and ms stay.
    set(d, "hours", makeIntegerAtom(5));
    // The hour went from 20 to 5 while 33:50 stayed. The steps in this test build on one date, so
    // their order matters to the expected values.
    EXPECT_EQ(text(callMethod(d, "toString", {})), "Mon Dec 14 05:33:50 GMT+0100 2026");
    set(d, "fullYearUTC", makeIntegerAtom(2027));
    // At 05:33 local time on 14 December it is 04:33 UTC on the same day, so changing the UTC year
    // changes the local year alike.
    EXPECT_EQ(number(get(d, "fullYear")), 2027);
    // TV3 and prototype setters take the arguments from their field on.
    double afterMonth = number(callMethod(d, "setMonth", {makeIntegerAtom(5)}));
    // A setter answers the new time value, not the value it was given.
    EXPECT_EQ(afterMonth, timeOf(d));
    // Month 5 is June, and the day 14 is kept from before.
    EXPECT_EQ(text(callMethod(d, "toDateString", {})), "Mon Jun 14 2027");
    applyTo(prototypeFunction("setHours"), d, {makeIntegerAtom(1), makeIntegerAtom(2), makeIntegerAtom(3)});
    // The date now lies in June, so summer time applies and the offset is +0200 where it was +0100
    // in December.
    EXPECT_EQ(text(callMethod(d, "toTimeString", {})), "01:02:03 GMT+0200");
    double afterMs = number(applyTo(prototypeFunction("setUTCMilliseconds"), d, {makeIntegerAtom(250)}));
    EXPECT_EQ(afterMs, timeOf(d));
    EXPECT_EQ(number(get(d, "milliseconds")), 250);
    // A NaN argument makes the date invalid.
    EXPECT_TRUE(std::isnan(number(callMethod(d, "setDate", {str("x")}))));
    // The text "x" converts to NaN, and an invalid date has one fixed text in place of its fields.
    EXPECT_EQ(text(callMethod(d, "toString", {})), "Invalid Date");
}

TEST_P(DateBindingTest, SetTimeWithoutArgumentInvalidates)
{
    Atom d = berlinEvening();
    // The fraction is dropped: 1000.75 is stored and answered as 1000.
    EXPECT_EQ(number(callMethod(d, "setTime", {num(1000.75)})), 1000);
    EXPECT_EQ(number(get(d, "time")), 1000);
    set(d, "time", num(86400000));
    EXPECT_EQ(number(applyTo(prototypeFunction("getTime"), d)), 86400000);
    // A missing argument counts as NaN, not as 0, which would have been a valid time.
    EXPECT_TRUE(std::isnan(number(callMethod(d, "setTime", {}))));
    EXPECT_TRUE(std::isnan(number(get(d, "time"))));
    // setTime replaces the whole value, so it makes the date that was just invalidated valid
    // again.
    EXPECT_EQ(number(applyTo(prototypeFunction("setTime"), d, {num(5)})), 5);
}

TEST_P(DateBindingTest, ConstructionParseAndUTC)
{
    EXPECT_EQ(timeOf(newDate({num(1.5e12)})), 1.5e12);
    // Time values reach 8.64e15 milliseconds either side of 1970. 9e15 lies beyond that and gives
    // NaN, not the nearest limit.
    EXPECT_TRUE(std::isnan(timeOf(newDate({num(9e15)}))));   // clipped
    EXPECT_EQ(timeOf(newDate({str("Thu Jan 1 00:00:00 GMT+0000 1970")})), 0);
    // The two sample dates are separate objects with equal times, since no field comes from the
    // clock.
    EXPECT_EQ(timeOf(newDate({berlinEvening()})), timeOf(berlinEvening()));
    // Day 2 is one day after the epoch, 86400000 ms. In local Berlin time the result would be an
    // hour less.
    EXPECT_EQ(number(callStatic(BuiltinClassId::Date, "UTC", {makeIntegerAtom(1970), makeIntegerAtom(0),
                                                              makeIntegerAtom(2)})), 86400000);
    // 01:00 at +0100 is midnight UTC, so this is the same instant as the one above.
    EXPECT_EQ(number(callStatic(BuiltinClassId::Date, "parse", {str("Fri Jan 2 1970 01:00:00 GMT+0100")})), 86400000);
    // Text that is not a date answers NaN and raises nothing.
    EXPECT_TRUE(std::isnan(number(callStatic(BuiltinClassId::Date, "parse", {str("never")}))));
}

TEST_P(DateBindingTest, JSONWritesTheLocalStringForm)
{
    Atom json = builtinClass(BuiltinClassId::JSON)->atom();
    Atom epoch = newDate({makeIntegerAtom(0)});
    // The epoch is 01:00 in Berlin. stringify adds the quotes; toJSON below answers the same text
    // without them.
    EXPECT_EQ(text(call(json, "stringify", {epoch})), "\"Thu Jan 1 01:00:00 GMT+0100 1970\"");
    EXPECT_EQ(text(applyTo(prototypeFunction("toJSON"), epoch, {str("key")})), "Thu Jan 1 01:00:00 GMT+0100 1970");
}

QX_CORE_TEST_MODES(DateBindingTest);

} // namespace
} // namespace qorex::test
