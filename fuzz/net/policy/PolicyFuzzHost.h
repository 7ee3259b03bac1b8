#pragma once
// What the policy fuzz targets' files need of an owner: a collector made
// once for the process, and a log and a file list that keep nothing.

#include "gc/collector/GC.h"
#include "gc/config/GCConfig.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"
#include "net/policy/PolicyFile.h"

#include <memory>
#include <string>

namespace policyfuzz {

inline KKgc::GC* processCollector()
{
    static std::unique_ptr<KKgc::GC> gc = [] {
        KKgc::GCHeapConfig config;
        config.initialPages = 1024;
        KKgc::GCHeap::init(config);
        return std::make_unique<KKgc::GC>(KKgc::GCHeap::instance(), KKgc::GCConfig {});
    }();
    return gc.get();
}

class FuzzHost final : public coreplayer::PolicyFileHost {
public:
    // The process's collector (the member collector() would answer this
    // host's own, not yet set, field).
    FuzzHost() : m_gc(processCollector()) { }
    KKgc::GC* collector() const override { return m_gc; }
    void log(int, int, std::initializer_list<std::string>) override { }
    void addTlsSocketFile(coreplayer::PolicyFile&) override { }

private:
    KKgc::GC* m_gc;
};

} // namespace policyfuzz
