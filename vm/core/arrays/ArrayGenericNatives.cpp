// Generic Array natives over any object with a length.

#include "vm/core/arrays/ArrayGenericNatives.h"

#include "vm/core/arrays/ArrayMaker.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qorex::array_natives {

namespace {

OxmObject* objectOf(Atom a) { return isObjectAtom(a) ? atomPointer<OxmObject>(a) : nullptr; }

// Element loops over a length a script chose run up to 2^32 turns.
inline void pollEvery1024(OxmObject* o, uint32_t i)
{
    if ((i & 0x3FF) == 0x3FF)
        o->core()->pollInterrupts();
}

ArrayObject* arrayOf(Atom a)
{
    OxmObject* o = objectOf(a);
    return o ? static_cast<ArrayObject*>(o->asArrayObject()) : nullptr;
}

// A result of 'count' elements must fit a dense list.
void checkResultSize(OxmCore* core, uint64_t count)
{
    if (count > DenseAtomList::kMaxLength)
        core->errors().throwErrorV(BuiltinClassId::MemoryError, kOutOfMemory);
}

// Copies o[from, from + count) to out[at, ...]: missing elements stay missing.
void copyElements(OxmObject* o, uint32_t from, uint32_t count, ArrayObject* out, uint32_t at)
{
    for (uint32_t i = 0; i < count; ++i) {
        pollEvery1024(o, i);
        if (o->hasUintProperty(from + i))
            out->setUintProperty(at + i, o->getUintProperty(from + i));
    }
}

// Moves o[from, from + count) to 'to' through get and set, deleting where the source is missing.
void moveElements(OxmObject* o, uint32_t from, uint32_t to, uint32_t count)
{
    auto moveOne = [o](uint32_t src, uint32_t dst) {
        if (o->hasUintProperty(src))
            o->setUintProperty(dst, o->getUintProperty(src));
        else
            o->delUintProperty(dst);
    };
    if (to < from) {
        for (uint32_t i = 0; i < count; ++i) {
            pollEvery1024(o, i);
            moveOne(from + i, to + i);
        }
    } else {
        for (uint32_t i = count; i > 0; --i) {
            pollEvery1024(o, i);
            moveOne(from + i - 1, to + i - 1);
        }
    }
}

// pop and shift: the receiver and its length 'n' when it is an object with
// items; null for any other value, and for an empty object once its length
// is stored as 0.
OxmObject* objectWithItems(Atom receiver, uint32_t& n)
{
    OxmObject* o = objectOf(receiver);
    if (!o)
        return nullptr;
    n = o->getLengthProperty();
    if (n == 0) {
        o->setLengthProperty(0);
        return nullptr;
    }
    return o;
}

} // namespace

uint32_t clampFromEnd(double x, uint32_t length)
{
    if (std::isnan(x))
        return 0;
    x = std::trunc(x);
    if (x < 0)
        x = std::max(0.0, double(length) + x);
    return uint32_t(std::min(x, double(length)));
}

Atom pop(OxmCore*, Atom receiver)
{
    if (ArrayObject* a = arrayOf(receiver))
        return a->pop();
    uint32_t n = 0;
    OxmObject* o = objectWithItems(receiver, n);
    if (!o)
        return kUndefinedAtom;
    Atom last = o->getUintProperty(n - 1);
    o->delUintProperty(n - 1);
    o->setLengthProperty(n - 1);
    return last;
}

uint32_t push(OxmCore*, Atom receiver, const Atom* values, uint32_t count)
{
    if (ArrayObject* a = arrayOf(receiver))
        return a->push(values, count);
    OxmObject* o = objectOf(receiver);
    if (!o)
        return 0;
    uint32_t n = o->getLengthProperty();
    for (uint32_t i = 0; i < count; ++i)
        o->setUintProperty(n + i, values[i]);
    uint32_t length = uint32_t(std::min<uint64_t>(uint64_t(n) + count, 0xFFFFFFFFu));
    o->setLengthProperty(length);
    return length;
}

