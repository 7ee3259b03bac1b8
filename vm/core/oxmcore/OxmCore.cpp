#include "vm/core/oxmcore/OxmCore.h"

#include "gc/collector/GC.h"
#include "gc/containers/WeakRefList.h"
#include "gc/enter/HeapEnterFrame.h"
#include "gc/roots/GCCallback.h"
#include "gc/roots/GCRoot.h"
#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/NamespaceTable.h"
#include "vm/core/strings/String.h"

#include <cmath>
#include <limits>
#include <new>

namespace qorex {

namespace {

// The characters of the one-character strings.
constexpr char kAsciiUnits[128] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
    64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95,
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,
};

} // namespace

// Runs the core's pre-sweep before each sweep.
class OxmCore::SweepHook final : public KKgc::GCCallback {
public:
    SweepHook(KKgc::GC* gc, OxmCore* core) : GCCallback(gc), m_core(core) { }
    void presweep() override { m_core->presweep(); }

private:
    OxmCore* m_core;
};

OxmCore::OxmCore(KKgc::GC* gc, int32_t apiSeries)
    : m_gc(gc)
    , m_apiSeries(apiSeries >= 0 && apiSeries < kApiSeriesCount ? apiSeries : 0)
    , m_constants(static_cast<ConstantStrings*>(gc->allocRootMemory(sizeof(ConstantStrings))))
    , m_roots(new (gc->allocRootMemory(sizeof(CoreRoots))) CoreRoots())
{
    makeConstants();
    m_sweepHook = std::make_unique<SweepHook>(gc, this);
    makeCaches();
    makeNamespaces();
    if (!gc->owningCore())
        gc->setOwningCore(this);
}

OxmCore::~OxmCore()
{
    if (m_gc->owningCore() == this)
        m_gc->setOwningCore(nullptr);
    attachSampler(nullptr);
    while (CallStackEntry* entry = m_running.callStack)
        entry->pop();
    clearCaches();
    m_scriptLiterals.reset();
    m_regExpCache.reset();
    destroyNamespaces();
    m_sweepHook.reset();
    m_strings.clear();
    if (m_domainEnvs) {
        m_domainEnvs->~WeakRefList();
        m_gc->freeRootMemory(m_domainEnvs);
    }
    m_gc->freeRootMemory(m_roots);
    m_gc->freeRootMemory(m_constants);
}

void OxmCore::setScriptLiterals(std::unique_ptr<KKgc::GCRoot> literals) { m_scriptLiterals = std::move(literals); }

void OxmCore::setRegExpCache(std::unique_ptr<KKgc::GCCallback> cache) { m_regExpCache = std::move(cache); }

KKgc::WeakRefList<DomainEnv>& OxmCore::domainEnvs()
{
    if (!m_domainEnvs)
        m_domainEnvs = new (m_gc->allocRootMemory(sizeof(KKgc::WeakRefList<DomainEnv>))) KKgc::WeakRefList<DomainEnv>(m_gc, 2);
    return *m_domainEnvs;
}

OxmCore* OxmCore::getActiveCore()
{
    KKgc::HeapEnterFrame* frame = KKgc::HeapEnterFrame::current();
    auto* gc = frame ? static_cast<KKgc::GC*>(frame->currentGC()) : nullptr;
    return gc ? static_cast<OxmCore*>(gc->owningCore()) : nullptr;
}

void OxmCore::presweep()
{
    m_strings.purgeUnmarked();
    if (m_sampler)
        m_sampler->presweep();
}

void OxmCore::attachSampler(KKgc::AllocationSampler* sampler)
{
    if (sampler == m_sampler)
        return;
    delete m_sampler;
    m_sampler = sampler;
}

void OxmCore::makeConstants()
{
    ConstantStrings& c = *m_constants;
    // One-character strings first: the empty-string shortcut turns on with
    // the empty string, and a one-byte source must not find an unmade cache.
    for (int i = 0; i < 128; ++i)
        c.oneChar[i] = internLatin1(&kAsciiUnits[i], 1, true);
    c.empty = internLatin1("", 0, true);
    for (int32_t i = 0; i < kConstantStringCount; ++i) {
        const char* text = constantStringText(ConstantString(i));
        c.slots[i] = ConstantString(i) == ConstantString::Anonymous ? newConstantStringLatin1(text)
                                                                    : internConstantString(text);
    }
    auto slot = [&](ConstantString which) { return c.slots[int32_t(which)]; };
    c.null = slot(ConstantString::Null);
    c.undefined = slot(ConstantString::Undefined);
    c.trueText = slot(ConstantString::True);
    c.falseText = slot(ConstantString::False);
    c.object = slot(ConstantString::Object);
    c.xml = slot(ConstantString::Xml);
    c.function = slot(ConstantString::Function);
    c.boolean = slot(ConstantString::Boolean);
    c.number = slot(ConstantString::Number);
    c.string = slot(ConstantString::String);
    c.booleanTexts[0] = c.falseText;
    c.booleanTexts[1] = c.trueText;
    c.nanAtom = boxDouble(m_gc, std::numeric_limits<double>::quiet_NaN());
}

// ---- Strings without interning. ----

String* OxmCore::createStringLatin1(const char* bytes, int32_t length, int width, bool isStatic)
{
    return String::createLatin1(this, bytes, length, width, isStatic);
}

String* OxmCore::newStringUTF8(const char* bytes, int32_t length, bool strict)
{
    return String::createUTF8(this, bytes, length, String::kWidthAuto, false, strict);
}

String* OxmCore::newStringFromCString(const char* text)
{
    return text ? newStringUTF8(text, -1, false) : emptyString();
}

String* OxmCore::newStringLatin1(const char* bytes, int32_t length)
{
    return String::createLatin1(this, bytes, length, String::kWidth8, false);
}

String* OxmCore::newConstantStringLatin1(const char* literal)
{
    return String::createLatin1(this, literal, -1, String::kWidth8, true);
}

String* OxmCore::newStringUTF16(const char16_t* units, int32_t length, bool strict)
{
    return String::createUTF16(this, units, length, String::kWidthAuto, false, strict);
}

String* OxmCore::concatStrings(String* a, String* b)
{
    return String::concat(this, a ? a : m_constants->null, b ? b : m_constants->null);
}

} // namespace qorex
