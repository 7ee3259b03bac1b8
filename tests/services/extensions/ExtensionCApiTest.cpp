// The C interface as extension code calls it: inside the probe's "run"
// function, through a real `call` of an ExtensionContext.

#include "tests/services/extensions/ExtensionWorld.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "vm/core/atoms/AtomNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <type_traits>

namespace services::test {
namespace {

using coreplayer::test::DisplayWorld;
using qorex::Atom;

// The interface takes text as unsigned bytes. This changes only the pointer's type and copies
// nothing, so the text has to outlive the call.
const uint8_t* u8(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// One value through a conversion: its result and what it wrote, starting
// from 'untouched'.
template <typename T>
struct Conversion {
    const char* what;
    Atom value;
    // The code the conversion is expected to return.
    ZREResult result;
    // What the output variable must hold afterwards. For a refused value this tells a function
    // that leaves the output alone from one that clears it.
    T written;
};

template <typename T>
void expectConversions(ExtensionWorld& x, Atom context, std::initializer_list<Conversion<T>> cases, T untouched,
                       ZREResult (*convert)(ZREObject, T*))
{
    for (const Conversion<T>& c : cases) {
        // Starts as a code that no case expects, so a run in which the function was not reached
        // fails instead of passing on a default.
        ZREResult result = ZRE_NO_CONTEXT;
        T out = untouched;
        // The value travels as the script argument of a real call and arrives as argv[0], so the
        // handle is one the interface itself made.
        x.run(context, [&](ZREContext, uint32_t, ZREObject* argv) -> ZREObject {
            result = convert(argv[0], &out);
            return 0;
        }, {c.value});
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(out, c.written) << c.what;
    }
}

TEST(ExtensionCApi, NumbersAndBooleans)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        Atom context = x.create(kProbeId);
        // Differs from every value the successful cases write, so it shows whether a refused
        // conversion touched its output.
        constexpr int32_t kUntouched = 77;
        // A number is accepted when it is whole and within range, however it is stored. 3.5 is not
        // truncated, 2147483648 (one past the maximum) does not wrap to the minimum and "3" is not
        // parsed; each refusal leaves 77 in place.
        expectConversions<int32_t>(x, context, {
            { "3.0", w.num(3.0), ZRE_OK, 3 },
            { "-2147483648", w.num(-2147483648.0), ZRE_OK, std::numeric_limits<int32_t>::min() },
            { "2147483647", w.num(2147483647.0), ZRE_OK, std::numeric_limits<int32_t>::max() },
            { "3.5", w.num(3.5), ZRE_WRONG_TYPE, kUntouched },
            { "2147483648", w.num(2147483648.0), ZRE_WRONG_TYPE, kUntouched },
            { "NaN", w.num(std::nan("")), ZRE_WRONG_TYPE, kUntouched },
            { "a string", w.str("3"), ZRE_WRONG_TYPE, kUntouched },
            { "true", qorex::kTrueAtom, ZRE_WRONG_TYPE, kUntouched },
            { "null", qorex::kNullObjectAtom, ZRE_WRONG_TYPE, kUntouched },
        }, kUntouched, &ZREObjectToInt32);
        // Unlike the int32 conversion, a refusal overwrites the 99.0 with 0.0. There is no
        // script-style coercion either: false and null do not count as 0, nor undefined as NaN.
        expectConversions<double>(x, context, {
            { "2.5", w.num(2.5), ZRE_OK, 2.5 },
            { "an integer", w.num(7), ZRE_OK, 7.0 },
            { "a Boolean", qorex::kFalseAtom, ZRE_WRONG_TYPE, 0.0 },
            { "null", qorex::kNullObjectAtom, ZRE_WRONG_TYPE, 0.0 },
            { "undefined", qorex::kUndefinedAtom, ZRE_WRONG_TYPE, 0.0 },
        }, 99.0, &ZREObjectToDouble);
        // Only real Booleans pass; neither 1 nor "true" is taken for true. A refusal clears the 5
        // to 0, so a caller that ignores the result reads false.
        expectConversions<uint32_t>(x, context, {
            { "true", qorex::kTrueAtom, ZRE_OK, 1 },
            { "false", qorex::kFalseAtom, ZRE_OK, 0 },
            { "1", w.num(1), ZRE_WRONG_TYPE, 0 },
            { "a string", w.str("true"), ZRE_WRONG_TYPE, 0 },
        }, 5u, &ZREObjectToBool);

        // Made values; a null out pointer; a handle that names nothing.
        Atom object = w.make("Object");
        x.run(context, [&](ZREContext, uint32_t, ZREObject* argv) -> ZREObject {
            ZREObject v = 0;
            EXPECT_EQ(ZRENewInt32(-5, &v), ZRE_OK);
            // A handle holds the atom itself, which is why handles and atoms can be compared
            // directly throughout these tests.
            EXPECT_EQ(v, qorex::makeIntegerAtom(-5));
            // 4000000000 is above the int32 maximum of 2147483647. Taken as signed it would read
            // back as -294967296, so the check through a double shows that it stayed unsigned.
            EXPECT_EQ(ZRENewUint32(4000000000u, &v), ZRE_OK);
            double d = 0;
            EXPECT_EQ(ZREObjectToDouble(v, &d), ZRE_OK);
            EXPECT_EQ(d, 4000000000.0);
            // The input is a 32-bit word and not a bool: 2 gives the same true atom as 1 would.
            EXPECT_EQ(ZRENewBool(2, &v), ZRE_OK);
            EXPECT_EQ(v, qorex::kTrueAtom);
            EXPECT_EQ(ZRENewInt32(1, nullptr), ZRE_BAD_ARGUMENT);
            // argv[0] is an Object, which would be a wrong type here. Getting the bad argument
            // code instead shows that the output pointer is checked before the value.
            EXPECT_EQ(ZREObjectToInt32(argv[0], nullptr), ZRE_BAD_ARGUMENT);
            int32_t i = 0;
            // Eight bytes past a real object's handle there is no object. The interface has to
            // notice this without following the handle, and it reports it differently from a real
            // object of the wrong type.
            EXPECT_EQ(ZREObjectToInt32(argv[0] + 8, &i), ZRE_BAD_HANDLE);
            uint32_t b = 9;
            EXPECT_EQ(ZREObjectToBool(argv[0] + 8, &b), ZRE_BAD_HANDLE);
            // A bad handle clears the output just as a wrong type does in the table above.
            EXPECT_EQ(b, 0u);
            return 0;
        }, {object});
    });
}

