// The compiled bodies of the vector classes: written once over the element
// store (VectorScript) and bound to each class's generated bodies by
// QX_VECTOR_BODIES. Elements are read through the read check, so a
// conversion that shortens the vector makes the next read a RangeError.

#include "scriptblocks/builtin/classes/Vector.h"
#include "scriptblocks/builtin/classes/Vector_double.h"
#include "scriptblocks/builtin/classes/Vector_int.h"
#include "scriptblocks/builtin/classes/Vector_object.h"
#include "scriptblocks/builtin/classes/Vector_uint.h"

#include "vm/builtins/vector/VectorMethods.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

#include <limits>
#include <type_traits>

namespace qorex::scriptblocks::builtin {

namespace {

// Implements the vector classes' script methods once, as a template over the element store, and
// stamps them out for four classes. TV3 methods receive a typed vector; prototype functions
// receive any Atom, turn it into a vector with cast or receiver, convert their loose arguments,
// and then reach the same operations on Methods, the vector or its class object. The template
// holds no state: the class object is fetched from the environment at each use, and vectors go
// back to script as atoms where the bound signature asks for an Atom.
constexpr int32_t kConcatOrderFix = 504525;
// Asked for by the TV3 map only; protoMap does not consult it.
constexpr int32_t kMapResultFix = 574600;
// The end protoSlice uses when the caller gives none: the largest int32, 2^31 - 1, held as a
// double because slice takes doubles.
constexpr double kDefaultEnd = 2147483647;

// The separator of toString and toLocaleString, and the one protoJoin falls back on.
constinit script::Literal kComma {","};

// A this-object that is undefined, a number or a string is replaced by null without an error, so
// callbacks are handed an object or null.
Atom objectOrNull(Atom value) { return isObjectAtom(value) ? value : kNullObjectAtom; }

// TypeError 1034 for a value that is no Function; null stays null.
FunctionObject* asFunction(script::Env env, Atom value)
{
    Atom f = script::coerce(env, value, BuiltinClassId::Function);
    // After the coercion only a Function or null can be left, which is what makes the pointer cast
    // valid.
    return isObjectAtom(f) ? atomPointer<FunctionObject>(f) : nullptr;
}

// Wraps one value as the argument array that _sort expects. An undefined comparefn is wrapped too,
// giving an array of length 1 rather than an empty one.
ArrayObject* arrayHolding(script::Env env, Atom value)
{
    return atomPointer<ArrayObject>(script::newArray(env, {value}));
}

// 'C' is the class's generated ids (classes::Vector_int, ...).
template<class Store, class C>
struct VectorScript {
    using Vector = TypedVectorObject<Store>;
    using Class = TypedVectorClass<Store>;
    using Element = typename Store::Element;
    using Methods = VectorMethods<Store>;

    // The builtin class: its statics serve every vector of its store.
    static Class* classOf(script::Env env)
    {
        // The id comes from the store's class type, not from C; C supplies only the name that
        // toLocaleString calls.
        return static_cast<Class*>(env.toplevel()->getBuiltinClass(Class::kBuiltinId));
    }

    // Null and undefined give null; a vector of the class (or a subtype)
    // itself; anything else TypeError 1034.
    static Vector* cast(script::Env env, Class* cls, Atom value)
    {
        // Tested before the coercion so that undefined takes the same path as null and callers
        // have a single nullptr case to handle.
        if (isNullOrUndefinedAtom(value))
            return nullptr;
        // Checks against the class passed in, which need not be the one classOf finds:
        // static_castToThisType passes the class object it was called on.
        return Vector::fromAtom(script::coerce(env, value, cls->ivtable()->traits()));
    }

    // A prototype function's receiver: cast, then TypeError 1009 for null.
    static Vector* receiver(script::Env env, Atom self)
    {
        Vector* v = cast(env, classOf(env), self);
        // The check is given a constant null, so it throws whenever it is reached. Callers can
        // therefore use the result without testing it.
        if (!v)
            script::checkNotNull(env, kNullObjectAtom);
        return v;
    }

