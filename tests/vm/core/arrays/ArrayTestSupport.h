#pragma once
// A core whose domain holds the Array test types, and helpers that make
// arrays and read them as text.

#include "tests/vm/core/arrays/ArrayTypes.h"
#include "tests/vm/core/tvx/ParserTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace qorex::test {

class ArrayTest : public ParserTest {
protected:
    void SetUp() override { m_types = std::make_unique<ArrayTypes>(core(), gc(), m_domain->domain()); }
    void TearDown() override
    {
        m_types.reset();
        ParserTest::TearDown();
    }

    ArrayObject* newArray(uint32_t capacity = 0)
    {
        return ArrayObject::create(gc(), m_types->arrayTable(), nullptr, capacity);
    }
    ArrayObject* arrayOf(const std::vector<Atom>& values)
    {
        return ArrayObject::createFromAtoms(gc(), m_types->arrayTable(), nullptr, values.data(), uint32_t(values.size()));
    }
    ArrayObject* intArray(const std::vector<int32_t>& values)
    {
        std::vector<Atom> atoms;
        for (int32_t v : values)
            atoms.push_back(core()->intToAtom(v));
        return arrayOf(atoms);
    }
    ArrayMaker maker() { return m_types->maker(); }
    // A plain dynamic object.
    OxmObject* newObject() { return OxmObject::create(gc(), m_types->objectTable(), nullptr); }
    Atom num(double v) { return core()->doubleToAtom(v); }
    Atom str(const char* text) { return Atom(core()->newStringLatin1(text)) | AtomTag::kString; }
    std::string text(Atom a) { return utf8Of(core()->atomToString(a)); }
    // "a,b,,c": every index below the length, holes empty.
    std::string elements(OxmObject* o)
    {
        std::string out;
        uint32_t n = o->getLengthProperty();
        for (uint32_t i = 0; i < n; ++i) {
            if (i)
                out += ",";
            if (o->hasUintProperty(i))
                out += text(o->getUintProperty(i));
        }
        return out;
    }

private:
    std::unique_ptr<ArrayTypes> m_types;
};

} // namespace qorex::test