Atom shift(OxmCore*, Atom receiver)
{
    ArrayObject* a = arrayOf(receiver);
    if (a && a->getLength() && a->isSimpleDense())
        return a->removeAt(0);
    uint32_t n = 0;
    OxmObject* o = objectWithItems(receiver, n);
    if (!o)
        return kUndefinedAtom;
    Atom first = o->getUintProperty(0);
    moveElements(o, 1, 0, n - 1);
    o->delUintProperty(n - 1);
    o->setLengthProperty(n - 1);
    return first;
}

uint32_t unshift(OxmCore*, Atom receiver, ArrayObject* values)
{
    ArrayObject* a = arrayOf(receiver);
    if (!a) {
        OxmObject* o = objectOf(receiver);
        return o ? o->getLengthProperty() : 0;
    }
    uint32_t count = values->getLength();
    if (values->isSimpleDense() && values->isHoleFree()) {
        std::vector<Atom> atoms;   // atoms also held by 'values'
        atoms.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            atoms.push_back(values->denseAt(i));
        a->unshift(atoms.data(), count);
    } else {
        for (uint32_t i = count; i > 0; --i) {
            Atom v = values->getUintProperty(i - 1);
            a->unshift(&v, 1);
        }
    }
    return a->getLengthProperty();
}

Atom reverse(OxmCore*, Atom receiver)
{
    ArrayObject* a = arrayOf(receiver);
    if (a && a->tryReverseDense())
        return receiver;
    OxmObject* o = objectOf(receiver);
    if (!o)
        return receiver;
    uint32_t n = o->getLengthProperty();
    for (uint32_t i = 0, j = n ? n - 1 : 0; i < j; ++i, --j) {
        pollEvery1024(o, i);
        bool hasI = o->hasUintProperty(i), hasJ = o->hasUintProperty(j);
        Atom vi = o->getUintProperty(i), vj = o->getUintProperty(j);
        if (hasJ)
            o->setUintProperty(i, vj);
        else
            o->delUintProperty(i);
        if (hasI)
            o->setUintProperty(j, vi);
        else
            o->delUintProperty(j);
    }
    return receiver;
}

Atom slice(OxmCore* core, const ArrayMaker& maker, Atom receiver, double start, double end)
{
    OxmObject* o = objectOf(receiver);
    if (!o)
        return kNullObjectAtom;
    uint32_t n = o->getLengthProperty();
    uint32_t from = clampFromEnd(start, n), to = clampFromEnd(end, n);
    uint32_t count = to > from ? to - from : 0;
    checkResultSize(core, count);
    ArrayObject* out = maker.make(arrayOf(receiver) ? count : 0);
    copyElements(o, from, count, out, 0);
    out->setLength(count);
    return out->atom();
}

Atom concat(OxmCore* core, const ArrayMaker& maker, Atom receiver, ArrayObject* args)
{
    ArrayObject* self = arrayOf(receiver);
    uint32_t argc = args ? args->getLength() : 0;
    // Only real Arrays say how long the result is.
    uint64_t total = self ? self->getLength() : 0;
    for (uint32_t i = 0; i < argc; ++i) {
        ArrayObject* part = arrayOf(args->getUintProperty(i));
        total += part ? part->getLength() : 1;
    }
    checkResultSize(core, total);
    ArrayObject* out = maker.make(uint32_t(total));
    uint32_t at = 0;
    if (self) {
        copyElements(self, 0, self->getLength(), out, 0);
        at = self->getLength();
    }
    for (uint32_t i = 0; i < argc; ++i) {
        Atom v = args->getUintProperty(i);
        if (ArrayObject* part = arrayOf(v)) {
            copyElements(part, 0, part->getLength(), out, at);
            at += part->getLength();
        } else {
            out->setUintProperty(at++, v);
        }
    }
    out->setLength(at);
    return out->atom();
}

