/*
 * Collects class descriptions into a TVX block that a test parses, and gives tests a domain where
 * the basic types exist already. A test interns names through the pool, passes the resulting
 * indices to the builder class by class, and finishes the block once with a script that defines
 * them. Class indices follow the order of the calls, and the fixture relies on that when it finds
 * the parsed types again to give them their builtin codes. The fixture's library must be parsed
 * before a test's own block, whose classes name Object and the value types.
 */
#pragma once
// Blocks of classes for the type tests, written with the TVX writer, and a
// fixture whose domain holds a small builtin library (Object, int, uint,
// String, Number, Boolean) with the builtin type codes assigned as the
// core assigns them when it loads its library.

#include "tests/vm/core/tvx/ParserTestSupport.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/printer/OutputStream.h"
#include "vm/core/traits/Traits.h"

#include <string>
#include <vector>

namespace qorex::test {

// Names and types are passed as indices into this builder's own pool, so an index from one builder
// means nothing in another.
class TypeBlockBuilder {
public:
    struct ClassSpec {
        // Not explicit, so that tests can write a class as a brace list such as {name, base}. The
        // default is a sealed class; a dynamic one has to pass flags 0.
        ClassSpec(uint32_t name, uint32_t superName = 0, uint8_t flags = kInstanceSealed,
                  std::vector<uint32_t> interfaces = {}, std::vector<tvx::Trait> traits = {})
            : name(name), superName(superName), flags(flags), interfaces(std::move(interfaces)), traits(std::move(traits))
        {
        }
        uint32_t name;   // multiname indices
        uint32_t superName;
        uint8_t flags;
        std::vector<uint32_t> interfaces;
        std::vector<tvx::Trait> traits;
        // Not a constructor argument: it stays 0 unless the caller sets it on the spec.
        uint32_t protectedNs = 0;
    };

    TypeBlockBuilder() : m_pool(m_block.pool) { }
    tvx::PoolBuilder& pool() { return m_pool; }
    tvx::Block& block() { return m_block; }

    // A method with a body (max_stack 1, one local, scopes 0..1, "returnvoid").
    uint32_t method(uint32_t returnType = 0, std::vector<uint32_t> params = {}, uint8_t flags = 0)
    {
        tvx::MethodInfo m;
        m.returnType = returnType;
        m.paramTypes = std::move(params);
        m.flags = flags;
        // Taken before the push, when the count is still the index the new method will get; the
        // body has to carry that same index.
        uint32_t id = uint32_t(m_block.methods.size());
        m_block.methods.push_back(m);
        m_block.bodies.push_back({id, 1, 1, 0, 1, {0x47}, {}, {}});
        return id;
    }
    // An interface's method: no body.
    uint32_t bodilessMethod()
    {
        m_block.methods.push_back({});
        return uint32_t(m_block.methods.size() - 1);
    }
    uint32_t addClass(const ClassSpec& spec, std::vector<tvx::Trait> classTraits = {})
    {
        // Each class uses two methods, the instance initializer and then the class initializer. In
        // a fresh builder the first class gets methods 0 and 1, the second 2 and 3.
        bool isInterface = spec.flags & kInstanceInterface;
        tvx::InstanceInfo instance;
        instance.name = spec.name;
        instance.superName = spec.superName;
        instance.flags = spec.flags;
        instance.protectedNs = spec.protectedNs;
        instance.interfaces = spec.interfaces;
        instance.iinit = isInterface ? bodilessMethod() : method();
        instance.traits = spec.traits;
        m_block.instances.push_back(instance);
        // The class initializer has a body even for an interface; just the instance initializer
        // goes without one there.
        m_block.classes.push_back({method(), std::move(classTraits)});
        m_names.push_back(spec.name);
        return uint32_t(m_block.instances.size() - 1);
    }
    static tvx::Trait trait(uint32_t name, TraitKind kind, uint32_t methodOrType = 0, uint8_t attributes = 0)
    {
        tvx::Trait t;
        t.name = name;
        t.kind = kind;
        t.attributes = attributes;
        // One argument serves two fields: it is a type name for slots and constants, and a method
        // index for the other kinds. Class traits need a class index instead, and finish() writes
        // those itself.
        if (kind == TraitKind::Slot || kind == TraitKind::Const)
            t.typeName = methodOrType;
        else
            t.method = methodOrType;
        return t;
    }
    // Adds the script that defines every class and returns the block.
    const tvx::Block& finish()
    {
        // Call it once, after the last addClass: each call appends another script that defines all
        // the classes again.
        std::vector<tvx::Trait> traits;
        for (uint32_t i = 0; i < m_names.size(); ++i) {
            tvx::Trait t;
            t.name = m_names[i];
            t.kind = TraitKind::Class;
            t.classIndex = i;
            traits.push_back(t);
        }
        m_block.scripts.push_back({method(), traits});
        return m_block;
    }

private:
    // Must be declared before m_pool, which is constructed on this block's pool; members are
    // initialized in the order of their declaration.
    tvx::Block m_block;
    tvx::PoolBuilder m_pool;
    std::vector<uint32_t> m_names;
};

// Console output kept in plain memory, which the collector neither scans nor frees.
class ConsoleText final : public OutputStream {
public:
    void writeText(const char* text) override { m_text += text; }
    // Takes the length as given, so the run may hold zero bytes and needs no terminator. The
    // length must not be negative, since the cast would turn it into a huge size.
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
        // Object has no base and no flags, which leaves it dynamic, and it comes first so that it
        // is class 0.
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
        // The block's class order drives the codes: Object is class 0 and entry i of the table is
        // class i + 1, so int is class 1 and Boolean class 5.
        builtinType(pool, 0, BuiltinType::Object);
        for (uint32_t i = 0; i < std::size(builtins); ++i)
            builtinType(pool, i + 1, builtins[i].code);
        core()->setConsoleStream(&m_console);
    }
    void TearDown() override
    {
        // Detached first, so that the base's teardown has no stream of this fixture left to write
        // to.
        core()->setConsoleStream(nullptr);
        ParserTest::TearDown();
    }
    void builtinType(PoolObject* pool, uint32_t classIndex, BuiltinType code)
    {
        // The code goes both onto the type and into the core's table, with the class index as the
        // table index.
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