TEST(ExtensionCApi, Strings)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        Atom context = x.create(kProbeId);
        x.run(context, [&](ZREContext, uint32_t, ZREObject* argv) -> ZREObject {
            // Starts away from 0 so that the length 0 expected for the empty string must have been
            // written by the call.
            uint32_t length = 99;
            const uint8_t* bytes = nullptr;
            EXPECT_EQ(ZREObjectToUTF8(argv[0], &length, &bytes), ZRE_OK);
            EXPECT_EQ(length, 0u);
            EXPECT_NE(bytes, nullptr);
            // The empty string still gets a readable pointer to a NUL. The fallback 1 turns a null
            // pointer into a failed expectation instead of a crash.
            EXPECT_EQ(bytes ? bytes[0] : 1, 0);
            EXPECT_EQ(ZREObjectToUTF8(argv[1], &length, &bytes), ZRE_OK);
            // The length counts UTF-8 bytes and not characters: these five characters take 6
            // bytes, because the accented one needs two.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), "h\xC3\xA9llo");
            // A NUL follows the counted bytes, so extension code may also treat the result as a C
            // string.
            EXPECT_EQ(bytes[length], 0);
            EXPECT_EQ(ZREObjectToUTF8(argv[2], &length, &bytes), ZRE_WRONG_TYPE);
            // Handle 0 is reported as a wrong type and not as a bad handle.
            EXPECT_EQ(ZREObjectToUTF8(0, &length, &bytes), ZRE_WRONG_TYPE);
            EXPECT_EQ(ZREObjectToUTF8(argv[0], nullptr, &bytes), ZRE_BAD_ARGUMENT);
            return 0;
        }, {w.str(""), w.str("h\xC3\xA9llo"), w.num(4)});

        // Exactly 'length' bytes with no NUL after them (a heap copy, so a
        // read past the end is seen by the sanitizer).
        auto exact = std::make_unique<uint8_t[]>(3);
        // Copies the three letters without a terminator, so the array ends right after the "c".
        std::memcpy(exact.get(), "abc", 3);
        // The length is an upper limit: text ends at the first NUL or at the length, whichever
        // comes first. With 7 bytes of "abc\0def" the NUL at index 3 wins, giving "abc"; with
        // length 2 of "abcdef" the length wins, giving "ab".
        const struct {
            const char* what;
            const uint8_t* bytes;
            uint32_t length;
            const char* text;
        } cases[] = {
            { "stops at a NUL", u8("abc\0def"), 7, "abc" },
            { "shorter than the text", u8("abcdef"), 2, "ab" },
            { "length 0", u8("abc"), 0, "" },
            { "no NUL within the length", exact.get(), 3, "abc" },
        };
        for (const auto& c : cases) {
            // The handle returned from the function becomes the result of the script call, so the
            // string is checked as script receives it.
            Atom made = x.run(context, [&](ZREContext, uint32_t, ZREObject*) -> ZREObject {
                ZREObject v = 0;
                EXPECT_EQ(ZRENewUTF8(c.length, c.bytes, &v), ZRE_OK) << c.what;
                return v;
            });
            EXPECT_EQ(w.text(made), c.text) << c.what;
        }
        x.run(context, [&](ZREContext, uint32_t, ZREObject*) -> ZREObject {
            ZREObject v = 0;
            EXPECT_EQ(ZRENewUTF8(3, nullptr, &v), ZRE_BAD_ARGUMENT);
            EXPECT_EQ(ZRENewUTF8(3, u8("abc"), nullptr), ZRE_BAD_ARGUMENT);
            return 0;
        });
    });
}