Atom splice(OxmCore* core, const ArrayMaker& maker, Atom receiver, ArrayObject* args)
{
    OxmObject* o = objectOf(receiver);
    uint32_t argc = args ? args->getLength() : 0;
    if (!o || argc == 0)
        return kNullObjectAtom;
    uint32_t n = o->getLengthProperty();
    uint32_t start = clampFromEnd(core->atomToNumber(args->getUintProperty(0)), n);
    // The count is clamped to [0, n - start] before any integer conversion.
    double requested = argc > 1 ? core->atomToNumber(args->getUintProperty(1)) : double(n - start);
    double clamped = std::isnan(requested) ? 0 : std::clamp(std::trunc(requested), 0.0, double(n - start));
    uint32_t removed = uint32_t(clamped);
    uint32_t insertCount = argc > 2 ? argc - 2 : 0;
    checkResultSize(core, uint64_t(n) - removed + insertCount);

    ArrayObject* out = maker.make(removed);
    copyElements(o, start, removed, out, 0);
    out->setLength(removed);

    std::vector<Atom> inserted;   // atoms also held by 'args'
    for (uint32_t i = 0; i < insertCount; ++i)
        inserted.push_back(args->getUintProperty(i + 2));
    ArrayObject* a = arrayOf(receiver);
    if (a && a->trySpliceDense(start, removed, inserted.data(), insertCount))
        return out->atom();

    uint32_t tail = n - start - removed;
    if (removed > insertCount) {
        moveElements(o, start + removed, start + insertCount, tail);
        for (uint32_t k = n; k > n - (removed - insertCount); --k) {
            pollEvery1024(o, k);
            o->delUintProperty(k - 1);
        }
    } else if (insertCount > removed) {
        moveElements(o, start + removed, start + insertCount, tail);
    }
    for (uint32_t i = 0; i < insertCount; ++i)
        o->setUintProperty(start + i, inserted[i]);
    o->setLengthProperty(n - removed + insertCount);
    return out->atom();
}

int32_t indexOf(OxmCore* core, Atom receiver, Atom value, int32_t from)
{
    OxmObject* o = objectOf(receiver);
    if (!o)
        return -1;
    uint32_t n = o->getLengthProperty();
    for (uint32_t i = clampFromEnd(from, n); i < n; ++i) {
        pollEvery1024(o, i);
        if (core->strictEquals(o->getUintProperty(i), value) == kTrueAtom)
            return int32_t(i);
    }
    return -1;
}

int32_t lastIndexOf(OxmCore* core, Atom receiver, Atom value, int32_t from)
{
    OxmObject* o = objectOf(receiver);
    if (!o)
        return -1;
    uint32_t n = o->getLengthProperty();
    if (n == 0)
        return -1;
    uint32_t start = clampFromEnd(from, n);
    if (start == n)
        --start;
    for (uint32_t i = start + 1; i > 0; --i) {
        pollEvery1024(o, i);
        if (core->strictEquals(o->getUintProperty(i - 1), value) == kTrueAtom)
            return int32_t(i - 1);
    }
    return -1;
}

String* join(OxmCore* core, Atom receiver, Atom separator)
{
    OxmObject* o = objectOf(receiver);
    String* empty = core->strings().constants().empty;
    if (!o)
        return empty;
    // Elements convert through script code that may come back here.
    core->stackOverflowCheck();
    String* sep = separator == kUndefinedAtom ? core->strings().newStringLatin1(",") : core->atomToString(separator);
    uint32_t n = o->getLengthProperty();
    if (n > 1)
        core->errors().checkStringLength(int64_t(n - 1) * sep->length());
    String* out = empty;
    for (uint32_t i = 0; i < n; ++i) {
        pollEvery1024(o, i);
        if (i)
            out = core->strings().concatStrings(out, sep);
        Atom v = o->getUintProperty(i);
        if (!isNullOrUndefinedAtom(v))
            out = core->strings().concatStrings(out, core->atomToString(v));
    }
    return out;
}

} // namespace qorex::array_natives
