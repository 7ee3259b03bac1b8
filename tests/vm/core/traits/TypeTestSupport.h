#pragma once
// A fixture whose domain holds a small builtin library (Object, int, uint,
// String, Number, Boolean) with the builtin type codes assigned as the
// core assigns them when it loads its library, and whose console output
// is kept for the test.

#include "tests/vm/core/tvx/ParserTestSupport.h"
#include "tests/vm/support/TypeBlockBuilder.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/printer/OutputStream.h"
#include "vm/core/traits/Traits.h"

#include <string>

namespace qorex::test {

// Console output kept in plain memory, which the collector neither scans nor frees.
class ConsoleText final : public OutputStream {
public:
    void writeText(const char* text) override { m_text += text; }
    void writeRun(const char* bytes, int32_t length) override { m_text.append(bytes, size_t(length)); }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

class TypeTest : public ParserTest {
protected:
    void SetUp() override
    {
        TypeBlockBuilder b;
        auto& p = b.pool();
        uint32_t object = p.internPackageQName("", "Object");
        b.addClass({object, 0, 0});
        struct Builtin {
            const char* name;
            BuiltinType code;
        };
        const Builtin builtins[] = {{"int", BuiltinType::Int}, {"uint", BuiltinType::UInt}, {"String", BuiltinType::String},
                                    {"Number", BuiltinType::Number}, {"Boolean", BuiltinType::Boolean}};
        for (const Builtin& builtin : builtins)
            b.addClass({p.internPackageQName("", builtin.name), object, kInstanceSealed | kInstanceFinal});
        PoolObject* pool = parse(b.finish());
        builtinType(pool, 0, BuiltinType::Object);
        for (uint32_t i = 0; i < std::size(builtins); ++i)
            builtinType(pool, i + 1, builtins[i].code);
        core()->setConsoleStream(&m_console);
    }
    void TearDown() override
    {
        core()->setConsoleStream(nullptr);
        ParserTest::TearDown();
    }
    void builtinType(PoolObject* pool, uint32_t classIndex, BuiltinType code)
    {
        Traits* t = instance(pool, classIndex);
        t->setBuiltinType(code);
        core()->setBuiltinType(int32_t(classIndex), t);
    }
    static Traits* instance(PoolObject* pool, uint32_t classIndex)
    {
        return pool->getClassTraits(classIndex)->instanceTraits();
    }
    const std::string& console() const { return m_console.text(); }

    ConsoleText m_console;
};

} // namespace qorex::test
