// AMF3 write and read throughput through ByteArray's writeObject and
// readObject on the real builtin library: one Array of 10^4 anonymous
// records, each with an int, a double, a short string from a set of eight
// (so most strings travel as references), a nested array, a Date and a
// 16-byte ByteArray.
//
// Each benchmark prints bytes_per_second (of AMF3) and objects_per_second
// (records, nested arrays, Dates and ByteArrays, plus the outer Array).
// Before timing, the value is read back and checked.

#include "bench/vm/core/BuiltinLibraryBench.h"
#include "gc/roots/GCRoot.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <benchmark/benchmark.h>


namespace qorex {
namespace {

constexpr uint32_t kRecords = 10'000;
constexpr uint32_t kBlobBytes = 16;
// The record, its nested array, its Date and its ByteArray; then the outer Array.
constexpr uint32_t kObjectsPerRecord = 4;
constexpr double kObjects = double(kRecords) * kObjectsPerRecord + 1;
constexpr const char* kKinds[] = {"alpha", "beta", "gamma", "delta", "red", "green", "blue", "none"};

class Amf3Vm {
public:
    Amf3Vm()
    {
        m_rooted.graph = buildGraph();
        m_rooted.output = newByteArray();
        m_rooted.input = newByteArray();
        output()->writeObject(m_rooted.graph);
        const ByteArrayBuffer& written = output()->array()->buffer();
        m_valueBytes = written.getLength();
        input()->array()->buffer().write(written.getData(), m_valueBytes);
    }

    OxmCore* core() const { return m_library.core(); }
    Atom graph() const { return m_rooted.graph; }
    ByteArrayObject* output() const { return m_rooted.output; }
    ByteArrayObject* input() const { return m_rooted.input; }
    // The length of the value in AMF3.
    uint32_t valueBytes() const { return m_valueBytes; }

    // Reads the value back: every record in its place, and writing it again
    // gives as many bytes (property order follows the hash tables).
    bool roundTrips()
    {
        input()->set_position(0);
        Atom back = input()->readObject();
        if (!isObjectAtom(back) || atomPointer<OxmObject>(back)->getLengthProperty() != kRecords)
            return false;
        Atom id = core()->strings().internConstantString("id")->toAtom();
        for (uint32_t i = 0; i < kRecords; ++i) {
            Atom record = atomPointer<OxmObject>(back)->getUintProperty(i);
            if (!isObjectAtom(record) || atomPointer<OxmObject>(record)->getAtomProperty(id) != core()->intToAtom(int32_t(i)))
                return false;
        }
        ByteArrayObject* again = newByteArray();
        again->writeObject(back);
        return again->get_length() == m_valueBytes;
    }

private:
    Toplevel* toplevel() const { return m_library.toplevel(); }
    ClassClosure* builtin(BuiltinClassId id) const { return toplevel()->getBuiltinClass(id); }

    ByteArrayObject* newByteArray() const { return ByteArrayObject::create(builtin(BuiltinClassId::ByteArray)); }

    void set(OxmObject* object, const char* name, Atom value) const
    {
        object->setAtomProperty(core()->strings().internConstantString(name)->toAtom(), value);
    }

    Atom construct(BuiltinClassId id, Atom argument) const
    {
        ClassClosure* cls = builtin(id);
        Atom argv[2] = {cls->atom(), argument};
        return cls->construct(argument == kUndefinedAtom ? 0 : 1, argv);
    }

    // Made in the same order on every run. The outer Array is filled as
    // records are made, so each one is reachable from it at once.
    Atom buildGraph() const
    {
        OxmObject* records = toplevel()->newArray(nullptr, 0);
        for (uint32_t i = 0; i < kRecords; ++i) {
            OxmObject* record = atomPointer<OxmObject>(construct(BuiltinClassId::Object, kUndefinedAtom));
            records->setUintProperty(i, record->atom());
            Atom kind = core()->strings().internConstantString(kKinds[i % 8])->toAtom();
            set(record, "id", core()->intToAtom(int32_t(i)));
            set(record, "score", core()->doubleToAtom(double(i) * 0.5 + 0.25));
            set(record, "kind", kind);
            const Atom tags[] = {core()->intToAtom(int32_t(i % 100)), kind, core()->doubleToAtom(double(i) / 3)};
            set(record, "tags", toplevel()->newArray(tags, 3)->atom());
            set(record, "when", construct(BuiltinClassId::Date, core()->doubleToAtom(1.6e12 + double(i) * 1000)));
            ByteArrayObject* blob = newByteArray();
            uint8_t bytes[kBlobBytes];
            for (uint32_t b = 0; b < kBlobBytes; ++b)
                bytes[b] = uint8_t(i + b);
            blob->array()->buffer().write(bytes, kBlobBytes);
            set(record, "blob", blob->atom());
        }
        return records->atom();
    }

    bench::BuiltinLibraryBench m_library;
    struct Rooted {
        Atom graph;
        ByteArrayObject* output;
        ByteArrayObject* input;
    };
    Rooted m_rooted = {};
    KKgc::GCRoot m_root {m_library.gc(), &m_rooted, sizeof(m_rooted)};
    uint32_t m_valueBytes = 0;
};

bool roundTrips(benchmark::State& state, Amf3Vm& vm)
{
    if (vm.roundTrips())
        return true;
    state.SkipWithError("the value read back differs from the value written");
    return false;
}

void report(benchmark::State& state, uint32_t bytesPerValue)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytesPerValue));
    state.counters["objects_per_second"] =
        benchmark::Counter(kObjects * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["value_bytes"] = double(bytesPerValue);
}

void writeGraph(benchmark::State& state)
{
    Amf3Vm vm;
    if (!roundTrips(state, vm))
        return;
    ByteArrayObject* output = vm.output();
    for (auto _ : state) {
        output->clear();
        output->writeObject(vm.graph());
        benchmark::ClobberMemory();
    }
    if (output->get_length() != vm.valueBytes()) {
        state.SkipWithError("writing the value twice gave different lengths");
        return;
    }
    report(state, vm.valueBytes());
}

void readGraph(benchmark::State& state)
{
    Amf3Vm vm;
    if (!roundTrips(state, vm))
        return;
    ByteArrayObject* input = vm.input();
    for (auto _ : state) {
        input->set_position(0);
        benchmark::DoNotOptimize(input->readObject());
    }
    if (input->get_bytesAvailable() != 0) {
        state.SkipWithError("the reader did not consume the whole value");
        return;
    }
    report(state, vm.valueBytes());
}

BENCHMARK(writeGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(readGraph)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qorex