// The error class and id of a thrown handle, as "<class> #<id>".
std::string thrownText(DisplayWorld& w, Atom thrown)
{
    // Any thrown value that is not an object also gives "none", the same text as for no error.
    if (!qorex::isObjectAtom(thrown))
        return "none";
    return w.text(w.get(thrown, "name")) + " #" + w.text(w.get(thrown, "errorID"));
}

TEST(ExtensionCApi, ObjectsAndProperties)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        Atom context = x.create(kProbeId);
        // Class names may be qualified and may name a Vector with its element type. An unknown
        // name and a name that exists but is a function, such as parseInt, both end as script
        // errors and differ in the error's id.
        const struct {
            const char* className;
            ZREResult result;
            const char* thrown;
        } classes[] = {
            { "Object", ZRE_OK, "none" },
            { "zolvo.geom.Point", ZRE_OK, "none" },
            { "Vector.<int>", ZRE_OK, "none" },
            { "Vector.<zolvo.geom.Point>", ZRE_OK, "none" },
            { "no.such.Thing", ZRE_SCRIPT_ERROR, "ReferenceError #2131" },
            { "parseInt", ZRE_SCRIPT_ERROR, "ReferenceError #1014" },
        };
        for (const auto& c : classes) {
            ZREResult result = ZRE_NO_CONTEXT;
            Atom thrown = qorex::kNullObjectAtom;
            Atom made = x.run(context, [&](ZREContext, uint32_t, ZREObject*) -> ZREObject {
                ZREObject object = 0;
                ZREObject exception = 0;
                result = ZRENewObject(u8(c.className), 0, nullptr, &object, &exception);
                thrown = exception;
                // One return serves both outcomes, handing the new object or the exception to
                // script as the call's result. 'made' is examined only on success.
                return result == ZRE_OK ? object : exception;
            });
            EXPECT_EQ(result, c.result) << c.className;
            EXPECT_EQ(result == ZRE_OK ? "none" : thrownText(w, thrown), c.thrown) << c.className;
            if (result == ZRE_OK) {
                // After a success the exception handle reads undefined and not null, although
                // 'thrown' started out as null.
                EXPECT_EQ(thrown, qorex::kUndefinedAtom) << c.className;
                EXPECT_TRUE(qorex::isObjectAtom(made)) << c.className;
            }
        }

        // Constructor arguments; a bad argument handle.
        Atom point = x.run(context, [&](ZREContext, uint32_t, ZREObject*) -> ZREObject {
            ZREObject args[2] = {};
            ZRENewInt32(3, &args[0]);
            ZRENewDouble(4.5, &args[1]);
            ZREObject object = 0;
            // Passing no exception pointer is allowed. The two arguments reach the constructor in
            // order, as x = 3 and y = 4.5 show below.
            EXPECT_EQ(ZRENewObject(u8("zolvo.geom.Point"), 2, args, &object, nullptr), ZRE_OK);
            ZREObject bad[1] = { object + 8 };
            ZREObject ignored = 0;
            // Handles inside the argument array are checked too, even though the class name is
            // good.
            EXPECT_EQ(ZRENewObject(u8("zolvo.geom.Point"), 1, bad, &ignored, nullptr), ZRE_BAD_HANDLE);
            EXPECT_EQ(ZRENewObject(nullptr, 0, nullptr, &ignored, nullptr), ZRE_BAD_ARGUMENT);
            return object;
        });
        EXPECT_EQ(w.number(point, "x"), 3);
        EXPECT_EQ(w.number(point, "y"), 4.5);

        Atom dynamic = w.make("Object");
        w.set(dynamic, "a", w.num(1));
        // The reads come before the writes because they rely on the first values: the point's
        // length is the root of 3 * 3 + 4.5 * 4.5 = 29.25. A missing name is an error only on a
        // sealed class; on a dynamic object it reads as undefined. A string is accepted as a
        // receiver, a number or null is not.
        const struct {
            const char* what;
            Atom receiver;
            const char* name;
            ZREResult result;
            const char* value;
        } reads[] = {
            { "a dynamic property", dynamic, "a", ZRE_OK, "1" },
            { "an undeclared property of a dynamic object", dynamic, "b", ZRE_OK, "undefined" },
            { "a getter", point, "length", ZRE_OK, "5.408326913195984" },
            { "an undeclared property of a sealed class", point, "nothing", ZRE_NAME_NOT_FOUND, "undefined" },
            { "a string's length", w.str("four"), "length", ZRE_OK, "4" },
            { "not an object", w.num(4), "length", ZRE_WRONG_TYPE, "-" },
            { "null", qorex::kNullObjectAtom, "length", ZRE_WRONG_TYPE, "-" },
        };
        for (const auto& c : reads) {
            ZREResult result = ZRE_NO_CONTEXT;
            std::string value = "-";
            x.run(context, [&](ZREContext, uint32_t, ZREObject* argv) -> ZREObject {
                ZREObject out = 0;
                result = ZREGetProperty(argv[0], u8(c.name), &out, nullptr);
                // The output is looked at after a missing name as well, because undefined is
                // expected there. For other failures the value stays "-", which says that nothing
                // is promised about the output.
                if (result == ZRE_OK || result == ZRE_NAME_NOT_FOUND)
                    value = w.text(out == 0 ? qorex::kNullObjectAtom : Atom(out));
                return 0;
            }, {c.receiver});
            EXPECT_EQ(result, c.result) << c.what;
            EXPECT_EQ(value, c.value) << c.what;
        }

        // Each row writes 9. A missing name and a getter without a setter are refused with
        // different codes, so an extension can tell them apart.
        const struct {
            const char* what;
            Atom receiver;
            const char* name;
            ZREResult result;
        } writes[] = {
            { "a dynamic property", dynamic, "c", ZRE_OK },
            { "a public variable", point, "x", ZRE_OK },
            { "an undeclared property of a sealed class", point, "nothing", ZRE_NAME_NOT_FOUND },
            { "a read-only property", point, "length", ZRE_READ_ONLY },
        };
        for (const auto& c : writes) {
            ZREResult result = ZRE_NO_CONTEXT;
            x.run(context, [&](ZREContext, uint32_t, ZREObject* argv) -> ZREObject {
                ZREObject exception = 0;
                result = ZRESetProperty(argv[0], u8(c.name), argv[1], &exception);
                return 0;
            }, {c.receiver, w.num(9)});
            EXPECT_EQ(result, c.result) << c.what;
        }
        // x was 3 before the writes, so script sees the value that the extension set.
        EXPECT_EQ(w.number(point, "x"), 9);
        EXPECT_EQ(w.number(dynamic, "c"), 9);
    });
}

