#include "vm/builtins/json/JSONStringifier.h"

#include "vm/builtins/json/JSONPlainBytes.h"
#include "vm/builtins/json/JSONValues.h"
#include "vm/builtins/typedesc/SealedMembers.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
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
#include "vm/core/traits/Traits.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qorex {

namespace {

constexpr int32_t kCyclicError = 1129;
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

// Appends the UTF-8 form of UTF-16 units: pairs combined, a lone surrogate
// as its three-byte form.
template<class Out>
void appendUtf8(Out& out, uint32_t c)
{
    if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

struct StdStringOut {
    std::string& s;
    void append(char c) { s.push_back(c); }
};

} // namespace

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
    }
}

String* JSONStringifier::stringify(Atom value)
{
    OxmObject* holder = newJSONObject(m_toplevel);
    Atom emptyKey = m_core->strings().internConstantString("")->toAtom();
    holder->setAtomProperty(emptyKey, value);
    if (!writeValue(value, emptyKey, holder, Prefix{{}, 0}, false))
        return nullptr;
    return m_out.toString(m_core);
}

String* JSONStringifier::keyString(Atom key)
{
    return isIntegerAtom(key) ? m_core->intToString(integerAtomValue(key)) : atomPointer<String>(key);
}

Atom JSONStringifier::findToJSON(Atom value)
{
    if (isObjectAtom(value)) {
        auto* object = atomPointer<OxmObject>(value);
        if (!typeEntryOf(object).bindsToJSON)
            return getDynamicMemberOrUndefined(object, m_toJSONName);
        Atom f;
        if (m_tv3 && getBoundMember(object, m_toJSONName, m_tv3, &f))
            return f;
        return getMemberOrUndefined(object, m_toJSONName);
    }
    if (!isNumberAtom(value) && !isBooleanAtom(value) && !isStringAtom(value))
        return kUndefinedAtom;
    OxmObject* prototype = m_toplevel->toPrototype(value);
    if (!prototype)
        return kUndefinedAtom;
    if (!typeEntryOf(prototype).bindsToJSON)
        return getDynamicMemberOrUndefined(prototype, m_toJSONName);
    return getMemberOrUndefined(prototype, m_toJSONName);
}

Atom JSONStringifier::applyToJSON(Atom value, Atom key)
{
    Atom f = findToJSON(value);
    if (!isObjectAtom(f) || !dynamic_cast<FunctionObject*>(atomPointer<OxmObject>(f)))
        return value;
    Atom argv[2] = {value, keyString(key)->toAtom()};
    return atomPointer<OxmObject>(f)->call(1, argv);
}

bool JSONStringifier::writeValue(Atom value, Atom key, OxmObject* holder, const Prefix& prefix, bool asMember)
{
    m_core->stackOverflowCheck();
    if (!isNullOrUndefinedAtom(value))
        value = applyToJSON(value, key);
    if (m_replacer) {
        Atom argv[3] = {holder->atom(), keyString(key)->toAtom(), value};
        value = m_replacer->call(2, argv);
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
        writeQuoted(atomPointer<String>(value));
        return true;
    case AtomTag::kObject: {
        auto* object = atomPointer<OxmObject>(value);
        if (dynamic_cast<FunctionObject*>(object))
            return false;
        writePrefixAndKey(prefix, key, asMember);
        if (object->asArrayObject() || isVector(object))
            writeArray(object);
        else
            writeObject(object);
        return true;
    }
    default:   // undefined, namespaces and the other specials
        return false;
    }
}

void JSONStringifier::writePrefixAndKey(const Prefix& prefix, Atom key, bool asMember)
{
    m_out.append(prefix.lead.data(), prefix.lead.size());
    m_out.append(m_indent.data(), prefix.indent);
    if (!asMember)
        return;
    writeQuoted(keyString(key));
    m_out.append(':');
    if (!m_gap.empty())
        m_out.append(' ');
}

void JSONStringifier::writeNumber(Atom number)
{
    char digits[16];
    if (isIntegerAtom(number)) {
        auto r = std::to_chars(digits, digits + sizeof digits, integerAtomValue(number));
        m_out.append(digits, size_t(r.ptr - digits));
        return;
    }
    double d = boxedDoubleValue(number);
    if (!std::isfinite(d)) {
        m_out.append("null", 4);
        return;
    }
    NumberText text = MathUtils::convertDoubleToString(d, DoubleToStringMode::Shortest, 0);
    m_out.append(text.data(), text.length());
}

