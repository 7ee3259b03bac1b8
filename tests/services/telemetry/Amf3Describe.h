#pragma once
// A value graph as one line of text, to compare graphs across codecs: the
// same line means the same kinds, contents and sharing. Complex values are
// numbered in the order of the walk ("#k=" at the first visit, "@k" after),
// so a cycle or a shared value shows as a back-reference.
//
//   n t f              null (and undefined, which writers send as null), true, false
//   i:<decimal>        an integer (Numbers mode: n:<double bits>)
//   d:<bits>           a double, its 8 big-endian bytes in hex
//   s:<hex>            a string, its UTF-8 bytes in hex
//   x:<hex> X:<hex>    XML, an XML document
//   D:<bits>           a date
//   [k=v,...|v,...]    an array: associative entries, then dense values
//   {w?k:v,...}        a dictionary (w: weak keys)
//   <I!?v,...>         vectors I (int), U (uint), D (double); ! fixed
//   <O!?<hex>;v,...>   an object vector with its type name
//   B:<hex>            a byte array
//   O<hex>{k=v,...}    an object of a class: sealed and dynamic members
//
// Wire order walks entries as they were written; Canonical order sorts the
// associative entries, members and dictionary entries by their text (for a
// codec whose tables enumerate in another order) and writes every number
// as n:<double bits> and leaves object vectors' type names out.

#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Dictionary.h"
#include "services/telemetry/amf3/Amf3Kinds.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Traits.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace services::telemetry::test {

enum class DescribeOrder { Wire, Canonical };

inline std::string hexText(std::string_view bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string doubleBits(double d)
{
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(d)));
    return text;
}

class Amf3Describer {
public:
    explicit Amf3Describer(DescribeOrder order) : m_order(order) { }

    std::string describe(const Amf3Value& value)
    {
        switch (value.kind()) {
        case amf3::kUndefined:
        case amf3::kNull:
        case amf3::kNone:
            return "n";
        case amf3::kTrue:
            return "t";
        case amf3::kFalse:
            return "f";
        case amf3::kInteger:
            return canonical() ? "n:" + doubleBits(value.asInt()) : "i:" + std::to_string(value.asInt());
        case amf3::kDouble:
            return (canonical() ? "n:" : "d:") + doubleBits(value.asDouble());
        case amf3::kString:
            return "s:" + hexText(value.asString());
        default:
            break;
        }
        Amf3Counted* object = value.asCounted();
        if (auto seen = m_numbers.find(object); seen != m_numbers.end())
            return "@" + std::to_string(seen->second);
        const uint32_t number = uint32_t(m_numbers.size());
        m_numbers.emplace(object, number);
        return "#" + std::to_string(number) + "=" + body(value);
    }

private:
    bool canonical() const { return m_order == DescribeOrder::Canonical; }
    std::string joined(std::vector<std::string> parts, bool sort)
    {
        if (sort)
            std::sort(parts.begin(), parts.end());
        std::string out;
        for (size_t i = 0; i < parts.size(); ++i)
            out += (i ? "," : "") + parts[i];
        return out;
    }
    template<class Vector>
    std::string scalars(char kind, Vector* v)
    {
        std::vector<std::string> parts;
        for (uint32_t i = 0; i < v->count(); ++i) {
            if constexpr (std::is_same_v<Vector, Amf3DoubleVector>)
                parts.push_back(doubleBits(v->at(i)));
            else
                parts.push_back(std::to_string(v->at(i)));
        }
        return std::string("<") + kind + (v->isFixed() ? "!" : "") + joined(parts, false) + ">";
    }

    std::string body(const Amf3Value& value)
    {
        switch (value.kind()) {
        case amf3::kXml:
        case amf3::kXmlDocument:
            return (value.asXml()->isDocument() ? "X:" : "x:") + hexText(value.asXml()->text());
        case amf3::kDate:
            return "D:" + doubleBits(value.asDate()->milliseconds());
        case amf3::kByteArray: {
            Amf3ByteArray* bytes = value.asByteArray();
            return "B:" + hexText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        }
        case amf3::kIntVector:
            return scalars('I', value.asIntVector());
        case amf3::kUintVector:
            return scalars('U', value.asUintVector());
        case amf3::kDoubleVector:
            return scalars('D', value.asDoubleVector());
        case amf3::kObjectVector: {
            Amf3ObjectVector* v = value.asObjectVector();
            std::vector<std::string> parts;
            for (uint32_t i = 0; i < v->count(); ++i)
                parts.push_back(describe((*v)[i]));
            // A script runtime resolves element types through its aliases:
            // canonical descriptions leave the name out.
            return std::string("<O") + (v->isFixed() ? "!" : "") + (canonical() ? "" : hexText(v->typeName())) + ";" + joined(parts, false) + ">";
        }
        case amf3::kArray:
            return array(value.asArray());
        case amf3::kDictionary:
            return dictionary(value.asDictionary());
        case amf3::kObject:
            return object(value.asObject());
        default:
            return "?";
        }
    }

    // Named entries, sorted by name first in canonical order so that the
    // walk (and so the numbering) does not depend on a table's order.
    using Named = std::vector<std::pair<std::string, Amf3Value>>;
    std::string named(Named entries, const char* separator)
    {
        if (canonical())
            std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> parts;
        for (auto& [name, value] : entries)
            parts.push_back(name + separator + describe(value));
        return joined(parts, false);
    }

    std::string array(Amf3Array* array)
    {
        Named associative;
        while (const std::string* key = array->nextKey()) {
            Amf3Value v;
            array->readAssociativeValue(v);
            associative.emplace_back(hexText(*key), std::move(v));
        }
        const std::string keys = named(std::move(associative), "=");
        std::vector<std::string> dense;
        array->rewindDense();
        Amf3Value v;
        while (array->readDense(v))
            dense.push_back(describe(v));
        array->rewindDense();
        return "[" + keys + "|" + joined(dense, false) + "]";
    }

    // Keys are described as they come (scalars in canonical comparisons).
    std::string dictionary(Amf3Dictionary* dictionary)
    {
        Named entries;
        dictionary->forEach([&](const Amf3Value& key, const Amf3Value& value) { entries.emplace_back(describe(key), value); });
        return std::string("{") + (dictionary->weakKeys() ? "w" : "") + named(std::move(entries), ":") + "}";
    }

    std::string object(Amf3Object* object)
    {
        const Amf3Traits* traits = object->traits();
        Named members;
        if (auto* anonymous = dynamic_cast<Amf3AnonymousObject*>(object)) {
            for (uint32_t i = 0; i < traits->memberCount(); ++i)
                members.emplace_back(hexText(*traits->memberName(i)), anonymous->sealedValue(i));
            for (uint32_t i = 0; i < anonymous->dynamicCount(); ++i)
                members.emplace_back(hexText(anonymous->dynamicName(i)), anonymous->dynamicValue(i));
        }
        return "O" + hexText(traits->className()) + "{" + named(std::move(members), "=") + "}";
    }

    DescribeOrder m_order;
    std::map<const Amf3Counted*, uint32_t> m_numbers;
};

inline std::string describe(const Amf3Value& value, DescribeOrder order = DescribeOrder::Wire)
{
    return Amf3Describer(order).describe(value);
}

} // namespace services::telemetry::test
