// Random value graphs written here (shared values, cycles, objects sharing
// traits, repeated strings, dictionaries, vectors, byte arrays, dates and
// XML) are read by the VM's own AMF3 reader, the one ByteArray.readObject
// runs, into the same graph of script values; what the VM's writer makes
// of those reads back here as the same graph again. Every side is
// described in canonical order (Amf3Describe.h) and must match line for
// line.
//
// Where the VM differs by design, the graphs keep to one side: its reader
// refuses dictionary keys that are neither strings nor objects (an
// ArgumentError; the node cross-check covers the integer 1 and the double
// 1.0 as two keys), and an object vector's element type resolves through
// the runtime's aliases, so its name is not compared.

#include "tests/services/telemetry/Amf3Describe.h"
#include "tests/services/telemetry/Amf3GraphGenerator.h"
#include "tests/services/telemetry/Amf3TestSupport.h"
#include "tests/vm/builtins/amf3/Amf3RoundTrip.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/BuiltinCore.h"

#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/date/DateObject.h"
#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <map>

namespace services::telemetry::test {
namespace {

using namespace qorex;

std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

// Script values in the canonical description of Amf3Describe.h.
class ScriptDescriber {
public:
    explicit ScriptDescriber(OxmCore* core) : m_core(core) { }

    std::string describe(Atom value)
    {
        if (isNullOrUndefinedAtom(value))
            return "n";
        switch (atomTag(value)) {
        case AtomTag::kBoolean:
            return value == kTrueAtom ? "t" : "f";
        case AtomTag::kInteger:
            return "n:" + doubleBits(double(integerAtomValue(value)));
        case AtomTag::kDouble:
            return "n:" + doubleBits(boxedDoubleValue(value));
        case AtomTag::kString:
            return "s:" + hexText(utf8(atomPointer<String>(value)));
        case AtomTag::kObject:
            break;
        default:
            return "?";
        }
        OxmObject* object = atomPointer<OxmObject>(value);
        if (auto seen = m_numbers.find(object); seen != m_numbers.end())
            return "@" + std::to_string(seen->second);
        const uint32_t number = uint32_t(m_numbers.size());
        m_numbers.emplace(object, number);
        return "#" + std::to_string(number) + "=" + body(object);
    }

private:
    using Named = std::vector<std::pair<std::string, Atom>>;
    std::string named(Named entries, const char* separator)
    {
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string out;
        for (size_t i = 0; i < entries.size(); ++i)
            out += (i ? "," : "") + entries[i].first + separator + describe(entries[i].second);
        return out;
    }
    template<class Vector, class Text>
    std::string scalars(char kind, Vector* v, Text text)
    {
        std::string out = std::string("<") + kind + (v->isFixed() ? "!" : "");
        for (uint32_t i = 0; i < v->length(); ++i)
            out += (i ? "," : "") + text(v->getAt(i));
        return out + ">";
    }
    // Enumerable members of 'object' from 'skipBelow' on (an array's dense part is not).
    Named members(OxmObject* object, uint32_t dense)
    {
        Named out;
        for (int32_t index = object->nextNameIndex(0); index > 0; index = object->nextNameIndex(index)) {
            const Atom name = object->nextName(index);
            if (isIntegerAtom(name) && integerAtomValue(name) >= 0 && uint32_t(integerAtomValue(name)) < dense)
                continue;
            out.emplace_back(hexText(utf8(enumeratedNameString(m_core, name))), object->nextValue(index));
        }
        return out;
    }

