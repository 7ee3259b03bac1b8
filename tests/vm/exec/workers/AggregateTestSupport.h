#pragma once
// An aggregate for one test: the test thread is the primordial worker with
// a heap, a collector and a core of its own; background workers run C++
// bodies, each on its thread with its own collector and core.

#include "gc/barriers/FixedHeapRef.h"
#include "tests/gc/collector/CollectorTestSupport.h"
#include "tests/vm/exec/workers/FunctionEntry.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Isolate.h"
#include "vm/exec/workers/WorkerBlockingScope.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qorex::test {

using KKgc::FixedHeapRef;

class AggregateFixture {
public:
    explicit AggregateFixture(IsolateStateObserver* observer = nullptr)
    {
        m_aggregate->setStateObserver(observer);
        m_primordial = m_aggregate->newIsolate(0);
        m_aggregate->attachCore(*m_primordial, &m_core);
        m_aggregate->setIsolateState(*m_primordial, IsolateState::Running);
    }
    ~AggregateFixture() { finish(); }

    Aggregate& aggregate() { return *m_aggregate; }
    Isolate& primordial() { return *m_primordial; }
    OxmCore* core() { return &m_core; }

    // A worker below the primordial one, not started.
    FixedHeapRef<Isolate> create() { return m_aggregate->newIsolate(m_primordial->id()); }
    void start(Isolate& isolate, FunctionEntry::Body body)
    {
        isolate.setEntry(std::make_unique<FunctionEntry>(std::move(body)));
        EXPECT_TRUE(m_aggregate->spawnIsolate(isolate));
    }
    FixedHeapRef<Isolate> spawn(FunctionEntry::Body body)
    {
        FixedHeapRef<Isolate> isolate = create();
        start(*isolate, std::move(body));
        return isolate;
    }

    // Ends every worker and empties the registry.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_aggregate->shutdown(m_primordial->id());
        m_aggregate->detachIsolateCore(*m_primordial);
        m_aggregate->endIsolate(*m_primordial);
        m_aggregate->waitAllTerminated();
    }

private:
    KKgc::test::TestCollector m_collector;
    OxmCore m_core { m_collector.get() };
    FixedHeapRef<Aggregate> m_aggregate { Aggregate::create() };
    FixedHeapRef<Isolate> m_primordial;
    bool m_finished = false;
};

} // namespace qorex::test