TEST(ExtensionCApi, ArraysAndVectors)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        Atom context = x.create(kProbeId);
        // Made outside the call so that its length can be checked from script once the extension
        // has changed it.
        Atom array = w.make("Array", {w.num(1), w.num(2), w.num(3)});
        Atom object = w.make("Object");
        x.run(context, [&](ZREContext, uint32_t, ZREObject* argv) -> ZREObject {
            uint32_t length = 0;
            EXPECT_EQ(ZREGetArrayLength(argv[0], &length), ZRE_OK);
            EXPECT_EQ(length, 3u);
            EXPECT_EQ(ZREGetArrayLength(argv[1], &length), ZRE_WRONG_TYPE);
            EXPECT_EQ(ZREGetArrayLength(0, &length), ZRE_WRONG_TYPE);
            ZREObject element = 0;
            EXPECT_EQ(ZREGetArrayElement(argv[0], 1, &element), ZRE_OK);
            EXPECT_EQ(element, qorex::makeIntegerAtom(2));
            // Past the end of an Array: undefined.
            EXPECT_EQ(ZREGetArrayElement(argv[0], 10, &element), ZRE_OK);
            // The successful read has to replace the 2 still in 'element' from the read before it.
            EXPECT_EQ(element, qorex::kUndefinedAtom);
            ZREObject seven = 0;
            ZRENewInt32(7, &seven);
            // Index 5 lies beyond the three elements, yet an Array accepts it. The next line then
            // cuts the Array to 2, the length script sees at the end.
            EXPECT_EQ(ZRESetArrayElement(argv[0], 5, seven), ZRE_OK);
            EXPECT_EQ(ZRESetArrayLength(argv[0], 2), ZRE_OK);

            ZREObject vector = 0;
            EXPECT_EQ(ZRENewObject(u8("Vector.<int>"), 0, nullptr, &vector, nullptr), ZRE_OK);
            EXPECT_EQ(ZRESetArrayLength(vector, 4), ZRE_OK);
            EXPECT_EQ(ZREGetArrayLength(vector, &length), ZRE_OK);
            EXPECT_EQ(length, 4u);
            EXPECT_EQ(ZRESetArrayElement(vector, 0, seven), ZRE_OK);
            EXPECT_EQ(ZREGetArrayElement(vector, 0, &element), ZRE_OK);
            // Small integers are held in the handle itself, so a value read back compares equal to
            // the handle that was stored.
            EXPECT_EQ(element, seven);
            // Past the end of a Vector: a RangeError.
            EXPECT_EQ(ZREGetArrayElement(vector, 4, &element), ZRE_BAD_ARGUMENT);
            // A Vector does not grow to reach an index, unlike the Array above that took index 5
            // with three elements. Index 4 is already out of range for length 4.
            EXPECT_EQ(ZRESetArrayElement(vector, 9, seven), ZRE_BAD_ARGUMENT);
            // A fixed-length Vector refuses a new length.
            EXPECT_EQ(ZRESetProperty(vector, u8("fixed"), qorex::kTrueAtom, nullptr), ZRE_OK);
            // The refusal is a read-only error and not a bad argument: the length 1 is valid, but
            // the Vector's size may no longer change.
            EXPECT_EQ(ZRESetArrayLength(vector, 1), ZRE_READ_ONLY);

            ZREObject points = 0;
            // A Vector of a class is measured by the same length function as a Vector of int or an
            // Array.
            EXPECT_EQ(ZRENewObject(u8("Vector.<zolvo.geom.Point>"), 0, nullptr, &points, nullptr), ZRE_OK);
            EXPECT_EQ(ZREGetArrayLength(points, &length), ZRE_OK);
            EXPECT_EQ(length, 0u);
            return 0;
        }, {array, object});
        EXPECT_EQ(w.number(array, "length"), 2);
    });
}

