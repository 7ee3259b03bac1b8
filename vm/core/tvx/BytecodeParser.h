#pragma once
// Reads one TVX block, checks it and builds its PoolObject: the version
// check and the reference form, the constant pools, the method infos and
// the metadata, then the instance, class and script definitions with their
// trait lists and the method bodies. Every malformed or refused block
// raises a VerifyError (ReferenceError 1008 for an ambiguous type name), so
// parse never returns null.
//
// A block given without a native initializer must be the 24-byte reference
// form naming a registered compiled block; plain blocks are accepted only
// with a native initializer, which the runtime passes for its own blocks.

#include "vm/core/tvx/BlockReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorex {

class DefinitionDomain;
class MethodInfo;
class Namespace;
class NamespaceSet;
class NativeInitializer;
class OxmCore;
class PoolArray;
class PoolObject;
class String;
class Toplevel;
class Traits;
enum class TraitsKind : uint8_t;

class BytecodeParser {
public:
    // 'toplevel' is passed on to what the parse creates; 'domain' receives
    // the scripts' public definitions (either may be null).
    static PoolObject* parse(OxmCore* core, const uint8_t* block, size_t length, Toplevel* toplevel,
                             DefinitionDomain* domain, const NativeInitializer* natives, int32_t apiVersion);

private:
    struct QualifiedName {
        uint32_t index;   // multiname index
        Namespace* ns;
        String* name;
        NamespaceSet* set;   // the name's own set of two or more, else null
    };
    struct TraitListOwner {
        uint32_t nativeSize;
        uint32_t slotOffset;
        Traits* base;
        Namespace* ns;
        String* name;
        MethodInfo* scriptInit;
        const uint8_t* definition;
        TraitsKind kind;
        Namespace* protectedNs;
        bool isFinal;
    };

    BytecodeParser(OxmCore* core, PoolObject* pool, Toplevel* toplevel, const NativeInitializer* natives);
    static PoolObject* parseReferenceForm(OxmCore* core, const uint8_t* block, size_t length, Toplevel* toplevel,
                                          DefinitionDomain* domain, int32_t apiVersion);
    void parseBlock();

    // Constant pools (BytecodeParserPools.cpp).
    void parseConstantPools();
    void parseNumbers();
    void parseStrings();
    void parseNamespaces();
    void parseNamespaceSets();
    void parseMultinames();
    void checkTypeNames();
    // Method infos and metadata (BytecodeParserMethods.cpp).
    void parseMethodInfos();
    void parseMetadata();
    // Definitions (BytecodeParserDefinitions.cpp).
    void parseInstanceInfos();
    void parseClassInfos();
    Traits* classTypeBase();
    Traits* scriptTypeBase();
    void parseScriptInfos();
    void parseMethodBodies();
    // Trait lists (BytecodeParserTraits.cpp).
    Traits* readTraitList(const TraitListOwner& owner);
    void readMetadataList(uint32_t* execPolicy, bool* needsDxns);
    // The "OSR" value of an ExecPolicy entry, -1 without one; 1107 for a bad index or value.
    int64_t execPolicyThreshold(uint32_t metadataIndex);
    void applyExecPolicy(uint32_t metadataIndex, MethodInfo* method);
    Namespace* registeredNamespace(const QualifiedName& name);
    void registerScriptDefinition(const QualifiedName& name, MethodInfo* script);
    void registerScriptType(const QualifiedName& name, Traits* traits);

    // Shared reads with their checks.
    uint32_t readIndexBelow(uint32_t count);   // 1032 (index, count) when >= count
    QualifiedName readQualifiedName();         // 1032, 1033, 1080
    MethodInfo* readMethodIndex();             // 1027, 1046
    String* metadataName(uint32_t metadataIndex);
    String* methodName(MethodInfo* method);
    String* typeName(Traits* traits);
    String* number(uint32_t value);
    [[noreturn]] void verifyError(int32_t id, String* a1 = nullptr, String* a2 = nullptr);

    OxmCore* m_core;
    PoolObject* m_pool;
    Toplevel* m_toplevel;
    const NativeInitializer* m_natives;
    BlockReader m_reader;
    PoolArray* m_instances = nullptr;   // instance Traits per class index, found by the stack scan
    String* m_needsDxnsName;
    String* m_execPolicyName;
    String* m_osrName;
    std::vector<int64_t> m_policyThresholds;   // per metadata index, read once
    std::vector<int32_t> m_apiVersions;        // of the core's series, by version index; made on first use
};

} // namespace qorex
