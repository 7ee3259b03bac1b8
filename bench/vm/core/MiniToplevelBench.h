#pragma once
// A core with the small builtin block of tests/vm/support/MiniRuntime.h and
// its Toplevel for benchmarks; every method without a body is empty.

#include "bench/vm/core/BenchCore.h"
#include "tests/vm/support/BlockParsing.h"
#include "tests/vm/support/MiniRuntime.h"

#include <memory>

namespace qorex::bench {

class MiniToplevelBench {
public:
    explicit MiniToplevelBench(test::MiniRuntime::Extensions extensions) : m_domain(m_bench.core())
    {
        m_runtime = std::make_unique<test::MiniRuntime>(core(), m_domain.domain(), false, std::move(extensions));
        m_runtime->installEmptyBodies();
        m_root = std::make_unique<KKgc::GCRoot>(gc(), m_rooted, sizeof(m_rooted));
    }
    ~MiniToplevelBench()
    {
        m_root.reset();
        m_runtime.reset();
    }
    MiniToplevelBench(const MiniToplevelBench&) = delete;
    MiniToplevelBench& operator=(const MiniToplevelBench&) = delete;

    OxmCore* core() const { return m_bench.core(); }
    KKgc::GC* gc() const { return m_bench.gc(); }
    test::MiniRuntime& runtime() const { return *m_runtime; }
    Toplevel* toplevel() const { return m_runtime->toplevel(); }
    // Keeps 'object' alive in root slot 'index' (below 4).
    void keep(int index, const void* object) { m_rooted[index] = object; }

private:
    BenchCore m_bench;
    test::RootedDomain m_domain;
    std::unique_ptr<test::MiniRuntime> m_runtime;
    const void* m_rooted[4] = {};
    std::unique_ptr<KKgc::GCRoot> m_root;
};

} // namespace qorex::bench
