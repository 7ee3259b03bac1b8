// Building, resolving and holding method signatures.

#include "vm/core/methodinfo/MethodInfo.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/boundedcache/BoundedCache.h"
#include "vm/core/coreservices/CoreCaches.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/hooks/ExecutionHooks.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/objects/Coercion.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/BlockReader.h"
#include "vm/core/tvx/TvxFormat.h"

#include <vector>

namespace qorex {

using KKgc::GC;

namespace {

constexpr int32_t kArgumentBytes = sizeof(void*);   // an argument word
constexpr int32_t kNumberArgumentBytes = 8;

int32_t argumentBytes(const Traits* t)
{
    return t && t->builtinType() == BuiltinType::Number ? kNumberArgumentBytes : kArgumentBytes;
}

} // namespace

class SignatureBuilder {
public:
    SignatureBuilder(MethodInfo* method, PoolChecks checks) : m_method(method), m_pool(method->pool()), m_checks(checks) { }
    MethodSignature* build();

private:
    Traits* resolve(uint32_t index)
    {
        Traits* t = m_pool->resolveTypeName(index, m_checks);
        return t == PoolObject::ambiguousTraits() ? nullptr : t;
    }
    MethodSignature* buildMadeInitializer();
    void readBody(MethodSignature* s, int64_t& localCount, int64_t& maxScope, int64_t& maxStack);

    MethodInfo* m_method;
    PoolObject* m_pool;
    PoolChecks m_checks;
};

MethodSignature* SignatureBuilder::buildMadeInitializer()
{
    MethodSignature* s = MethodSignature::create(m_pool->gc(), 0, 0);
    s->m_returnType = builtinTraits(m_pool->core(), BuiltinType::Void);
    s->setType(0, m_method->declaringTraits());
    s->m_maxStack = 2;
    s->m_localCount = 1;
    s->m_argumentSize = kArgumentBytes;
    s->m_frameSize = (2 + 1 + 0 + 1) & ~1;
    return s;
}

MethodSignature* SignatureBuilder::build()
{
    if (!m_method->infoPosition())
        return buildMadeInitializer();
    OxmCore* core = m_pool->core();
    BlockReader reader(core, m_method->infoPosition(), m_pool->blockEnd());
    uint32_t paramCount = reader.readU30();
    Traits* returnType = resolve(reader.readU30());
    Traits* receiver = m_method->declaringTraits() ? m_method->declaringTraits() : builtinTraits(core, BuiltinType::Object);
    std::vector<Traits*> params(paramCount);   // also held by their pools
    int32_t argumentSize = argumentBytes(receiver);
    uint32_t untyped = 0;
    for (Traits*& t : params) {
        t = resolve(reader.readU30());
        argumentSize += argumentBytes(t);
        untyped += t == nullptr;
    }
    if (untyped == paramCount)
        m_method->setFlags(MethodInfo::kAllParametersUntyped);
    reader.readU30();   // name
    reader.readU8();    // flags, already in the method's flags word

    uint32_t flags = m_method->flags();
    if (m_checks == PoolChecks::Raise && (flags & MethodInfo::kPrototypeFunction)) {
        if (paramCount == 0) {
            m_method->setFlags(ALLOW_EXTRA_ARGS);
        } else if (untyped == paramCount && !returnType && !(flags & HAS_DEFAULT_VALUES)) {
            m_method->setFlags(MethodInfo::kLooseFunction | HAS_DEFAULT_VALUES | ALLOW_EXTRA_ARGS);
        }
        flags = m_method->flags();
    }
    bool loose = flags & MethodInfo::kLooseFunction;
    uint32_t optionCount = loose ? paramCount : (flags & HAS_DEFAULT_VALUES) ? reader.readU30() : 0;
    if (optionCount > paramCount)
        core->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);

    MethodSignature* s = MethodSignature::create(m_pool->gc(), int32_t(paramCount), int32_t(optionCount));
    s->m_returnType = returnType;
    s->m_argumentSize = argumentSize;
    s->m_isNative = flags & NATIVE_METHOD;
    s->m_allowExtraArgs = flags & (NEED_ARGUMENTS_OBJECT | NEED_REST_ARRAY | ALLOW_EXTRA_ARGS);
    s->setType(0, receiver);
    for (uint32_t i = 0; i < paramCount; ++i)
        s->setType(int32_t(i) + 1, params[i]);
    s->noteTagsKept();
    for (uint32_t k = 0; k < optionCount; ++k) {
        if (loose) {
            s->setDefault(int32_t(k), kUndefinedAtom);
            continue;
        }
        uint32_t valueIndex = reader.readU30();
        uint8_t kind = reader.readU8();
        Traits* type = params[paramCount - optionCount + k];
        s->setDefault(int32_t(k), m_pool->getLegalDefaultValue(m_checks, valueIndex, kind, type));
    }

