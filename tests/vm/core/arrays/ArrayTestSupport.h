#pragma once
// A core whose domain holds Object and a dynamic Array class with the
// native size of ArrayObject, a dispatch table for Array instances (held in
// root memory) and helpers that read an array as text.

#include "tests/vm/core/traits/TypeBlockBuilder.h"
#include "vm/core/arrays/ArrayMaker.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/pool/PoolObject.h"

#include <string>
#include <vector>

namespace qorex::test {

class ArrayTest : public ParserTest {
protected:
    void SetUp() override
    {
        TypeBlockBuilder b;
        auto& p = b.pool();
        uint32_t object = p.internPackageQName("", "Object");
        b.addClass({object, 0, 0});
        b.addClass({p.internPackageQName("", "Array"), object, 0});
        NativeInitializer natives(core(), nullptr, nullptr, 0, 2);
        NativeClassEntry entries[2];
        entries[0].classIndex = 1;
        entries[0].instanceSize = uint16_t(sizeof(ArrayObject));
        natives.fillInClasses(entries);
        PoolObject* pool = parseBytes(tvx::writeBlock(b.finish()), &natives);
        natives.release();
        Traits* traits = pool->getClassTraits(1)->instanceTraits();
        traits->resolveSignatures(PoolChecks::Raise);
        m_roots = static_cast<Roots*>(gc()->allocRootMemory(sizeof(Roots)));
        m_roots->vtable = DispatchTable::create(gc(), traits, nullptr, nullptr, 0);
        Traits* objectTraits = pool->getClassTraits(0)->instanceTraits();
        objectTraits->resolveSignatures(PoolChecks::Raise);
        m_roots->objectVtable = DispatchTable::create(gc(), objectTraits, nullptr, nullptr, 0);
    }
    void TearDown() override
    {
        gc()->freeRootMemory(m_roots);
        ParserTest::TearDown();
    }

    ArrayObject* newArray(uint32_t capacity = 0) { return ArrayObject::create(gc(), m_roots->vtable, nullptr, capacity); }
    ArrayObject* arrayOf(const std::vector<Atom>& values)
    {
        return ArrayObject::createFromAtoms(gc(), m_roots->vtable, nullptr, values.data(), uint32_t(values.size()));
    }
    ArrayObject* intArray(const std::vector<int32_t>& values)
    {
        std::vector<Atom> atoms;
        for (int32_t v : values)
            atoms.push_back(core()->intToAtom(v));
        return arrayOf(atoms);
    }
    ArrayMaker maker() { return {gc(), m_roots->vtable, nullptr}; }
    // A plain dynamic object.
    OxmObject* newObject() { return OxmObject::create(gc(), m_roots->objectVtable, nullptr); }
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
    struct Roots {
        DispatchTable* vtable;
        DispatchTable* objectVtable;
    };
    Roots* m_roots = nullptr;
};

} // namespace qorex::test
