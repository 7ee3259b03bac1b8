#pragma once
// A core, a plain instance table and helpers for making and reading numeric vectors.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/strings/String.h"

#include <initializer_list>
#include <vector>

namespace qorex::test {

class VectorTest : public CoreTest {
protected:
    template<class Store>
    TypedVectorObject<Store>* make(std::initializer_list<typename Store::Element> values = {}, bool fixed = false)
    {
        auto* v = TypedVectorObject<Store>::create(gc(), table(), nullptr);
        for (auto value : values)
            v->setAt(v->length(), value);
        v->setFixed(fixed);
        return v;
    }
    IntVectorObject* ints(std::initializer_list<int32_t> values = {}, bool fixed = false)
    {
        return make<IntVectorStore>(values, fixed);
    }
    DoubleVectorObject* doubles(std::initializer_list<double> values = {}, bool fixed = false)
    {
        return make<DoubleVectorStore>(values, fixed);
    }
    template<class Store>
    static std::vector<typename Store::Element> elementsOf(TypedVectorObject<Store>* v)
    {
        std::vector<typename Store::Element> out;
        for (uint32_t i = 0; i < v->length(); ++i)
            out.push_back(v->getAt(i));
        return out;
    }
    Atom str(const char* text) { return Atom(core()->strings().internStringLatin1(text)) | AtomTag::kString; }
    Atom num(double value) { return core()->doubleToAtom(value); }
    // A fresh instance table, held by the vector made with it: no type, so no dynamic properties.
    DispatchTable* table() { return DispatchTable::create(gc(), nullptr, nullptr, nullptr, 0); }
};

} // namespace qorex::test
