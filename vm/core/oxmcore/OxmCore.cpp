/*
 * Sets up and tears down the core and its services in a fixed order, and ties the core to its
 * collector. The constructor builds the services and claims a collector that has no owner yet,
 * which is how getActiveCore later finds the core from the calling thread. The sweep hook leads
 * the collector back into presweep, which purges strings and then informs the sampler. The
 * destructor detaches the core first and releases the strings service last.
 */
#include "vm/core/oxmcore/OxmCore.h"

#include "base/Clock.h"
#include "base/vmpi/VMPITime.h"
#include "gc/collector/GC.h"
#include "gc/containers/WeakRefList.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/roots/GCCallback.h"
#include "gc/roots/GCRoot.h"
#include "gc/sampling/AllocationSampler.h"
#include "vm/core/coreservices/CoreCaches.h"
#include "vm/core/coreservices/CoreDiagnostics.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/coreservices/CoreXmlText.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"

#include <memory>
#include <new>

namespace qorex {

// Runs the core's pre-sweep before each sweep.
class OxmCore::SweepHook final : public KKgc::GCCallback {
public:
    SweepHook(KKgc::GC* gc, OxmCore* core) : GCCallback(gc), m_core(core) { }
    void presweep() override { m_core->presweep(); }

private:
    OxmCore* m_core;
};

// The services reached without the core's header (see each service's 'of').
CoreStrings& CoreStrings::of(const OxmCore* core) { return core->strings(); }
CoreErrors& CoreErrors::of(const OxmCore* core) { return core->errors(); }
CoreInterrupts& CoreInterrupts::of(const OxmCore* core) { return core->interrupts(); }
CoreDiagnostics& CoreDiagnostics::of(const OxmCore* core) { return core->diagnostics(); }
CoreNamespaces& CoreNamespaces::of(const OxmCore* core) { return core->namespaces(); }
CoreXmlText& CoreXmlText::of(const OxmCore* core) { return core->xmlText(); }
CoreCaches& CoreCaches::of(const OxmCore* core) { return core->caches(); }

OxmCore::OxmCore(KKgc::GC* gc, int32_t apiSeries)
    : m_gc(gc)
    , m_apiSeries(apiSeries >= 0 && apiSeries < kApiSeriesCount ? apiSeries : 0)
    , m_strings(std::make_unique<CoreStrings>(*this))
    , m_errors(std::make_unique<CoreErrors>(*this))
    , m_interrupts(std::make_unique<CoreInterrupts>(*this))
    , m_diagnostics(std::make_unique<CoreDiagnostics>(*this))
    , m_xmlText(std::make_unique<CoreXmlText>(*this))
    , m_constants(&m_strings->constants())
    , m_roots(new (gc->allocRootMemory(sizeof(CoreRoots))) CoreRoots())
    , m_console(std::make_unique<ValuePrinter>())
{
    // The namespaces made below need the constant strings to exist; m_constants has only taken
    // their address so far.
    m_strings->makeConstants();
    m_sweepHook = std::make_unique<SweepHook>(gc, this);
    m_caches = std::make_unique<CoreCaches>(*this);
    m_namespaces = std::make_unique<CoreNamespaces>(*this);
    // The first core on a collector claims it; a later one leaves the owner as it is, and
    // getActiveCore does not find it.
    if (!gc->owningCore())
        gc->setOwningCore(this);
}

OxmCore::~OxmCore()
{
    if (m_gc->owningCore() == this)
        m_gc->setOwningCore(nullptr);
    attachSampler(nullptr);
    // Each pop must unlink the top entry from m_running, or this loop would not end.
    while (CallStackEntry* entry = m_running.callStack)
        entry->pop();
    m_caches.reset();
    m_scriptLiterals.reset();
    m_regExpCache.reset();
    m_namespaces.reset();
    // Goes before the strings, since a sweep through the hook would reach m_strings.
    m_sweepHook.reset();
    // Built by placement new in root memory, so it is destroyed by hand before that memory is
    // freed.
    if (m_domainEnvs) {
        m_domainEnvs->~WeakRefList();
        m_gc->freeRootMemory(m_domainEnvs);
    }
    m_gc->freeRootMemory(m_roots);
    m_xmlText.reset();
    m_diagnostics.reset();
    m_interrupts.reset();
    m_errors.reset();
    m_strings.reset();
}

void OxmCore::setScriptLiterals(std::unique_ptr<KKgc::GCRoot> literals) { m_scriptLiterals = std::move(literals); }

void OxmCore::setConsoleStream(OutputStream* stream) { m_console->setStream(stream); }

void OxmCore::setRegExpCache(std::unique_ptr<KKgc::GCCallback> cache) { m_regExpCache = std::move(cache); }

KKgc::WeakRefList<DomainEnv>& OxmCore::domainEnvs()
{
    if (!m_domainEnvs)
        m_domainEnvs = new (m_gc->allocRootMemory(sizeof(KKgc::WeakRefList<DomainEnv>))) KKgc::WeakRefList<DomainEnv>(m_gc, 2);
    return *m_domainEnvs;
}

// Null when the thread has entered no heap frame, the frame has no current collector, or that
// collector has no owner.
OxmCore* OxmCore::getActiveCore()
{
    KKgc::HeapEnterFrame* frame = KKgc::HeapEnterFrame::current();
    auto* gc = frame ? static_cast<KKgc::GC*>(frame->currentGC()) : nullptr;
    return gc ? static_cast<OxmCore*>(gc->owningCore()) : nullptr;
}

// Unmarked strings must leave the intern table before the sweep frees them, or it would keep
// dangling entries.
void OxmCore::presweep()
{
    m_strings->purgeUnmarked();
    if (m_sampler)
        m_sampler->presweep();
}

// Reached from sampleIfDue with a sampler attached, so there is no null test.
void OxmCore::samplerCheckPoint() { m_sampler->sampleIfDue(); }

void OxmCore::attachSampler(KKgc::AllocationSampler* sampler)
{
    // Without this test, attaching the current sampler again would delete the object being kept.
    if (sampler == m_sampler)
        return;
    delete m_sampler;
    m_sampler = sampler;
}

} // namespace qorex

namespace qorex {

// With a host clock set, 1,500,000,000 ns reads as 1500 ms since 1970.
double OxmCore::dateNow() const
{
    if (!m_dateClock)
        return VMPI_getDateMilliseconds();
    return double(m_dateClock->nowNanos() / 1000000);
}

} // namespace qorex