void JSONStringifier::writeQuoted(String* s)
{
    m_out.append('"');
    auto escape = [&](uint8_t c) {
        char e = kEscapes.at[c];
        m_out.append('\\');
        if (e != 'u') {
            m_out.append(e);
            return;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        char u[5] = {'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        m_out.append(u, sizeof u);
    };
    const int32_t n = s->length();
    if (s->is8Bit()) {
        const char* run = reinterpret_cast<const char*>(s->chars8());
        const char* end = run + n;
        for (;;) {
            const char* stop = skipPlainBytes(run, end);
            m_out.append(run, size_t(stop - run));
            if (stop == end)
                break;
            auto c = static_cast<uint8_t>(*stop);
            if (c >= 0x80)
                appendUtf8(m_out, c);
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
                    m_out.append(char(c));
                continue;
            }
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
                c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
            appendUtf8(m_out, c);
        }
    }
    m_out.append('"');
}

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
    if (m_deepPathLength > 0) {
        m_path->remove(object->atom());
        --m_deepPathLength;
        return;
    }
    m_shallowPath[--m_shallowPathLength] = nullptr;
}

const JSONStringifier::TypeEntry& JSONStringifier::typeEntryOf(OxmObject* object)
{
    Traits* type = object->traits();
    for (const TypeEntry& e : m_types) {
        if (e.type == type)
            return e;
    }
    Multiname publicToJSON(m_core->publicNamespaceSet(), m_toJSONName);
    bool binds = findObjectBinding(object, publicToJSON) != kNoBinding ||
                 (m_tv3 && findObjectBinding(object, Multiname(m_tv3, m_toJSONName)) != kNoBinding);
    TypeEntry entry{type, m_typeNames->getLength() + 1, 0, binds};
    Atom holdType = object->atom();
    m_typeNames->push(&holdType, 1);
    entry.count = appendSealedMembers(m_toplevel, object->atom(), MemberAccess::Readable, m_typeNames);
    m_types.push_back(entry);
    return m_types.back();
}

void JSONStringifier::writeMember(OxmObject* object, Atom key, Atom value, uint32_t& written)
{
    static constexpr std::string_view kLeads[2][2] = {{"", ","}, {"\n", ",\n"}};
    const bool withGap = !m_gap.empty();
    Prefix prefix{kLeads[withGap][written > 0], withGap ? m_indent.size() : 0};
    if (writeValue(value, key, object, prefix, true))
        ++written;
}

void JSONStringifier::writeObject(OxmObject* object)
{
    enterPath(object);
    const size_t outer = m_indent.size();
    m_indent += m_gap;
    m_out.append('{');
    uint32_t written = 0;
    if (m_propertyList) {
        for (uint32_t i = 0; i < m_propertyList->getLength(); ++i) {
            Atom name = m_propertyList->getUintProperty(i);
            if (!isStringAtom(name))
                continue;
            String* key = m_core->strings().internString(atomPointer<String>(name));
            writeMember(object, key->toAtom(), getMemberOrUndefined(object, key), written);
        }
    } else {
        const TypeEntry entry = typeEntryOf(object);
        for (uint32_t i = 0; i < entry.count; ++i) {
            Atom name = m_typeNames->getUintProperty(entry.first + i);
            writeMember(object, name, getMemberOrUndefined(object, atomPointer<String>(name)), written);
        }
        for (int32_t index = object->nextNameIndex(0); index > 0; index = object->nextNameIndex(index)) {
            Atom name = object->nextName(index);
            if (!isStringAtom(name) && !isIntegerAtom(name))
                continue;   // object keys of a dictionary
            writeMember(object, name, object->nextValue(index), written);
        }
    }
    m_indent.resize(outer);
    if (written > 0 && !m_gap.empty()) {
        m_out.append('\n');
        m_out.append(m_indent.data(), m_indent.size());
    }
    m_out.append('}');
    leavePath(object);
}

void JSONStringifier::writeArray(OxmObject* array)
{
    enterPath(array);
    const size_t outer = m_indent.size();
    m_indent += m_gap;
    m_out.append('[');
    const bool withGap = !m_gap.empty();
    const uint32_t length = array->getLengthProperty();
    for (uint32_t i = 0; i < length; ++i) {
        if ((i & 0x3FF) == 0x3FF)
            m_core->pollInterrupts();
        static constexpr std::string_view kLeads[2][2] = {{"", ","}, {"\n", ",\n"}};
        Prefix prefix{kLeads[withGap][i > 0], withGap ? m_indent.size() : 0};
        Atom key = i <= uint32_t(kIntAtomMax) ? makeIntegerAtom(int32_t(i)) : m_core->uintToString(i)->toAtom();
        if (!writeValue(array->getUintProperty(i), key, array, prefix, false)) {
            writePrefixAndKey(prefix, key, false);
            m_out.append("null", 4);
        }
    }
    m_indent.resize(outer);
    if (length > 0 && withGap) {
        m_out.append('\n');
        m_out.append(m_indent.data(), m_indent.size());
    }
    m_out.append(']');
    leavePath(array);
}

} // namespace qorex