    std::string body(OxmObject* object)
    {
        if (auto* date = dynamic_cast<DateObject*>(object))
            return "D:" + doubleBits(date->date().getTime());
        if (XMLObject* xml = XMLObject::fromAtom(object->atom()))
            return "x:" + hexText(utf8(xml->toXMLString()));
        if (auto* bytes = dynamic_cast<ByteArrayObject*>(object)) {
            const ByteArrayBuffer& buffer = bytes->array()->buffer();
            return "B:" + hexText(std::string_view(reinterpret_cast<const char*>(buffer.getData()), buffer.getLength()));
        }
        if (auto* v = dynamic_cast<IntVectorObject*>(object))
            return scalars('I', v, [](int32_t e) { return std::to_string(e); });
        if (auto* v = dynamic_cast<UIntVectorObject*>(object))
            return scalars('U', v, [](uint32_t e) { return std::to_string(e); });
        if (auto* v = dynamic_cast<DoubleVectorObject*>(object))
            return scalars('D', v, [](double e) { return doubleBits(e); });
        if (auto* v = dynamic_cast<ObjectVectorObject*>(object)) {
            std::string out = std::string("<O") + (v->isFixed() ? "!" : "") + ";";
            for (uint32_t i = 0; i < v->length(); ++i)
                out += (i ? "," : "") + describe(v->getAt(i));
            return out + ">";
        }
        if (auto* array = dynamic_cast<ArrayObject*>(object)) {
            const uint32_t length = array->getLength();
            const std::string keys = named(members(array, length), "=");
            std::string dense;
            for (uint32_t i = 0; i < length; ++i)
                dense += (i ? "," : "") + describe(array->getUintProperty(i));
            return "[" + keys + "|" + dense + "]";
        }
        if (auto* dictionary = dynamic_cast<DictionaryObject*>(object)) {
            Named entries;
            for (int32_t index = dictionary->nextNameIndex(0); index > 0; index = dictionary->nextNameIndex(index))
                entries.emplace_back(describe(dictionary->nextName(index)), dictionary->nextValue(index));
            return std::string("{") + (dictionary->hasWeakKeys() ? "w" : "") + named(std::move(entries), ":") + "}";
        }
        return "O{" + named(members(object, 0), "=") + "}";
    }

    OxmCore* m_core;
    std::map<const OxmObject*, uint32_t> m_numbers;
};

class Amf3VmCrossCheckTest : public qorex::test::BuiltinCoreTest { };

TEST_P(Amf3VmCrossCheckTest, VmReaderReadsOurGraphsAsWritten)
{
    constexpr int kGraphs = 150;
    GraphKinds kinds;
    kinds.numericDictionaryKeys = false;
    kinds.xmlDocuments = false;
    Amf3GraphGenerator generator(2290, kinds);
    int cyclic = 0;
    for (int i = 0; i < kGraphs; ++i) {
        SCOPED_TRACE("graph " + std::to_string(i));
        Amf3Value graph = generator.value();
        generator.closeCycles();
        Amf3OwnedContext context;
        BytesWriter writer(&context);
        writer.writeValue(graph);
        const std::string wanted = describe(graph, DescribeOrder::Canonical);
        if (wanted.find('@') != std::string::npos)
            ++cyclic;

        ExceptionFrame exceptions(core());
        try {
            const Atom read = qorex::test::amf3ReadBack(toplevel(), writer.bytes);
            // Held while described: describing allocates.
            const void* held[1] = {reinterpret_cast<const void*>(read & ~uintptr_t(7))};
            KKgc::GCRoot root(gc(), held, sizeof(held));
            EXPECT_EQ(ScriptDescriber(core()).describe(read), wanted) << hexOf(writer.bytes);
            // And the other way: the VM's writer, read here.
            const Bytes back = qorex::test::amf3Written(toplevel(), read);
            Amf3OwnedContext reading;
            BytesSource source(&reading, back);
            Amf3Value again;
            ASSERT_TRUE(source->readValue(again)) << hexOf(back);
            EXPECT_EQ(describe(again, DescribeOrder::Canonical), wanted) << hexOf(back);
            reading.readerTables->clearObjects();
        } catch (const ScriptException&) {
            exceptions.beginCatch();
            ADD_FAILURE() << "the VM's reader threw on " << hexOf(writer.bytes) << "\n" << wanted;
        }

        generator.breakAll();
        graph.reset();
    }
    EXPECT_GT(cyclic, 10);
}

QX_CORE_TEST_MODES(Amf3VmCrossCheckTest);

} // namespace
} // namespace services::telemetry::test