TEST(ExtensionCApi, AHeldByteArray)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        Atom context = x.create(kProbeId);
        Atom bytes = w.make("zolvo.utils.ByteArray");
        w.call(bytes, "writeUTFBytes", {w.str("abcd")});
        Atom object = w.make("Object");
        x.run(context, [&](ZREContext, uint32_t, ZREObject* argv) -> ZREObject {
            ZREByteArrayInfo info {};
            // The record points at the array's own bytes and not at a copy. The 'z' stored below
            // therefore shows up in script as "zbcd" with no step to write it back.
            EXPECT_EQ(ZREAcquireByteArray(argv[0], &info), ZRE_OK);
            EXPECT_EQ(info.length, 4u);
            EXPECT_EQ(std::memcmp(info.bytes, "abcd", 4), 0);
            info.bytes[0] = 'z';
            ZREByteArrayInfo again {};
            // Acquiring does not nest: a second acquire is refused, and a single release is enough
            // afterwards.
            EXPECT_EQ(ZREAcquireByteArray(argv[0], &again), ZRE_ILLEGAL_STATE);
            // Functions that may run script code refuse; the others work.
            ZREObject out = 0;
            EXPECT_EQ(ZREGetProperty(argv[1], u8("a"), &out, nullptr), ZRE_ILLEGAL_STATE);
            EXPECT_EQ(ZRENewObject(u8("Object"), 0, nullptr, &out, nullptr), ZRE_ILLEGAL_STATE);
            EXPECT_EQ(ZRENewInt32(1, &out), ZRE_OK);
            uint32_t length = 0;
            const uint8_t* text = nullptr;
            EXPECT_EQ(ZREObjectToUTF8(argv[2], &length, &text), ZRE_OK);
            EXPECT_EQ(ZREReleaseByteArray(argv[0]), ZRE_OK);
            // Releasing what is not held is an error and does not pass silently.
            EXPECT_EQ(ZREReleaseByteArray(argv[0]), ZRE_ILLEGAL_STATE);
            // The refused acquire must not count as a hold, or the property read that follows
            // would be turned away like the one above.
            EXPECT_EQ(ZREAcquireByteArray(argv[1], &info), ZRE_WRONG_TYPE);
            // Refused: not held afterwards.
            EXPECT_EQ(ZREGetProperty(argv[1], u8("a"), &out, nullptr), ZRE_OK);
            return 0;
        }, {bytes, object, w.str("t")});
        EXPECT_EQ(w.number(bytes, "length"), 4);
        EXPECT_EQ(w.text(w.call(bytes, "toString")), "zbcd");

        // A byte array left acquired: 3503 after this call and the next,
        // until the extension releases it.
        ZREObject held = 0;
        // The function itself returns normally; the error comes from the check made as the call
        // ends. raised() gives the class and id, or "" when nothing was thrown.
        EXPECT_EQ(w.raised([&] {
            x.run(context, [&](ZREContext, uint32_t, ZREObject* argv) -> ZREObject {
                ZREByteArrayInfo info {};
                ZREAcquireByteArray(argv[0], &info);
                held = argv[0];
                return 0;
            }, {bytes});
        }), "IllegalOperationError #3503");
        // This call acquires nothing and still throws, because the hold belongs to the array and
        // outlasts the call that took it.
        EXPECT_EQ(w.raised([&] { x.run(context, [&](ZREContext, uint32_t, ZREObject*) -> ZREObject { return 0; }); }),
                  "IllegalOperationError #3503");
        EXPECT_EQ(w.raised([&] {
            // The release happens in a later call than the acquire, through a fresh handle to the
            // same array. The check runs after the function, so this very call already ends
            // without an error.
            x.run(context, [&](ZREContext, uint32_t, ZREObject* argv) -> ZREObject {
                EXPECT_EQ(ZREReleaseByteArray(argv[0]), ZRE_OK);
                return 0;
            }, {bytes});
        }), "");
        EXPECT_EQ(w.raised([&] { x.run(context, [&](ZREContext, uint32_t, ZREObject*) -> ZREObject { return 0; }); }), "");
        (void)held;
    });
}

