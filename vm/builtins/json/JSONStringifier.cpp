/*
 * Turns a value into JSON text in one recursive pass that appends to m_out. writeValue first
 * settles the value (toJSON, then the replacer) and then writes it, handing objects to writeObject
 * and lists to writeArray, which call it back for their members. The toJSON lookups on prototype
 * chains and for primitives are cached under m_scriptEpoch, so mayRunScript must be called before
 * anything that can run script code. Plain objects are walked directly in their property table
 * until the epoch moves; then the object's own enumeration takes over.
 */
#include "vm/builtins/json/JSONStringifier.h"

#include "vm/builtins/json/JSONPlainBytes.h"
#include "vm/builtins/json/JSONValues.h"
#include "vm/builtins/typedesc/SealedMembers.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/heaptable/HeapHashtable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/numbers/NumberFormatting.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qorex {

namespace {

constexpr uint32_t kPathCapacityWords = 4;   // room for 2 objects

// What a byte of a String's UTF-8 form becomes inside quotes: 0 copied
// as it is, 'u' a \u00XX escape, any other the letter after a backslash.
constexpr auto kEscapes = [] {
    struct Table {
        char at[256] = {};
    } t;
    for (int c = 0; c < 0x20; ++c)
        t.at[c] = 'u';
    t.at['\b'] = 'b';
    t.at['\t'] = 't';
    t.at['\n'] = 'n';
    t.at['\f'] = 'f';
    t.at['\r'] = 'r';
    t.at['"'] = '"';
    t.at['\\'] = '\\';
    return t;
}();

bool isVector(OxmObject* object)
{
    // The numeric vectors are told by their C++ class, the others by a Vector type anywhere on the
    // chain of base traits, so a subclass counts too.
    if (dynamic_cast<IntVectorObject*>(object) || dynamic_cast<UIntVectorObject*>(object) ||
        dynamic_cast<DoubleVectorObject*>(object))
        return true;
    for (Traits* t = object->traits(); t; t = t->base()) {
        switch (t->builtinType()) {
        case BuiltinType::Vector:
        case BuiltinType::VectorDouble:
        case BuiltinType::VectorInt:
        case BuiltinType::VectorObject:
        case BuiltinType::VectorUInt:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Appends the UTF-8 form of a character above 0x7F: a pair combined, a
// lone surrogate as its three-byte form.
template<class Out>
void appendUtf8(Out& out, uint32_t c)
{
    char* p = out.reserve(4);
    if (c < 0x800) {
        *p++ = char(0xC0 | (c >> 6));
        *p++ = char(0x80 | (c & 0x3F));
        // The sink is told which range the character is in: U+00E9 gives C3 A9 and noteLatin1,
        // U+20AC gives E2 82 AC and noteWide.
        if (c < 0x100)
            out.noteLatin1();
        else
            out.noteWide();
    } else if (c < 0x10000) {
        *p++ = char(0xE0 | (c >> 12));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
        out.noteWide();
    } else {
        *p++ = char(0xF0 | (c >> 18));
        *p++ = char(0x80 | ((c >> 12) & 0x3F));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
        out.noteWide();
    }
    out.commit(p);
}

// Collects a key's quoted text; false in 'fits' once it is too long.
struct KeyText {
    char* text;
    size_t capacity;
    size_t length = 0;
    uint32_t latin1Count = 0;
    bool wide = false;
    bool fits = true;
    char spare[8] = {};

    void append(char c) { append(&c, 1); }
    void append(const char* bytes, size_t count)
    {
        // A piece that does not fit is dropped whole, so the buffer is not overrun. fits stays
        // false even if a later, shorter piece fits again; the text then has a hole and must be
        // discarded.
        if (length + count > capacity) {
            fits = false;
            return;
        }
        std::memcpy(text + length, bytes, count);
        length += count;
    }
    // appendUtf8 needs at most 4 bytes, which spare holds; they join the text at commit, where the
    // capacity is checked.
    char* reserve(size_t) { return spare; }
    void commit(char* end) { append(spare, size_t(end - spare)); }
    void noteLatin1() { ++latin1Count; }
    void noteWide() { wide = true; }
};

// The type_info objects are unique in the program: compared by address.
bool isPlainClass(const std::type_info& type) { return &type == &typeid(OxmObject) || &type == &typeid(ArrayObject); }

// The own table of a plain object (OxmObject::dynamicPropertyTable, its
// common case inline); null when its type holds none.
AtomHashtable* ownTable(OxmObject* object)
{
    Traits* t = object->vtable()->traits();
    if (!t || !t->dynamicTableOffset())
        return nullptr;
    auto* table = reinterpret_cast<AtomHashtable*>(reinterpret_cast<uintptr_t>(object) + t->dynamicTableOffset());
    // A dictionary, or a table without capacity, goes through dynamicPropertyTable; any other
    // table lies inside the object at the offset its traits give.
    if (t->isDictionary() || !table->capacityWords())
        return object->dynamicPropertyTable();
    return table;
}

// Indexed by whether there is a gap, then by whether something was written before: with a gap the
// second member gets a comma and a line feed, without one the first gets nothing.
constexpr std::string_view kLeads[2][2] = {{"", ","}, {"\n", ",\n"}};

} // namespace

// m_core must be declared before m_toJSONName and m_out, whose initializers use it. The gap is
// turned into UTF-8 bytes once, here, and stays the same for the whole run.
JSONStringifier::JSONStringifier(Toplevel* toplevel, Namespace* tv3, ArrayObject* propertyList, FunctionObject* replacer,
                                 String* gap)
    : m_toplevel(toplevel),
      m_core(toplevel->core()),
      m_tv3(tv3),
      m_propertyList(propertyList),
      m_replacer(replacer),
      m_path(HeapHashtable::create(toplevel->gc(), kPathCapacityWords)),
      m_toJSONName(m_core->strings().internConstantString("toJSON")),
      m_typeNames(newJSONArray(toplevel)),
      m_out(m_core)
{
    if (gap && !gap->isEmpty()) {
        StringUtf8Copy utf8(gap);
        m_gap.assign(utf8.data(), size_t(utf8.length()));
        // Indentation with other characters takes the general decoding.
        for (unsigned char c : m_gap)
            if (c >= 0x80)
                m_out.noteWide();
    }
}

// The value is put into a holder under the empty name, so that toJSON and the replacer get a key,
// and the replacer a holder, at the top as well. The result is null when the final value has no
// JSON form, such as undefined or a function.
String* JSONStringifier::stringify(Atom value)
{
    OxmObject* holder = newJSONObject(m_toplevel);
    Atom emptyKey = m_core->strings().internConstantString("")->toAtom();
    holder->setAtomProperty(emptyKey, value);
    if (!writeValue(value, emptyKey, holder, Prefix{{}, 0}, false))
        return nullptr;
    return m_out.toString(m_core);
}

// Keys travel as atoms, either an integer or a String; the String of an integer key is made only
// for a toJSON or replacer call.
String* JSONStringifier::keyString(Atom key)
{
    return isIntegerAtom(key) ? m_core->intToString(integerAtomValue(key)) : atomPointer<String>(key);
}

// False means the answer is unknown, since a link of another class may look properties up in its
// own way. True with undefined means that the whole chain was searched and has no toJSON.
bool JSONStringifier::findInPlainChain(OxmObject* start, Atom* value)
{
    // OxmObject::getAtomProperty's search, each link's table read in place.
    const Atom key = m_toJSONName->toAtom();
    for (OxmObject* link = start; link; link = link->delegate()) {
        if (!isPlainClass(typeid(*link)))
            return false;
        AtomHashtable* table = ownTable(link);
        if (table && table->find(key, value))
            return true;
    }
    *value = kUndefinedAtom;
    return true;
}

bool JSONStringifier::findInPlainChainCached(OxmObject* start, Atom* value)
{
    // The tables of a chain change only when script code runs.
    auto bits = reinterpret_cast<uintptr_t>(start);
    // Objects with the same delegate share an entry, so one search of the chain can serve a long
    // list of them. An entry is retired by its epoch, without clearing the cache. A null start
    // skips the cached answer and finds undefined at once.
    ChainEntry& cached = m_chains[(bits >> 4) % kChainCacheSize];
    if (cached.start == start && cached.epoch == m_scriptEpoch && start) {
        *value = cached.value;
        return true;
    }
    if (!findInPlainChain(start, value))
        return false;
    cached = {start, m_scriptEpoch, *value};
    return true;
}

Atom JSONStringifier::objectToJSON(OxmObject* object, const TypeEntry& entry)
{
    Atom f;
    // Only a type that declares no toJSON takes the quick way: first the object's own table, which
    // differs from object to object and is not cached, then the chain from its delegate. With a
    // declared one, the m_tv3 namespace is tried before the ordinary lookup.
    if (!entry.bindsToJSON) {
        if (entry.plain) {
            AtomHashtable* table = ownTable(object);
            if (table && table->find(m_toJSONName->toAtom(), &f))
                return f;
            if (findInPlainChainCached(object->delegate(), &f))
                return f;
        }
        mayRunScript();
        return getDynamicMemberOrUndefined(object, m_toJSONName);
    }
    mayRunScript();
    if (m_tv3 && getBoundMember(object, m_toJSONName, m_tv3, &f))
        return f;
    return getMemberOrUndefined(object, m_toJSONName);
}

Atom JSONStringifier::primitiveToJSON(Atom value)
{
    // The answer for each primitive class stands while no script code runs.
    PrimitiveEntry* cached;
    if (isStringAtom(value))
        cached = &m_primitives[0];
    else if (isBooleanAtom(value))
        cached = &m_primitives[1];
    else if (isNumberAtom(value))
        cached = &m_primitives[2];
    else
        return kUndefinedAtom;
    if (cached->known && cached->epoch == m_scriptEpoch)
        return cached->value;
    // The lookup itself may move the epoch, and then its answer is not kept. A prototype of a type
    // not met before does this in typeEntryOf: a lookup begun at epoch 4 ends at 5 or later, and
    // the next value of that kind is looked up again.
    const uint32_t epoch = m_scriptEpoch;
    Atom f = lookUpPrimitiveToJSON(value);
    if (epoch == m_scriptEpoch)
        *cached = {true, epoch, f};
    return f;
}

Atom JSONStringifier::lookUpPrimitiveToJSON(Atom value)
{
    OxmObject* prototype = m_toplevel->toPrototype(value);
    if (!prototype)
        return kUndefinedAtom;
    // The prototype is searched as an object in its own right, so the chain begins with it and not
    // with its delegate as in objectToJSON.
    const TypeEntry entry = typeEntryOf(prototype);
    Atom f;
    if (!entry.bindsToJSON) {
        if (entry.plain && findInPlainChainCached(prototype, &f))
            return f;
        mayRunScript();
        return getDynamicMemberOrUndefined(prototype, m_toJSONName);
    }
    mayRunScript();
    return getMemberOrUndefined(prototype, m_toJSONName);
}

Atom JSONStringifier::callToJSON(Atom f, Atom value, Atom key)
{
    // The value is the receiver and the key the single argument, hence two slots and a count of 1.
    Atom argv[2] = {value, keyString(key)->toAtom()};
    mayRunScript();
    return atomPointer<OxmObject>(f)->call(1, argv);
}

// False means that nothing was written, not even the prefix, so the caller can drop the member or
// put null in its place. The order matters: toJSON sees the value as read, the replacer sees what
// toJSON returned, and the final value alone decides the output.
bool JSONStringifier::writeValue(Atom value, Atom key, OxmObject* holder, const Prefix& prefix, bool asMember)
{
    m_core->stackOverflowCheck();
    // The type of an object value, while it stays the value.
    TypeEntry entry{};
    bool haveEntry = false;
    if (!isNullOrUndefinedAtom(value)) {
        Atom f;
        if (isObjectAtom(value)) {
            // This is a copy, not a reference into m_types, which may grow and move while the
            // members are written.
            entry = typeEntryOf(atomPointer<OxmObject>(value));
            haveEntry = true;
            f = objectToJSON(atomPointer<OxmObject>(value), entry);
        } else {
            f = primitiveToJSON(value);
        }
        if (isObjectAtom(f) && dynamic_cast<FunctionObject*>(atomPointer<OxmObject>(f))) {
            value = callToJSON(f, value, key);
            // The entry described the old value; if the new one is an object, its type is looked
            // up below.
            haveEntry = false;
        }
    }
    if (m_replacer) {
        Atom argv[3] = {holder->atom(), keyString(key)->toAtom(), value};
        mayRunScript();
        value = m_replacer->call(2, argv);
        haveEntry = false;
    }
    if (value == kNullObjectAtom || value == kNullStringAtom) {
        writePrefixAndKey(prefix, key, asMember);
        m_out.append("null", 4);
        return true;
    }
    switch (atomTag(value)) {
    case AtomTag::kBoolean:
        writePrefixAndKey(prefix, key, asMember);
        if (value == kTrueAtom)
            m_out.append("true", 4);
        else
            m_out.append("false", 5);
        return true;
    case AtomTag::kInteger:
    case AtomTag::kDouble:
        writePrefixAndKey(prefix, key, asMember);
        writeNumber(value);
        return true;
    case AtomTag::kString:
        writePrefixAndKey(prefix, key, asMember);
        writeQuoted(m_out, atomPointer<String>(value));
        return true;
    case AtomTag::kObject: {
        auto* object = atomPointer<OxmObject>(value);
        if (!haveEntry)
            entry = typeEntryOf(object);
        // A function is left out like undefined, so this test must come before the prefix is
        // written.
        if (entry.kind == Kind::Function)
            return false;
        writePrefixAndKey(prefix, key, asMember);
        if (entry.kind == Kind::List)
            writeArray(object, entry);
        else
            writeObject(object, entry);
        return true;
    }
    default:   // undefined, namespaces and the other specials
        return false;
    }
}

// prefix.indent is a length within m_indent: 0 for the top value, and for a member the size
// m_indent had once its container added the gap.
void JSONStringifier::writePrefixAndKey(const Prefix& prefix, Atom key, bool asMember)
{
    if (!prefix.lead.empty())
        m_out.append(prefix.lead.data(), prefix.lead.size());
    if (prefix.indent)
        m_out.append(m_indent.data(), prefix.indent);
    if (asMember)
        writeKey(key);
}

void JSONStringifier::writeKey(Atom key)
{
    const bool withGap = !m_gap.empty();
    if (isIntegerAtom(key)) {
        // Decimal digits need no escapes.
        char* p = m_out.reserve(16);
        *p++ = '"';
        // A 32-bit integer takes at most 11 characters, as in -2147483648; with two quotes, a
        // colon and a space that makes 15, within the 16 reserved.
        p = std::to_chars(p, p + 12, integerAtomValue(key)).ptr;
        *p++ = '"';
        *p++ = ':';
        if (withGap)
            *p++ = ' ';
        m_out.commit(p);
        return;
    }
    String* s = atomPointer<String>(key);
    auto bits = reinterpret_cast<uintptr_t>(s);
    // Entries go by the String's address, not by its characters. The kept text includes the
    // quotes, the colon and the space, which works because the gap does not change during the run.
    KeyEntry& cached = m_keys[((bits >> 4) ^ (bits >> 11)) % kKeyCacheSize];
    if (cached.key != s) {
        KeyText text{cached.text, sizeof cached.text};
        writeQuoted(text, s);
        text.append(':');
        if (withGap)
            text.append(' ');
        if (!text.fits) {
            // The entry's text has been overwritten by now, so its former key must no longer
            // match; this key is written straight to the output instead.
            cached.key = nullptr;
            writeQuoted(m_out, s);
            m_out.append(':');
            if (withGap)
                m_out.append(' ');
            return;
        }
        cached.key = s;
        cached.latin1Count = text.latin1Count;
        cached.length = uint8_t(text.length);
        cached.wide = text.wide;
    }
    m_out.append(cached.text, cached.length);
    // The notes went to KeyText when the text was built, so they are repeated to m_out at each
    // use.
    if (cached.latin1Count)
        m_out.noteLatin1(cached.latin1Count);
    if (cached.wide)
        m_out.noteWide();
}

void JSONStringifier::writeNumber(Atom number)
{
    if (isIntegerAtom(number)) {
        char* p = m_out.reserve(12);
        m_out.commit(std::to_chars(p, p + 12, integerAtomValue(number)).ptr);
        return;
    }
    double d = boxedDoubleValue(number);
    // NaN and the infinities have no JSON form and become null.
    if (!std::isfinite(d)) {
        m_out.append("null", 4);
        return;
    }
    char* p = m_out.reserve(MathUtils::kShortestQuickBytes);
    // A result of 0 means the quick way gave no text; nothing is committed, and the full
    // conversion follows.
    if (size_t n = MathUtils::formatShortestQuick(d, p)) {
        m_out.commit(p + n);
        return;
    }
    NumberText text = MathUtils::convertDoubleToString(d, DoubleToStringMode::Shortest, 0);
    m_out.append(text.data(), text.length());
}

// Out is either m_out or a KeyText; both offer append, reserve, commit and the note calls, so a
// cached key is quoted exactly like a value.
template<class Out> void JSONStringifier::writeQuoted(Out& out, String* s)
{
    out.append('"');
    auto escape = [&](uint8_t c) {
        char e = kEscapes.at[c];
        if (e != 'u') {
            char pair[2] = {'\\', e};
            out.append(pair, 2);
            return;
        }
        // Control characters without a letter of their own end here: 0x1F gives the digits 1 and f
        // after u00.
        static constexpr char kHex[] = "0123456789abcdef";
        char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(u, sizeof u);
    };
    const int32_t n = s->length();
    if (s->is8Bit()) {
        const char* run = reinterpret_cast<const char*>(s->chars8());
        const char* end = run + n;
        for (;;) {
            // Runs of plain bytes are copied in one piece. Below 0x80 the skip stops exactly at
            // the characters that have an entry in kEscapes, so escape does not meet a 0 there;
            // the two must be changed together.
            const char* stop = skipPlainBytes(run, end);
            out.append(run, size_t(stop - run));
            if (stop == end)
                break;
            auto c = static_cast<uint8_t>(*stop);
            if (c >= 0x80)
                appendUtf8(out, c);
            else
                escape(c);
            run = stop + 1;
        }
    } else {
        const char16_t* units = s->chars16();
        for (int32_t i = 0; i < n; ++i) {
            uint32_t c = units[i];
            if (c < 0x80) {
                if (kEscapes.at[c])
                    escape(uint8_t(c));
                else
                    out.append(char(c));
                continue;
            }
            // Only a complete pair is combined, and ++i steps over its second unit: D83D DE00
            // gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A high surrogate at the end or before
            // another kind of unit goes on alone.
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
                c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
            appendUtf8(out, c);
        }
    }
    out.append('"');
}

// The outermost kShallowPathLength open objects are kept in an array, deeper ones in the m_path
// table. An object is on the path only while it is being written, so it may occur twice side by
// side; only a cycle throws.
void JSONStringifier::enterPath(OxmObject* object)
{
    OxmObject** shallowEnd = m_shallowPath + m_shallowPathLength;
    bool onPath = std::find(m_shallowPath, shallowEnd, object) != shallowEnd ||
                  (m_deepPathLength > 0 && m_path->contains(object->atom()));
    if (onPath)
        m_toplevel->throwTypeError(kCyclicError);
    if (m_shallowPathLength < kShallowPathLength) {
        m_shallowPath[m_shallowPathLength++] = object;
        return;
    }
    m_path->add(object->atom(), kTrueAtom);
    ++m_deepPathLength;
}

void JSONStringifier::leavePath(OxmObject* object)
{
    // Objects leave in the reverse order of entering. The table is used only once the array is
    // full, so while it holds something, the innermost object is there.
    if (m_deepPathLength > 0) {
        m_path->remove(object->atom());
        --m_deepPathLength;
        return;
    }
    m_shallowPath[--m_shallowPathLength] = nullptr;
}

JSONStringifier::TypeEntry JSONStringifier::typeEntryOf(OxmObject* object)
{
    Traits* type = object->traits();
    const std::type_info& cppType = typeid(*object);
    // The last match is tried before the whole list. Both the traits and the C++ class must agree,
    // because the entry depends on both: plain follows from the C++ class, while isVector reads
    // the traits too.
    if (m_lastType < m_types.size() && m_types[m_lastType].type == type && m_types[m_lastType].cppType == &cppType)
        return m_types[m_lastType];
    for (uint32_t i = 0; i < m_types.size(); ++i) {
        if (m_types[i].type == type && m_types[i].cppType == &cppType) {
            m_lastType = i;
            return m_types[i];
        }
    }
    // Meeting a new type counts as possible script code: the epoch moves, and answers cached
    // before no longer match.
    mayRunScript();
    Multiname publicToJSON(m_core->namespaces().publicNamespaceSet(), m_toJSONName);
    bool binds = findObjectBinding(object, publicToJSON) != kNoBinding ||
                 (m_tv3 && findObjectBinding(object, Multiname(m_tv3, m_toJSONName)) != kNoBinding);
    Kind kind = dynamic_cast<FunctionObject*>(object) ? Kind::Function
                : object->asArrayObject() || isVector(object) ? Kind::List
                                                             : Kind::Object;
    // The object itself is pushed just before its names, hence the + 1: with 5 items in the list
    // it takes index 5 and its names start at 6. Later types append behind them, so first and
    // count stay valid.
    TypeEntry entry{type, &cppType, m_typeNames->getLength() + 1, 0, binds, isPlainClass(cppType), kind};
    Atom holdType = object->atom();
    m_typeNames->push(&holdType, 1);
    entry.count = appendSealedMembers(m_toplevel, object->atom(), MemberAccess::Readable, m_typeNames);
    m_lastType = uint32_t(m_types.size());
    m_types.push_back(entry);
    return entry;
}

void JSONStringifier::mayRunScript()
{
    ++m_scriptEpoch;
    // The position of each open walk is recorded, not just the innermost, since script code may
    // change the table of any object on the path. A walk with index 0 has not reached an entry and
    // has nothing to record.
    for (WalkStep* w = m_walk; w; w = w->outer) {
        if (w->index > 0)
            w->table->recordEnumerationStep(w->index, w->word, w->integerPass);
    }
}

// The lead depends on the members written, not on those visited: if the first one is undefined and
// left out, the second gets no comma.
void JSONStringifier::writeMember(OxmObject* object, Atom key, Atom value, uint32_t& written)
{
    const bool withGap = !m_gap.empty();
    Prefix prefix{kLeads[withGap][written > 0], withGap ? m_indent.size() : 0};
    if (writeValue(value, key, object, prefix, true))
        ++written;
}

void JSONStringifier::writeDynamicMembers(OxmObject* object, bool plain, uint32_t& written)
{
    int32_t index = 0;
    if (plain) {
        AtomHashtable* table = ownTable(object);
        if (!table)
            return;
        // As next() walks it: the integer keys, then the other enumerable
        // ones, each in block order. The table records the step next() would
        // have recorded before script code runs (mayRunScript) and at the end.
        const uint32_t epoch = m_scriptEpoch;
        // These are good only while the epoch stands, since script code may change the table; the
        // loop leaves as soon as the epoch differs.
        const Atom* entries = table->entryWords();
        const uint32_t words = table->capacityWords();
        const bool dontEnum = table->marksDontEnum();
        WalkStep step{table, 0, 0, true, m_walk};
        // The destructor takes step off the chain on every way out, also by the goto or an
        // exception; otherwise m_walk would point to a dead stack object.
        struct Link {
            WalkStep*& head;
            WalkStep* outer;
            ~Link() { head = outer; }
        } link{m_walk, m_walk};
        m_walk = &step;
        for (int pass = 0; pass < 2; ++pass) {
            const bool integerPass = pass == 0;
            step.integerPass = integerPass;
            for (uint32_t i = 0; i < words; i += 2) {
                const Atom key = entries[i];
                if (!AtomHashtable::isEnumerableKey(key, integerPass, dontEnum))
                    continue;
                // index counts enumerable entries from 1, including those skipped below, while
                // word is the place in the table, where a key and its value take two words. With
                // one integer key and two names the indexes are 1, 2 and 3; if writing the second
                // moves the epoch, nextNameIndex goes on from 2.
                step.index = ++index;
                step.word = i;
                if (!isStringAtom(key) && !isIntegerAtom(key))
                    continue;   // object keys of a dictionary
                writeMember(object, key, table->valueAt(i), written);
                // A value of a type not met before is enough to get here, as typeEntryOf calls
                // mayRunScript.
                if (m_scriptEpoch != epoch)
                    goto handOver;
            }
        }
        if (index > 0)
            table->recordEnumerationStep(step.index, step.word, step.integerPass);
        return;
    }
handOver:
    // Script code may change the table (or run in the enumeration itself):
    // next() finds the way on from the recorded step.
    for (index = object->nextNameIndex(index); index > 0; index = object->nextNameIndex(index)) {
        mayRunScript();
        Atom name = object->nextName(index);
        if (!isStringAtom(name) && !isIntegerAtom(name))
            continue;   // object keys of a dictionary
        writeMember(object, name, object->nextValue(index), written);
    }
}

void JSONStringifier::writeObject(OxmObject* object, const TypeEntry& entry)
{
    enterPath(object);
    const size_t outer = m_indent.size();
    // The members are indented by one more gap; cutting back to outer before the closing brace
    // lines it up with the line on which the object began.
    m_indent += m_gap;
    m_out.append('{');
    uint32_t written = 0;
    // A property list replaces both the declared and the dynamic members, and its order is the
    // order of output. A name that the object lacks reads as undefined and is left out, unless the
    // replacer supplies a value.
    if (m_propertyList) {
        for (uint32_t i = 0; i < m_propertyList->getLength(); ++i) {
            Atom name = m_propertyList->getUintProperty(i);
            if (!isStringAtom(name))
                continue;
            String* key = m_core->strings().internString(atomPointer<String>(name));
            mayRunScript();
            writeMember(object, key->toAtom(), getMemberOrUndefined(object, key), written);
        }
    } else {
        // Declared members come before the dynamic ones. Their names are read by index, because
        // writing a member may append the names of further types to m_typeNames.
        for (uint32_t i = 0; i < entry.count; ++i) {
            Atom name = m_typeNames->getUintProperty(entry.first + i);
            mayRunScript();
            writeMember(object, name, getMemberOrUndefined(object, atomPointer<String>(name)), written);
        }
        writeDynamicMembers(object, entry.plain, written);
    }
    m_indent.resize(outer);
    // With no member written the result is {} without a line break, even if there is a gap.
    if (written > 0 && !m_gap.empty()) {
        m_out.append('\n');
        m_out.append(m_indent.data(), m_indent.size());
    }
    m_out.append('}');
    leavePath(object);
}

void JSONStringifier::writeArray(OxmObject* array, const TypeEntry& entry)
{
    enterPath(array);
    const size_t outer = m_indent.size();
    m_indent += m_gap;
    m_out.append('[');
    const bool withGap = !m_gap.empty();
    // An Array's elements are read without the virtual calls (script code
    // cannot override them); a Vector's through them.
    auto* plainArray = entry.plain ? static_cast<ArrayObject*>(array->asArrayObject()) : nullptr;
    if (!plainArray)
        mayRunScript();
    // The length is read once, so elements added while the list is being written are not visited.
    const uint32_t length = plainArray ? plainArray->getLength() : array->getLengthProperty();
    for (uint32_t i = 0; i < length; ++i) {
        // Interrupts are polled once in 1024 elements, first at index 1023.
        if ((i & 0x3FF) == 0x3FF)
            m_core->pollInterrupts();
        Prefix prefix{kLeads[withGap][i > 0], withGap ? m_indent.size() : 0};
        // An index above kIntAtomMax does not fit an integer atom and travels as a String.
        Atom key = i <= uint32_t(kIntAtomMax) ? makeIntegerAtom(int32_t(i)) : m_core->uintToString(i)->toAtom();
        Atom element;
        if (plainArray) {
            element = plainArray->ArrayObject::getUintProperty(i);
        } else {
            mayRunScript();
            element = array->getUintProperty(i);
        }
        // An element without a JSON form must keep its place, or the later ones would shift: 1,
        // undefined, 3 gives [1,null,3]. writeValue has written nothing in that case, so the
        // prefix is still due.
        if (!writeValue(element, key, array, prefix, false)) {
            writePrefixAndKey(prefix, key, false);
            m_out.append("null", 4);
        }
    }
    m_indent.resize(outer);
    // Each element leaves some text, null at least, so the length decides here and not a count of
    // what was written.
    if (length > 0 && withGap) {
        m_out.append('\n');
        m_out.append(m_indent.data(), m_indent.size());
    }
    m_out.append(']');
    leavePath(array);
}

} // namespace qorex
