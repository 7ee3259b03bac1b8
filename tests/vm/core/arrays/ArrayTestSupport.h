#pragma once
// A core whose domain holds the Array test types, and helpers that make
// arrays and read them as text.

#include "tests/vm/core/arrays/ArrayTypes.h"
#include "tests/vm/core/tvx/ParserTestSupport.h"
#include "tests/vm/support/KeptAtoms.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <memory>
#include <string>
#include <vector>

namespace qorex::test {

class ArrayTest : public ParserTest {
protected:
    void SetUp() override
    {
        m_types = std::make_unique<ArrayTypes>(core(), gc(), m_domain->domain());
        m_kept = std::make_unique<KeptAtoms>(gc());
    }
    void TearDown() override
    {
        m_kept.reset();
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
    // Kept for the test: argument lists of these are std::vectors.
    Atom num(double v) { return m_kept->keep(core()->doubleToAtom(v)); }
    Atom str(const char* text) { return m_kept->keep(Atom(core()->strings().newStringLatin1(text)) | AtomTag::kString); }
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
    std::unique_ptr<KeptAtoms> m_kept;
};

} // namespace qorex::test