    // searchElement of the prototype indexOf and lastIndexOf.
    static Element toElement(script::Env env, Atom value)
    {
        // Brings a loose search value to the type the store holds, so that the search compares
        // like with like. For Atom elements undefined is looked up as null; for int32_t, 3.7
        // becomes 3; for uint32_t, -1 becomes 4294967295; the remaining case, double, keeps the
        // full number.
        if constexpr (std::is_same_v<Element, Atom>)
            return value == kUndefinedAtom ? kNullObjectAtom : value;
        else if constexpr (std::is_same_v<Element, int32_t>)
            return script::toInt32(env, value);
        else if constexpr (std::is_same_v<Element, uint32_t>)
            return script::toUint32(env, value);
        else
            return script::toNumber(env, value);
    }

    // ---- TV3 methods. ----
    static String* join(script::Env, Vector* v, String* separator) { return Methods::join(v, separator); }
    static String* toString(script::Env env, Vector* v) { return Methods::join(v, script::literal(env, kComma)); }

    static String* toLocaleString(script::Env env, Vector* v)
    {
        // An element's own toLocaleString can lead back here, as with a vector of vectors. Without
        // this check a vector that contains itself would recurse until the native stack ran out.
        script::checkNativeStack(env);
        OxmCore* core = env.core();
        String* out = CoreStrings::of(core).emptyString();
        // The length is taken once. Elements appended by a toLocaleString call are left out, and
        // the comma test below counts against the same n.
        for (uint32_t i = 0, n = v->length(); i < n; ++i) {
            // True at i = 1023, 2047 and so on, that is once in every 1024 elements. This lets a
            // long loop be interrupted without paying for a poll at each step; a vector of 1000
            // elements never polls.
            if ((i & 0x3FF) == 0x3FF)
                script::pollInterrupts(env);
            Atom element = v->getUintProperty(i);
            // A null or undefined element adds no text, and the call is skipped because there is
            // no object to make it on. Its comma is still written below, so 1, null, 2 gives
            // "1,,2".
            if (!isNullOrUndefinedAtom(element))
                out = CoreStrings::of(core).concatStrings(out, script::toString(env, script::callProperty(env, element, C::names::toLocaleString_public)));
            // Written after each element but the last, so the text has n - 1 commas and an empty
            // vector gives the empty string.
            if (i + 1 < n)
                out = CoreStrings::of(core).concatStrings(out, script::literal(env, kComma));
        }
        return out;
    }

    static Vector* concat(script::Env env, Vector* v, ArrayObject* items)
    {
        // The compatibility record is read at each call for the calling environment and only
        // passed on; what it changes is decided in Methods::concat.
        return Methods::concat(v, items, script::bugzilla(env, kConcatOrderFix));
    }

    // The class static takes its vector as an Atom, so the typed pointer is turned back into one.
    // That way the TV3 and prototype forms share a single loop.
    static bool every(script::Env env, Vector* v, FunctionObject* checker, Atom thisObject)
    {
        return classOf(env)->_every(v->atom(), checker, objectOrNull(thisObject));
    }
    static void forEach(script::Env env, Vector* v, FunctionObject* eacher, Atom thisObject)
    {
        classOf(env)->_forEach(v->atom(), eacher, objectOrNull(thisObject));
    }
    // Here the checker arrives as a plain Atom, unlike in every and forEach, so asFunction has to
    // check it. A value that is no Function raises its error before _some is entered.
    static bool some(script::Env env, Vector* v, Atom checker, Atom thisObject)
    {
        return classOf(env)->_some(v->atom(), asFunction(env, checker), objectOrNull(thisObject));
    }

    // Without the map fix the mapping runs and the result is undefined.
    static Atom map(script::Env env, Vector* v, FunctionObject* mapper, Atom thisObject)
    {
        Atom r = v->_map(mapper, objectOrNull(thisObject));
        // The record is asked only after _map has returned, so the mapper's side effects and
        // errors are the same with and without the fix.
        return script::bugzilla(env, kMapResultFix) ? r : kUndefinedAtom;
    }
    static Vector* filter(script::Env, Vector* v, FunctionObject* checker, Atom thisObject)
    {
        // _filter answers with an Atom; the typed signature needs the vector behind it.
        return Vector::fromAtom(v->_filter(checker, objectOrNull(thisObject)));
    }

