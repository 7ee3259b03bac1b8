#include "tools/tvx/BlockValidator.h"

#include <set>
#include <string_view>
#include <vector>

#include "tools/tvx/TvxBlock.h"

namespace qorex::tvx {

namespace {

// Pool sizes as the reader sees them: entry count + 1.
struct Limits {
    uint32_t ints, uints, doubles, strings, namespaces, namespaceSets, multinames;
    uint32_t methods, metadata, classes;
};

struct ProblemFound {
    BlockProblem problem;
};

class Validator {
public:
    explicit Validator(const Block& block)
        : m_block(block)
    {
        const ConstantPool& p = block.pool;
        auto size = [](const auto& entries) { return static_cast<uint32_t>(entries.size() + 1); };
        m_limits = {size(p.ints), size(p.uints), size(p.doubles), size(p.strings), size(p.namespaces),
                    size(p.namespaceSets), size(p.multinames), static_cast<uint32_t>(block.methods.size()),
                    static_cast<uint32_t>(block.metadata.size()), static_cast<uint32_t>(block.instances.size())};
    }

    void run()
    {
        checkHeader();
        checkPool();
        for (uint32_t i = 0; i < m_block.methods.size(); ++i)
            checkMethod(i, m_block.methods[i]);
        for (uint32_t i = 0; i < m_block.metadata.size(); ++i)
            checkMetadata(i, m_block.metadata[i]);
        for (uint32_t i = 0; i < m_block.instances.size(); ++i)
            checkInstance(i, m_block.instances[i]);
        m_part = BlockPart::Class;
        if (m_block.classes.size() != m_block.instances.size())
            fail(0, "class count " + std::to_string(m_block.classes.size()) + " differs from instance count "
                        + std::to_string(m_block.instances.size()));
        for (uint32_t i = 0; i < m_block.classes.size(); ++i) {
            m_index = i;
            checkMethodIndex(m_block.classes[i].cinit, "cinit");
            checkTraits(m_block.classes[i].traits);
        }
        m_part = BlockPart::Script;
        for (uint32_t i = 0; i < m_block.scripts.size(); ++i) {
            m_index = i;
            checkMethodIndex(m_block.scripts[i].init, "init");
            checkTraits(m_block.scripts[i].traits);
        }
        std::set<uint32_t> methodsWithBodies;
        for (uint32_t i = 0; i < m_block.bodies.size(); ++i) {
            checkBody(i, m_block.bodies[i]);
            if (!methodsWithBodies.insert(m_block.bodies[i].method).second)
                fail(i, "method " + std::to_string(m_block.bodies[i].method) + " has a second body");
        }
    }

private:
    [[noreturn]] void fail(uint32_t index, std::string message)
    {
        throw ProblemFound {BlockProblem {m_part, index, std::move(message)}};
    }
    [[noreturn]] void fail(std::string message) { fail(m_index, std::move(message)); }

    void checkIndex(uint32_t index, uint32_t limit, std::string_view what)
    {
        if (index >= limit)
            fail(std::string(what) + " index " + std::to_string(index) + " is out of range " + std::to_string(limit));
    }

    void checkNonZeroIndex(uint32_t index, uint32_t limit, std::string_view what)
    {
        if (index == 0)
            fail(std::string(what) + " index 0 is not allowed here");
        checkIndex(index, limit, what);
    }

    void checkU30(uint32_t value, std::string_view what)
    {
        if (value >= kU30Limit)
            fail(std::string(what) + " " + std::to_string(value) + " does not fit in u30");
    }

    void checkHeader()
    {
        m_part = BlockPart::Header;
        uint32_t version = tvxVersionWord(m_block.majorVersion, m_block.minorVersion);
        if (version != kTvxVersion46_16 && version != kTvxVersion47_12)
            fail(0, "version " + std::to_string(m_block.majorVersion) + "." + std::to_string(m_block.minorVersion)
                        + " is not 46.16 or 47.12");
    }

