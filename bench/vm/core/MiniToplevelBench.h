#pragma once
// A core with the small builtin block of tests/vm/support/MiniBuiltins.h
// and its Toplevel for benchmarks; every method without a body is empty.

#include "bench/vm/core/BenchCore.h"
#include "tests/vm/support/BlockParsing.h"
#include "tests/vm/support/MiniBuiltins.h"

namespace qorex::bench {

class MiniToplevelBench : public test::MiniBuiltins {
public:
    MiniToplevelBench() : m_domain(m_bench.core()) { }
    ~MiniToplevelBench() override { release(); }

    // Builds the block; call once the derived object is complete.
    void start()
    {
        build(core(), m_domain.domain());
        installEmptyBodies();
    }
    OxmCore* core() const { return m_bench.core(); }
    KKgc::GC* gc() const { return m_bench.gc(); }

private:
    BenchCore m_bench;
    test::RootedDomain m_domain;
};

} // namespace qorex::bench