    static Vector* slice(script::Env, Vector* v, double start, double end) { return Methods::slice(v, start, end); }
    static Vector* splice(script::Env, Vector* v, double start, double deleteCount, ArrayObject* items)
    {
        return Methods::splice(v, start, deleteCount, items);
    }
    // Works in place and returns its own argument, so the caller's vector and the result are one
    // object.
    static Vector* reverse(script::Env, Vector* v)
    {
        v->_reverse();
        return v;
    }
    // The vector, whatever the sort answered.
    static Vector* sort(script::Env env, Vector* v, Atom comparefn)
    {
        // The answer of _sort is dropped because this signature can return nothing but a vector;
        // protoSort is the form that passes it on.
        classOf(env)->_sort(v->atom(), arrayHolding(env, comparefn));
        return v;
    }
    // The element already has the store's type here, so no toElement step is needed as in
    // protoIndexOf.
    static double indexOf(script::Env, Vector* v, Element e, double from) { return Methods::indexOf(v, e, from); }
    static double lastIndexOf(script::Env, Vector* v, Element e, double from) { return Methods::lastIndexOf(v, e, from); }

    // ---- Prototype functions: 'self' is any value. ----
    static uint32_t protoPush(script::Env env, Atom self, ArrayObject* args)
    {
        Vector* v = receiver(env, self);
        // Comes before the first write, so a fixed vector is left unchanged. It also throws when
        // there are no arguments to add.
        if (v->isFixed())
            CoreErrors::of(env.core()).throwErrorV(BuiltinClassId::RangeError, kFixedVectorError);
        // Both counts are taken before any element is written. For a vector of length 3 and two
        // arguments, the writes go to indexes 3 and 4, and the new length is 5.
        uint32_t n = v->length(), count = args->getLength();
        // Goes upward, so each write lands just past the one before it. Nothing undoes the earlier
        // writes if a later one throws.
        for (uint32_t i = 0; i < count; ++i)
            v->setUintProperty(n + i, args->getUintProperty(i));
        // Computed from the counts taken before the loop, so the final length does not depend on
        // what happened to the vector during the writes. Without arguments it sets the length it
        // already had.
        v->setLength(n + count);
        return v->length();
    }
    static String* protoJoin(script::Env env, Atom self, Atom separator)
    {
        // Settled before the separator is converted, so an unsuitable receiver raises its error
        // before any conversion of the separator runs.
        Vector* v = receiver(env, self);
        // The default is chosen for null as well as undefined: converting them would put the words
        // "null" or "undefined" between the elements.
        return Methods::join(v, isNullOrUndefinedAtom(separator) ? script::literal(env, kComma) : script::toString(env, separator));
    }
    // every, some and forEach hand a null receiver to the class static.
    static bool protoEvery(script::Env env, Atom self, Atom checker, Atom thisObject)
    {
        // Fetched once, because the class is needed both as the type to cast to and as the object
        // whose static runs.
        Class* cls = classOf(env);
        // Uses cast, not receiver: a null or undefined self passes as null instead of raising
        // TypeError 1009 here. A self of another type still raises 1034 from the cast.
        return cls->_every(atomOrNull(cast(env, cls, self)), asFunction(env, checker), objectOrNull(thisObject));
    }
    static bool protoSome(script::Env env, Atom self, Atom checker, Atom thisObject)
    {
        Class* cls = classOf(env);
        // Unlike the TV3 some, which starts from a typed vector, this one may pass null as the
        // vector.
        return cls->_some(atomOrNull(cast(env, cls, self)), asFunction(env, checker), objectOrNull(thisObject));
    }
    static void protoForEach(script::Env env, Atom self, Atom eacher, Atom thisObject)
    {
        Class* cls = classOf(env);
        // A null eacher passes asFunction and reaches _forEach as nullptr.
        cls->_forEach(atomOrNull(cast(env, cls, self)), asFunction(env, eacher), objectOrNull(thisObject));
    }
    // map returns the new vector whatever the compatibility record says.
    static Atom protoMap(script::Env env, Atom self, Atom mapper, Atom thisObject)
    {
        // A statement of its own, because C++ leaves the order in which call arguments are
        // evaluated open. This way an unsuitable receiver is reported before an unsuitable mapper.
        Vector* v = receiver(env, self);
        return v->_map(asFunction(env, mapper), objectOrNull(thisObject));
    }
    static Atom protoFilter(script::Env env, Atom self, Atom checker, Atom thisObject)
    {
        Vector* v = receiver(env, self);
        // The Atom from _filter is returned as it is; the TV3 filter has to unwrap it.
        return v->_filter(asFunction(env, checker), objectOrNull(thisObject));
    }
    static double protoIndexOf(script::Env env, Atom self, Atom searchElement, Atom fromIndex)
    {
        Vector* v = receiver(env, self);
        // No default is filled in for fromIndex: undefined converts to NaN and is passed on as
        // such.
        return Methods::indexOf(v, toElement(env, searchElement), script::toNumber(env, fromIndex));
    }
    static double protoLastIndexOf(script::Env env, Atom self, Atom searchElement, Atom fromIndex)
    {
        Vector* v = receiver(env, self);
        // Converted ahead of fromIndex in a separate statement, which fixes the order in which the
        // two conversions can run script code or throw.
        Element e = toElement(env, searchElement);
        // Infinity stands for starting at the end. Plain conversion would not do: null would
        // become 0 and limit the backward search to the first element, and undefined would become
        // NaN.
        double from = isNullOrUndefinedAtom(fromIndex) ? std::numeric_limits<double>::infinity() : script::toNumber(env, fromIndex);
        return Methods::lastIndexOf(v, e, from);
    }
    static Atom protoSlice(script::Env env, Atom self, Atom start, Atom end)
    {
        Vector* v = receiver(env, self);
        // Start is converted before end, so its side effects and errors come first.
        double s = isNullOrUndefinedAtom(start) ? 0 : script::toNumber(env, start);
        // Null needs the default as much as undefined does, since toNumber turns it into 0 and the
        // slice would end before the first element. With only a start of 1, the call asks for the
        // range from 1 to 2147483647.
        double e = isNullOrUndefinedAtom(end) ? kDefaultEnd : script::toNumber(env, end);
        return Methods::slice(v, s, e)->atom();
    }
    // The vector, 0 for a failed unique sort, or the index Array of option 8.
    static Atom protoSort(script::Env env, Atom self, Atom comparefn)
    {
        Class* cls = classOf(env);
        // A null or undefined self goes to _sort as null, as in protoEvery. The comparefn is not
        // checked to be a Function here, because it may also carry sort options.
        return cls->_sort(atomOrNull(cast(env, cls, self)), arrayHolding(env, comparefn));
    }
    // (start, deleteCount, items...): missing positions read as NaN, that is 0.
    static Atom protoSplice(script::Env env, Atom self, ArrayObject* args)
    {
        Vector* v = receiver(env, self);
        // Arguments are read by position from the array, so a call with too few of them still gets
        // this far.
        double start = script::toNumber(env, args->getUintProperty(0));
        // With a start and nothing else, the delete count is therefore 0, so nothing is removed;
        // it does not mean "up to the end".
        double deleteCount = script::toNumber(env, args->getUintProperty(1));
        // A fresh array, so the caller's argument array is not altered.
        auto* items = atomPointer<ArrayObject>(script::newArray(env));
        // Starts at 2 to skip start and deleteCount: the arguments 1, 2, "a", "b" give the items
        // "a", "b". With two arguments or fewer the loop does not run and the items stay empty.
        for (uint32_t i = 2, n = args->getLength(); i < n; ++i) {
            Atom item = args->getUintProperty(i);
            items->push(&item, 1);
        }
        return Methods::splice(v, start, deleteCount, items)->atom();
    }
    // pop answers with the store's element type, which Store::toAtom boxes for script. The
    // receiver is known to be non-null by then.
    static Atom protoPop(script::Env env, Atom self) { return Store::toAtom(env.core(), receiver(env, self)->pop()); }
    static Atom protoShift(script::Env env, Atom self) { return Store::toAtom(env.core(), receiver(env, self)->shift()); }
    // The atom belongs to the receiver itself, not to a copy, because reverse returns the vector
    // it was given.
    static Atom protoReverse(script::Env env, Atom self) { return reverse(env, receiver(env, self))->atom(); }
};

} // namespace

// Binds one class's generated bodies to VectorScript.
#define QX_VECTOR_BODIES(NAME, STORE)                                                                                 \
    using NAME##Script = VectorScript<STORE, classes::NAME>;                                                          \
    using NAME##Vector = TypedVectorObject<STORE>;                                                                    \
    using NAME##Element = STORE::Element;                                                                             \
    void NAME##Bodies::instanceInit(script::Env, NAME##Vector*, uint32_t, bool) { }                                   \
    NAME##Vector* NAME##Bodies::static_castToThisType(script::Env env, TypedVectorClass<STORE>* self, Atom o)         \
    {                                                                                                                 \
        return NAME##Script::cast(env, self, o);                                                                      \
    }                                                                                                                 \
    String* NAME##Bodies::toString(script::Env env, NAME##Vector* v) { return NAME##Script::toString(env, v); }       \
    String* NAME##Bodies::toLocaleString(script::Env env, NAME##Vector* v) { return NAME##Script::toLocaleString(env, v); } \
    String* NAME##Bodies::join(script::Env env, NAME##Vector* v, String* s) { return NAME##Script::join(env, v, s); } \
    Atom NAME##Bodies::_concat(script::Env env, NAME##Vector* v, ArrayObject* items)                                  \
    {                                                                                                                 \
        return NAME##Script::concat(env, v, items)->atom();                                                           \
    }                                                                                                                 \
    bool NAME##Bodies::every(script::Env env, NAME##Vector* v, FunctionObject* f, Atom t) { return NAME##Script::every(env, v, f, t); } \
    void NAME##Bodies::forEach(script::Env env, NAME##Vector* v, FunctionObject* f, Atom t) { NAME##Script::forEach(env, v, f, t); } \
    Atom NAME##Bodies::map(script::Env env, NAME##Vector* v, FunctionObject* f, Atom t) { return NAME##Script::map(env, v, f, t); } \
    bool NAME##Bodies::some(script::Env env, NAME##Vector* v, Atom f, Atom t) { return NAME##Script::some(env, v, f, t); } \
    Atom NAME##Bodies::_slice(script::Env env, NAME##Vector* v, double s, double e)                                   \
    {                                                                                                                 \
        return NAME##Script::slice(env, v, s, e)->atom();                                                             \
    }                                                                                                                 \
    Atom NAME##Bodies::_splice(script::Env env, NAME##Vector* v, Atom s, Atom d, ArrayObject* items)                  \
    {                                                                                                                 \
        return NAME##Script::splice(env, v, script::toNumber(env, s), script::toNumber(env, d), items)->atom();       \
    }                                                                                                                 \
    uint32_t NAME##Bodies::clamp(script::Env, NAME##Vector*, double val, uint32_t len) { return clampVectorIndex(val, len); } \
    NAME##Vector* NAME##Bodies::concat(script::Env env, NAME##Vector* v, ArrayObject* items) { return NAME##Script::concat(env, v, items); } \
    NAME##Vector* NAME##Bodies::filter(script::Env env, NAME##Vector* v, FunctionObject* f, Atom t) { return NAME##Script::filter(env, v, f, t); } \
    NAME##Vector* NAME##Bodies::reverse(script::Env env, NAME##Vector* v) { return NAME##Script::reverse(env, v); }   \
    NAME##Vector* NAME##Bodies::slice(script::Env env, NAME##Vector* v, double s, double e) { return NAME##Script::slice(env, v, s, e); } \
    NAME##Vector* NAME##Bodies::sort(script::Env env, NAME##Vector* v, Atom f) { return NAME##Script::sort(env, v, f); } \
    NAME##Vector* NAME##Bodies::splice(script::Env env, NAME##Vector* v, double s, double d, ArrayObject* items)      \
    {                                                                                                                 \
        return NAME##Script::splice(env, v, s, d, items);                                                             \
    }                                                                                                                 \
    double NAME##Bodies::indexOf(script::Env env, NAME##Vector* v, NAME##Element e, double from)                      \
    {                                                                                                                 \
        return NAME##Script::indexOf(env, v, e, from);                                                                \
    }                                                                                                                 \
    double NAME##Bodies::lastIndexOf(script::Env env, NAME##Vector* v, NAME##Element e, double from)                  \
    {                                                                                                                 \
        return NAME##Script::lastIndexOf(env, v, e, from);                                                            \
    }                                                                                                                 \
    uint32_t NAME##Bodies::prototype_push(script::Env env, Atom self, ArrayObject* args) { return NAME##Script::protoPush(env, self, args); } \
    String* NAME##Bodies::prototype_toString(script::Env env, Atom self)                                              \
    {                                                                                                                 \
        return NAME##Script::toString(env, NAME##Script::receiver(env, self));                                        \
    }                                                                                                                 \
    String* NAME##Bodies::prototype_toLocaleString(script::Env env, Atom self)                                        \
    {                                                                                                                 \
        return NAME##Script::toLocaleString(env, NAME##Script::receiver(env, self));                                  \
    }                                                                                                                 \
    String* NAME##Bodies::prototype_join(script::Env env, Atom self, Atom s) { return NAME##Script::protoJoin(env, self, s); } \
    Atom NAME##Bodies::prototype_concat(script::Env env, Atom self, ArrayObject* items)                               \
    {                                                                                                                 \
        return NAME##Script::concat(env, NAME##Script::receiver(env, self), items)->atom();                          \
    }                                                                                                                 \
    bool NAME##Bodies::prototype_every(script::Env env, Atom self, Atom f, Atom t) { return NAME##Script::protoEvery(env, self, f, t); } \
    Atom NAME##Bodies::prototype_filter(script::Env env, Atom self, Atom f, Atom t) { return NAME##Script::protoFilter(env, self, f, t); } \
    void NAME##Bodies::prototype_forEach(script::Env env, Atom self, Atom f, Atom t) { NAME##Script::protoForEach(env, self, f, t); } \
    double NAME##Bodies::prototype_indexOf(script::Env env, Atom self, Atom e, Atom from)                             \
    {                                                                                                                 \
        return NAME##Script::protoIndexOf(env, self, e, from);                                                        \
    }                                                                                                                 \
    double NAME##Bodies::prototype_lastIndexOf(script::Env env, Atom self, Atom e, Atom from)                         \
    {                                                                                                                 \
        return NAME##Script::protoLastIndexOf(env, self, e, from);                                                    \
    }                                                                                                                 \
    Atom NAME##Bodies::prototype_map(script::Env env, Atom self, Atom f, Atom t) { return NAME##Script::protoMap(env, self, f, t); } \
    Atom NAME##Bodies::prototype_pop(script::Env env, Atom self) { return NAME##Script::protoPop(env, self); }        \
    Atom NAME##Bodies::prototype_reverse(script::Env env, Atom self) { return NAME##Script::protoReverse(env, self); } \
    Atom NAME##Bodies::prototype_shift(script::Env env, Atom self) { return NAME##Script::protoShift(env, self); }    \
    Atom NAME##Bodies::prototype_slice(script::Env env, Atom self, Atom s, Atom e) { return NAME##Script::protoSlice(env, self, s, e); } \
    bool NAME##Bodies::prototype_some(script::Env env, Atom self, Atom f, Atom t) { return NAME##Script::protoSome(env, self, f, t); } \
    Atom NAME##Bodies::prototype_sort(script::Env env, Atom self, Atom f) { return NAME##Script::protoSort(env, self, f); } \
    Atom NAME##Bodies::prototype_splice(script::Env env, Atom self, ArrayObject* args) { return NAME##Script::protoSplice(env, self, args); } \
    uint32_t NAME##Bodies::prototype_unshift(script::Env env, Atom self, ArrayObject* args)                           \
    {                                                                                                                 \
        return NAME##Script::receiver(env, self)->unshift(args);                                                      \
    }

// Each line defines the generated bodies of one class. The name and the store must belong
// together, since the signatures are built from the store's vector and element types. The
// expansion also leaves aliases in this namespace; Vector_intScript, for one, is
// VectorScript<IntVectorStore, classes::Vector_int>. A class with a new element type needs a line
// here and a look at toElement, whose last branch treats any type it does not list as a number.
QX_VECTOR_BODIES(Vector_object, ObjectVectorStore)
QX_VECTOR_BODIES(Vector_int, IntVectorStore)
QX_VECTOR_BODIES(Vector_uint, UIntVectorStore)
QX_VECTOR_BODIES(Vector_double, DoubleVectorStore)

#undef QX_VECTOR_BODIES

// The generic class is never constructed: nothing to set up.
void VectorBodies::instanceInit(script::Env, OxmObject*) { }

} // namespace qorex::scriptblocks::builtin