    void checkPool()
    {
        m_part = BlockPart::Pool;
        const ConstantPool& p = m_block.pool;
        for (uint32_t i = 0; i < p.namespaces.size(); ++i) {
            m_index = i + 1;
            if (!isNamespaceKind(static_cast<uint8_t>(p.namespaces[i].kind)))
                fail("namespace " + std::to_string(i + 1) + " has an unknown kind");
            checkIndex(p.namespaces[i].name, m_limits.strings, "namespace name string");
        }
        for (uint32_t i = 0; i < p.namespaceSets.size(); ++i) {
            m_index = i + 1;
            for (uint32_t ns : p.namespaceSets[i])
                checkNonZeroIndex(ns, m_limits.namespaces, "namespace-set member");
        }
        for (uint32_t i = 0; i < p.multinames.size(); ++i) {
            m_index = i + 1;
            checkMultiname(p.multinames[i]);
        }
        for (uint32_t i = 0; i < p.multinames.size(); ++i) {
            m_index = i + 1;
            if (p.multinames[i].kind == MultinameKind::TypeName)
                checkTypeNameChain(i + 1);
        }
    }

    void checkMultiname(const Multiname& mn)
    {
        auto kind = static_cast<uint8_t>(mn.kind);
        MultinameFields fields = multinameFields(kind);
        if (!fields.known)
            fail("multiname " + std::to_string(m_index) + " has an unknown kind");
        if (fields.typeName) {
            checkNonZeroIndex(mn.base, m_limits.multinames, "typename base multiname");
            if (mn.params.size() != 1)
                fail("typename has " + std::to_string(mn.params.size()) + " parameters, not 1");
            checkIndex(mn.params[0], m_limits.multinames, "typename parameter multiname");
            return;
        }
        std::string what = kTvxKindNames[kind];
        if (fields.ns)
            checkIndex(mn.ns, m_limits.namespaces, what + " namespace");
        if (fields.name)
            checkIndex(mn.name, m_limits.strings, what + " name string");
        if (fields.set)
            checkNonZeroIndex(mn.nsSet, m_limits.namespaceSets, what + " namespace-set");
    }

    // A typename's base is no typename, and following parameters that are
    // typenames never repeats an index.
    void checkTypeNameChain(uint32_t start)
    {
        const auto& mns = m_block.pool.multinames;
        if (mns[mns[start - 1].base - 1].kind == MultinameKind::TypeName)
            fail("typename base is itself a typename");
        std::set<uint32_t> seen {start};
        uint32_t param = mns[start - 1].params[0];
        while (param != 0 && mns[param - 1].kind == MultinameKind::TypeName) {
            if (!seen.insert(param).second)
                fail("typename parameters form a cycle");
            param = mns[param - 1].params[0];
        }
    }

    void checkValue(const ConstantValue& value, bool isOption)
    {
        if (value.index == 0)
            return;
        switch (value.kind) {
        case ConstantKind::Utf8: checkIndex(value.index, m_limits.strings, "string value"); return;
        case ConstantKind::Int: checkIndex(value.index, m_limits.ints, "int value"); return;
        case ConstantKind::UInt: checkIndex(value.index, m_limits.uints, "uint value"); return;
        case ConstantKind::Double: checkIndex(value.index, m_limits.doubles, "double value"); return;
        case ConstantKind::False:
        case ConstantKind::True:
        case ConstantKind::Null: return;
        case ConstantKind::PrivateNs:
        case ConstantKind::Namespace:
        case ConstantKind::PackageNamespace:
        case ConstantKind::PackageInternalNs:
        case ConstantKind::ProtectedNamespace:
        case ConstantKind::ExplicitNamespace:
        case ConstantKind::StaticProtectedNs: checkIndex(value.index, m_limits.namespaces, "namespace value"); return;
        }
        fail(std::string(isOption ? "default" : "slot") + " value has an unknown constant kind");
    }

    void checkMethodIndex(uint32_t index, std::string_view what) { checkIndex(index, m_limits.methods, what); }

