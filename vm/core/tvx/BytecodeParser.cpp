/*
 * Turns a block of bytes into a pool by checking its version, choosing how the block was supplied
 * and then running the section readers in sequence. A block that comes without natives is only a
 * key: it is looked up, and parse runs again on the registered block with natives made for it. One
 * BytecodeParser serves one block, and its sections share a single reader, so each must stop
 * exactly where the next begins. The small helpers at the end read indices and build error text; a
 * failed check throws, so nothing has to pass an error code back.
 */
#include "vm/core/tvx/BytecodeParser.h"

#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/TvxFormat.h"

namespace qorex {

namespace {

constexpr size_t kVersionFieldsLength = 4;

// Major goes in the high half: bytes 10 00 2E 00 (hex) are minor 16, major 46, and give
// 0x002E0010. The caller must have checked that four bytes exist.
uint32_t versionWordOf(const uint8_t* block)
{
    uint32_t minor = block[0] | block[1] << 8;
    uint32_t major = block[2] | block[3] << 8;
    return minor | major << 16;
}

} // namespace

PoolObject* BytecodeParser::parse(OxmCore* core, const uint8_t* block, size_t length, Toplevel* toplevel,
                                  DefinitionDomain* domain, const NativeInitializer* natives, int32_t apiVersion)
{
    if (length < kVersionFieldsLength)
        core->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
    uint32_t version = versionWordOf(block);
    // Zero passes because parseReferenceForm requires it.
    if (version != 0 && version != kTvxVersion46_16 && version != kTvxVersion47_12)
        core->errors().throwErrorV(BuiltinClassId::VerifyError, kNotTvx, core->uintToString(version >> 16),
                          core->uintToString(version & 0xFFFF));
    if (!natives)
        return parseReferenceForm(core, block, length, toplevel, domain, apiVersion);

    // A compiled block's bytes are the image's own, constant and outliving
    // every pool made from them: the pool reads them in place, not a copy.
    const CompiledBlockDescriptor* descriptor = natives->descriptor();
    // Both address and length must match the descriptor's block; an equal copy elsewhere does not
    // count as being in the image.
    bool inImage = descriptor && block == descriptor->block && length == descriptor->blockLength;
    PoolObject* pool = PoolObject::create(core, block, length, apiVersion, inImage);
    pool->setDomain(domain);
    pool->m_hasNatives = natives->hasNativeEntries();
    if (descriptor) {
        pool->m_descriptor = descriptor;
        descriptor->pools.add(pool, core);
    }
    BytecodeParser parser(core, pool, toplevel, natives);
    parser.parseBlock();
    return pool;
}

PoolObject* BytecodeParser::parseReferenceForm(OxmCore* core, const uint8_t* block, size_t length,
                                               Toplevel* toplevel, DefinitionDomain* domain, int32_t apiVersion)
{
    // The exact length is tested before the lookup, because find receives only a pointer to the
    // key that follows the version and cannot check its extent.
    if (versionWordOf(block) != 0 || length != kTvxReferenceFormLength)
        core->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
    const CompiledBlockDescriptor* descriptor = CompiledBlockRegistry::find(block + kVersionFieldsLength);
    if (!descriptor)
        core->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
    NativeInitializer natives(core, nullptr, descriptor, 0, 0);
    // This call goes no deeper than one level, since natives is now set. The registered block
    // passes through the same version check.
    PoolObject* pool = parse(core, descriptor->block, descriptor->blockLength, toplevel, domain, &natives, apiVersion);
    natives.release();
    return pool;
}

BytecodeParser::BytecodeParser(OxmCore* core, PoolObject* pool, Toplevel* toplevel, const NativeInitializer* natives)
    : m_core(core)
    , m_pool(pool)
    , m_toplevel(toplevel)
    , m_natives(natives)
    , m_reader(core, pool->blockBase(), pool->blockEnd())
    , m_needsDxnsName(core->strings().internConstantString("NeedsDxns"))
    , m_execPolicyName(core->strings().internConstantString("ExecPolicy"))
    , m_osrName(core->strings().internConstantString("OSR"))
{
}

// The order is that of the sections in the block, and later ones depend on earlier ones:
// definitions look up method infos and names, class infos pair with instance types by index, and
// bodies need their methods' declaring types. Method ids are taken last, so a block that raises
// takes none.
void BytecodeParser::parseBlock()
{
    parseConstantPools();
    parseMethodInfos();
    parseMetadata();
    parseInstanceInfos();
    parseClassInfos();
    parseScriptInfos();
    parseMethodBodies();
    m_pool->m_methodIdBase = m_core->takeMethodIds(m_pool->methodCount());
}

// The index must be strictly below 'count', so a count of zero refuses every index.
uint32_t BytecodeParser::readIndexBelow(uint32_t count)
{
    uint32_t index = m_reader.readU30();
    if (index >= count)
        verifyError(kCpoolIndexOutOfRange, number(index), number(count));
    return index;
}

BytecodeParser::QualifiedName BytecodeParser::readQualifiedName()
{
    Multiname name;
    uint32_t index = m_reader.readU30();
    m_pool->resolveMultiname(index, name, PoolChecks::Raise);
    Namespace* ns = name.getNamespace(0);
    if (!ns)
        verifyError(kIllegalNamespace);
    // The set is kept only for two or more namespaces; with one, 'ns' already says everything and
    // callers see null.
    NamespaceSet* set = name.namespaceCount() >= 2 ? name.namespaceSet() : nullptr;
    return {index, ns, name.name(), set};
}

MethodInfo* BytecodeParser::readMethodIndex()
{
    uint32_t index = m_reader.readU30();
    if (index >= m_pool->methodCount())
        verifyError(kMethodIndexOutOfRange, number(index), number(m_pool->methodCount()));
    MethodInfo* method = m_pool->getMethodInfo(index);
    // An index in range can still name an empty slot, which is reported with a different error
    // from one out of range.
    if (!method)
        verifyError(kMethodBeforeDefinition, number(index));
    return method;
}

// Falls back to text made from the id, such as "MethodInfo-12" for id 12, so error messages and
// activation types always have a name.
String* BytecodeParser::methodName(MethodInfo* method)
{
    if (String* name = m_pool->methodDebugName(uint32_t(method->methodId())))
        return name;
    StringBuffer text(m_core);
    text.writeCString("MethodInfo-");
    text.writeInt(method->methodId());
    return text.toString();
}

String* BytecodeParser::typeName(Traits* traits)
{
    // Null stands for the untyped case and prints as "*".
    if (!traits)
        return m_core->strings().internConstantString("*");
    StringBuffer text(m_core);
    printQualifiedName(text, traits->ns(), traits->name());
    return text.toString();
}

String* BytecodeParser::number(uint32_t value) { return m_core->uintToString(value); }

void BytecodeParser::verifyError(int32_t id, String* a1, String* a2)
{
    m_core->errors().throwErrorV(BuiltinClassId::VerifyError, id, a1, a2);
}

} // namespace qorex