TEST(ExtensionCApi, BitmapsAreLockedWhileAcquired)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        Atom context = x.create(kProbeId);
        // Four by three pixels, transparent, filled with a half-transparent red. The size and the
        // transparency flag are what the record below must repeat.
        Atom bitmap = w.make("BitmapData", {w.num(4), w.num(3), qorex::kTrueAtom, w.num(0x80ff0000u)});
        auto* store = static_cast<coreplayer::BitmapDataObject*>(qorex::atomPointer<qorex::OxmObject>(bitmap))->bitmap()->store();
        ASSERT_NE(store, nullptr);
        // The lock count is compared with this starting value and not with 0, so the test does not
        // depend on locks taken elsewhere.
        const int32_t idle = store->lockCount();
        Atom object = w.make("Object");
        x.run(context, [&](ZREContext, uint32_t, ZREObject* argv) -> ZREObject {
            ZREBitmapInfo info {};
            EXPECT_EQ(ZREAcquireBitmapData(argv[0], &info), ZRE_OK);
            EXPECT_EQ(info.width, 4u);
            EXPECT_EQ(info.height, 3u);
            EXPECT_EQ(info.hasAlpha, 1u);
            EXPECT_EQ(info.isPremultiplied, 1u);
            EXPECT_EQ(info.isInvertedY, 0u);
            // The stride may exceed the width, so code that steps from row to row has to use the
            // stride.
            EXPECT_GE(info.lineStride32, 4u);
            EXPECT_NE(info.bits32, nullptr);
            EXPECT_EQ(store->lockCount(), idle + 1);
            ZREBitmapInfoCompact compact {};
            // Both record forms share one hold: while the first is active the compact form is
            // refused too, and the same release function serves both.
            EXPECT_EQ(ZREAcquireBitmapData2(argv[0], &compact), ZRE_ILLEGAL_STATE);
            EXPECT_EQ(ZREReleaseBitmapData(argv[0]), ZRE_OK);
            EXPECT_EQ(store->lockCount(), idle);
            EXPECT_EQ(ZREReleaseBitmapData(argv[0]), ZRE_ILLEGAL_STATE);
            EXPECT_EQ(ZREAcquireBitmapData2(argv[0], &compact), ZRE_OK);
            EXPECT_EQ(compact.width, 4u);
            // Compared with the pointer from the first acquire, so releasing and locking again has
            // not moved the pixels. This must come before 'info' is passed to another acquire.
            EXPECT_EQ(compact.bits32, info.bits32);
            EXPECT_EQ(ZREReleaseBitmapData(argv[0]), ZRE_OK);
            EXPECT_EQ(ZREAcquireBitmapData(argv[1], &info), ZRE_WRONG_TYPE);
            EXPECT_EQ(ZREAcquireBitmapData(argv[0], nullptr), ZRE_BAD_ARGUMENT);
            return 0;
        }, {bitmap, object});

        // Left acquired: the store is unlocked as the call ends, and the
        // call throws 3503 instead of giving its result.
        EXPECT_EQ(w.raised([&] {
            x.run(context, [&](ZREContext, uint32_t, ZREObject* argv) -> ZREObject {
                ZREBitmapInfo info {};
                EXPECT_EQ(ZREAcquireBitmapData(argv[0], &info), ZRE_OK);
                return argv[0];
            }, {bitmap});
        }), "IllegalOperationError #3503");
        EXPECT_EQ(store->lockCount(), idle);
        // The next call starts clean.
        EXPECT_EQ(w.raised([&] { x.run(context, [&](ZREContext, uint32_t, ZREObject*) -> ZREObject { return 0; }); }), "");
    });
}

