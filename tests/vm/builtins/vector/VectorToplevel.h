#pragma once
// A Toplevel over the small builtin block whose vector classes (ids 10 to
// 14) are the real class objects, and helpers to apply, construct and call them.

#include "tests/vm/builtins/vector/ClassCalls.h"
#include "tests/vm/builtins/vector/VectorNatives.h"
#include "tests/vm/core/toplevel/MiniToplevel.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/traits/Traits.h"

#include <vector>

namespace qorex::test {

class VectorToplevelTest : public MiniToplevelTest {
protected:
    // The codes the core gives the builtin types when it loads the library.
    void SetUp() override
    {
        MiniToplevelTest::SetUp();
        const std::pair<BuiltinClassId, BuiltinType> codes[] = {
            {BuiltinClassId::Object, BuiltinType::Object}, {BuiltinClassId::Int, BuiltinType::Int},
            {BuiltinClassId::Uint, BuiltinType::UInt},     {BuiltinClassId::Number, BuiltinType::Number},
            {BuiltinClassId::String, BuiltinType::String}, {BuiltinClassId::Boolean, BuiltinType::Boolean}};
        for (auto [id, code] : codes)
            instanceTraitsOf(id)->setBuiltinType(code);
    }
    void addNativeClasses(std::vector<NativeClassEntry>& classes) override
    {
        addNative(classes, BuiltinClassId::Array, sizeof(ClassClosure), sizeof(ArrayObject));
        addVectorNatives(classes);
    }
    ClassClosure* makeNativeClass(int32_t id, DispatchTable* cvtable, ClassClosure*) override
    {
        return makeVectorClass(BuiltinClassId(id), cvtable);
    }

    VectorClass* vectorClass() { return static_cast<VectorClass*>(classOf(BuiltinClassId::Vector)); }
    ClassClosure* classOf(BuiltinClassId id) { return m_toplevel->getBuiltinClass(id); }
    // Vector.<args...>
    Atom apply(std::vector<Atom> args)
    {
        args.insert(args.begin(), vectorClass()->atom());
        return vectorClass()->applyTypeArgs(int32_t(args.size() - 1), args.data());
    }
    ClassClosure* applied(ClassClosure* element)
    {
        return atomPointer<OxmObject>(apply({element ? element->atom() : kNullObjectAtom}))->asClassClosure();
    }
    static Atom construct(ClassClosure* cls, std::vector<Atom> args) { return constructClass(cls, std::move(args)); }
    static Atom call(ClassClosure* cls, std::vector<Atom> args) { return callClass(cls, std::move(args)); }
    // A plain instance of a builtin class.
    OxmObject* instanceOf(BuiltinClassId id)
    {
        ClassClosure* cls = classOf(id);
        return OxmObject::create(gc(), cls->ivtable(), cls->prototype());
    }
    // A real Array of 'values' (rest arguments).
    ArrayObject* array(std::vector<Atom> values)
    {
        ClassClosure* cls = classOf(BuiltinClassId::Array);
        return ArrayObject::createFromAtoms(gc(), cls->ivtable(), cls->prototype(), values.data(), uint32_t(values.size()));
    }
    Atom str(const char* text) { return Atom(core()->strings().internStringLatin1(text)) | AtomTag::kString; }
};

} // namespace qorex::test