    void checkMethod(uint32_t i, const MethodInfo& m)
    {
        m_part = BlockPart::Method;
        m_index = i;
        checkIndex(m.returnType, m_limits.multinames, "return type multiname");
        for (uint32_t t : m.paramTypes)
            checkIndex(t, m_limits.multinames, "parameter type multiname");
        checkIndex(m.name, m_limits.strings, "name string");
        bool hasDefaults = (m.flags & HAS_DEFAULT_VALUES) || !m.options.empty();
        if (hasDefaults && (m.options.empty() || m.options.size() > m.paramTypes.size()))
            fail(std::to_string(m.options.size()) + " default values for " + std::to_string(m.paramTypes.size())
                 + " parameters");
        for (const ConstantValue& v : m.options)
            checkValue(v, true);
        bool hasNames = (m.flags & HAS_PARAMETER_NAMES) || !m.paramNames.empty();
        if (hasNames && m.paramNames.size() != m.paramTypes.size())
            fail(std::to_string(m.paramNames.size()) + " parameter names for " + std::to_string(m.paramTypes.size())
                 + " parameters");
        for (uint32_t n : m.paramNames)
            checkIndex(n, m_limits.strings, "parameter name string");
    }

    void checkMetadata(uint32_t i, const MetadataInfo& m)
    {
        m_part = BlockPart::Metadata;
        m_index = i;
        checkNonZeroIndex(m.name, m_limits.strings, "metadata name string");
        for (const MetadataItem& item : m.items) {
            checkIndex(item.key, m_limits.strings, "metadata key string");
            checkIndex(item.value, m_limits.strings, "metadata value string");
        }
    }

    // Class and trait names: a qualified name (not an attribute).
    void checkDefinitionName(uint32_t index, std::string_view what)
    {
        checkNonZeroIndex(index, m_limits.multinames, what);
        const Multiname& mn = m_block.pool.multinames[index - 1];
        if (mn.kind != MultinameKind::QName || mn.name == 0 || mn.ns == 0)
            fail(std::string(what) + " " + std::to_string(index) + " is not a qualified name with name and namespace");
    }

    void checkInstance(uint32_t i, const InstanceInfo& c)
    {
        m_part = BlockPart::Instance;
        m_index = i;
        checkDefinitionName(c.name, "class name multiname");
        checkIndex(c.superName, m_limits.multinames, "super name multiname");
        checkIndex(c.protectedNs, m_limits.namespaces, "protected namespace");
        for (uint32_t iface : c.interfaces)
            checkNonZeroIndex(iface, m_limits.multinames, "interface multiname");
        checkMethodIndex(c.iinit, "iinit");
        checkTraits(c.traits);
    }

    void checkTraits(const std::vector<Trait>& traits)
    {
        for (const Trait& t : traits) {
            checkDefinitionName(t.name, "trait name multiname");
            switch (t.kind) {
            case TraitKind::Slot:
            case TraitKind::Const:
                checkIndex(t.typeName, m_limits.multinames, "slot type multiname");
                checkValue(t.value, false);
                break;
            case TraitKind::Method:
            case TraitKind::Getter:
            case TraitKind::Setter:
                checkMethodIndex(t.method, "trait method");
                break;
            case TraitKind::Class:
                checkIndex(t.classIndex, m_limits.classes, "trait class");
                break;
            default:
                fail("trait kind " + std::to_string(static_cast<unsigned>(t.kind)) + " is not supported");
            }
            for (uint32_t m : t.metadata)
                checkIndex(m, m_limits.metadata, "trait metadata");
        }
    }

    void checkBody(uint32_t i, const MethodBody& b)
    {
        m_part = BlockPart::Body;
        m_index = i;
        checkMethodIndex(b.method, "body method");
        checkU30(b.maxStack, "max_stack");
        checkU30(b.localCount, "local_count");
        checkU30(b.initScopeDepth, "init_scope_depth");
        checkU30(b.maxScopeDepth, "max_scope_depth");
        for (const ExceptionInfo& e : b.exceptions) {
            checkIndex(e.type, m_limits.multinames, "exception type multiname");
            checkIndex(e.varName, m_limits.multinames, "exception variable multiname");
        }
        checkTraits(b.traits);
    }

    const Block& m_block;
    Limits m_limits {};
    BlockPart m_part = BlockPart::Header;
    uint32_t m_index = 0;
};

} // namespace

std::optional<BlockProblem> validateBlock(const Block& block)
{
    try {
        Validator(block).run();
    } catch (const ProblemFound& found) {
        return found.problem;
    }
    return std::nullopt;
}

} // namespace qorex::tvx