// Handles are pointer-sized words and records holding pointers take their
// natural layout: each pointer at the next multiple of a pointer's
// alignment, not packed (a function entry is three pointers, not 12 bytes).
TEST(ExtensionCApi, RecordsTakeTheNaturalLayout)
{
    // Extension code passes handles by value across the C boundary, so their type is pinned at
    // compile time.
    static_assert(std::is_same_v<ZREObject, uintptr_t>);
    constexpr size_t p = sizeof(void*);
    constexpr size_t a = alignof(void*);
    // Rounds n up to the next multiple of 'to' and leaves exact multiples alone: with 8, 20 gives
    // 27 / 8 * 8 = 24, and 24 stays 24.
    auto alignUp = [](size_t n, size_t to) { return (n + to - 1) / to * to; };
    EXPECT_EQ(offsetof(ZREFunctionEntry, name), 0u);
    EXPECT_EQ(offsetof(ZREFunctionEntry, functionData), p);
    EXPECT_EQ(offsetof(ZREFunctionEntry, function), 2 * p);
    EXPECT_EQ(sizeof(ZREFunctionEntry), 3 * p);
    EXPECT_EQ(offsetof(ZREBitmapInfo, isInvertedY), 5 * sizeof(uint32_t));
    // Six 32-bit fields take 24 bytes, so no padding is needed before the pointer whether pointers
    // align to 4 or 8. With 8-byte pointers the whole record is 32 bytes.
    EXPECT_EQ(offsetof(ZREBitmapInfo, bits32), alignUp(6 * sizeof(uint32_t), a));
    EXPECT_EQ(sizeof(ZREBitmapInfo), alignUp(6 * sizeof(uint32_t), a) + p);
    // One field fewer gives 20 bytes. With 8-byte alignment 4 bytes of padding put the pointer at
    // 24, the same offset as in the full record; with 4-byte alignment it sits at 20 and the two
    // differ.
    EXPECT_EQ(offsetof(ZREBitmapInfoCompact, bits32), alignUp(5 * sizeof(uint32_t), a));
    EXPECT_EQ(sizeof(ZREBitmapInfoCompact), alignUp(5 * sizeof(uint32_t), a) + p);
    // The length takes 4 bytes, so with 8-byte pointers the bytes pointer starts at 8 and the
    // record is 16 bytes. Packed, it would be 12.
    EXPECT_EQ(offsetof(ZREByteArrayInfo, bytes), alignUp(sizeof(uint32_t), a));
    EXPECT_EQ(sizeof(ZREByteArrayInfo), alignUp(sizeof(uint32_t), a) + p);
}

} // namespace
} // namespace services::test