    int64_t localCount = 0, maxScope = 0, maxStack = 0;
    if (!s->m_isNative && m_method->bodyPosition())
        readBody(s, localCount, maxScope, maxStack);
    constexpr int64_t kLimit = int64_t(1) << 31;
    int64_t frame = (maxStack + localCount + maxScope + 1) & ~int64_t(1);
    if (!s->m_isNative && (maxScope < 0 || localCount >= kLimit || maxStack >= kLimit || frame >= kLimit))
        core->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
    s->m_maxStack = int32_t(maxStack);
    s->m_localCount = int32_t(localCount);
    s->m_maxScope = int32_t(maxScope);
    s->m_frameSize = int32_t(frame);
    return s;
}

void SignatureBuilder::readBody(MethodSignature* s, int64_t& localCount, int64_t& maxScope, int64_t& maxStack)
{
    BlockReader body(m_pool->core(), m_method->bodyPosition(), m_pool->blockEnd());
    maxStack = body.readU30();
    localCount = body.readU30();
    int64_t initScope = body.readU30();
    maxScope = int64_t(body.readU30()) - initScope;
    s->m_codeLength = body.readU30();
    s->m_codeStart = body.position();
}

MethodSignature* MethodInfo::buildSignature(PoolChecks checks)
{
    return SignatureBuilder(this, checks).build();
}

void MethodInfo::holdSignature(MethodSignature* signature)
{
    GC* gc = m_pool->gc();
    GC::writeBarrier(gc, this, &m_signature, gc->getWeakRef(signature));
    m_pool->core()->caches().signatureCache()->add(signature);
}

void MethodInfo::resolveSignature(PoolChecks checks)
{
    if (isResolved())
        return;
    MethodSignature* signature = buildSignature(checks);
    Traits* receiver = signature->paramType(0);
    if (receiver && receiver->isInterface())
        clearBodyExpected();
    m_flags |= kResolved;
    holdSignature(signature);
    if (ExecutionHooks* hooks = m_pool->core()->executionHooks())
        hooks->notifySignatureResolved(this, signature);
}

MethodSignature* MethodInfo::resolveCallSignature()
{
    resolveSignature(PoolChecks::Raise);
    MethodSignature* signature = getSignature();
    GC::writeBarrier(m_pool->gc(), this, &m_callSignature, signature);
    return signature;
}

MethodSignature* MethodInfo::getSignature()
{
    if (m_callSignature)
        return m_callSignature;
    if (auto* s = m_signature->get<MethodSignature>())
        return s;
    MethodSignature* s = buildSignature(PoolChecks::Quiet);
    holdSignature(s);
    return s;
}

MethodSignature* MethodSignature::create(GC* gc, int32_t paramCount, int32_t optionalCount)
{
    size_t bytes = sizeof(MethodSignature) + size_t(paramCount + 1) * sizeof(Traits*) + size_t(optionalCount) * sizeof(Atom);
    void* memory = gc->alloc(bytes, GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    return new (memory) MethodSignature(paramCount, optionalCount);
}

MethodSignature::~MethodSignature()
{
    OxmCore::releaseAtomRange(defaults(), m_optionalCount);
}

bool MethodSignature::gcTrace(GC* gc, size_t cursor)
{
    BoundedCacheNode::gcTrace(gc, cursor);
    gc->markPointer(m_returnType);
    for (int32_t i = 0; i <= m_paramCount; ++i)
        gc->markPointer(types()[i]);
    for (int32_t i = 0; i < m_optionalCount; ++i)
        gc->markAtom(defaults()[i]);
    return false;
}

void MethodSignature::setType(int32_t i, Traits* type)
{
    GC::writeBarrierFindContainer(&types()[i], type);
}

void MethodSignature::noteTagsKept()
{
    auto kept = [](const Traits* type) { return type ? tagsKeptAs(type->builtinType()) : uint8_t(0xff); };
    m_returnTagsKept = kept(m_returnType);
    m_paramTagsKept = 0;
    for (int32_t i = 1; i <= m_paramCount && i <= kTagWordParams; ++i)
        m_paramTagsKept |= uint64_t(kept(types()[i])) << (8 * (i - 1));
}

void MethodSignature::setDefault(int32_t i, Atom value)
{
    OxmCore::atomWriteBarrierInit(KKgc::pageHeaderOf(this)->gc, this, &defaults()[i], value);
}

} // namespace qorex
