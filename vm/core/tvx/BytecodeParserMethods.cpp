// Method infos and metadata of a block.

#include "vm/core/tvx/BytecodeParser.h"

#include "gc/collector/GC.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/oxmcore/CoreConfiguration.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolArray.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/tvx/TvxFormat.h"

#include <algorithm>

namespace qorex {

using KKgc::GC;

namespace {
// The entry of a native its block's tables leave unbound: no implementation, no thunk.
const NativeMethodEntry kUnboundNative {};
} // namespace

void BytecodeParser::parseMethodInfos()
{
    uint32_t count = m_reader.readU30();
    if (std::max<uint32_t>(count, 1) > m_reader.bytesLeft())
        verifyError(kCorruptData);
    PoolArray* methods = PoolArray::create(m_core->gc(), count, PoolArray::Items::Plain);
    GC::writeBarrier(m_core->gc(), m_pool, &m_pool->m_methods, methods);
    m_pool->m_methodNames.assign(count, 0);
    uint32_t multinames = m_pool->multinameCount();
    for (uint32_t id = 0; id < count; ++id) {
        const uint8_t* position = m_reader.position();
        uint32_t paramCount = m_reader.readU30();
        readIndexBelow(multinames);   // return type
        for (uint32_t k = 0; k < paramCount; ++k)
            readIndexBelow(multinames);
        uint32_t name = m_reader.readU30();
        uint8_t flags = m_reader.readU8();

        const NativeMethodEntry* native = nullptr;
        if (flags & NATIVE_METHOD) {
            native = m_natives->methodEntry(id);
            if (!native) {
                // A block whose tables leave natives unbound loads only where
                // the core allows it; such a native has no thunk, and calling it
                // raises Error 1001.
                if (!m_core->configuration().allowUnboundNatives)
                    verifyError(kNativeNotAllowed);
                native = &kUnboundNative;
                m_pool->m_hasNatives = true;
            }
        }
        CompiledMethod compiled = native ? nullptr : m_natives->compiledMethod(id);

        if (flags & HAS_DEFAULT_VALUES) {
            uint32_t optionCount = m_reader.readU30();
            if (optionCount == 0 || optionCount > paramCount)
                verifyError(kCorruptData);
            for (uint32_t k = 0; k < optionCount; ++k) {
                m_reader.readU30();   // value index
                m_reader.readU8();    // constant kind, checked when the value is resolved
            }
        }
        if (flags & HAS_PARAMETER_NAMES) {
            for (uint32_t k = 0; k < paramCount; ++k)
                m_reader.readU30();
        }
        methods->set(id, MethodInfo::create(m_core->gc(), int32_t(id), m_pool, position, flags, native, compiled));
        m_pool->m_methodNames[id] = int32_t(name);
    }
}

void BytecodeParser::parseMetadata()
{
    uint32_t count = m_reader.readCount();
    m_pool->m_metadataPositions.assign(count, nullptr);
    uint32_t strings = m_pool->stringCount();
    for (uint32_t i = 0; i < count; ++i) {
        m_pool->m_metadataPositions[i] = m_reader.position();
        uint32_t name = readIndexBelow(strings);
        if (name == 0)
            verifyError(kCpoolIndexOutOfRange, number(name), number(strings));
        uint32_t items = m_reader.readCount();
        // Keys, then values; their string indexes are checked where they are used.
        for (uint32_t k = 0; k < 2 * items; ++k)
            m_reader.readU30();
    }
}

} // namespace qorex
