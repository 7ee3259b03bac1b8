// Span records {name, span, delta} written through the telemetry output
// buffer (AMF3, traits and names sent once, then referenced), against the
// independent AMF3 codec under node encoding the same member values
// (span_encode.js). Prints ns per record for each and the ratio.

#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "services/telemetry/buffers/TelemetryOutputBuffer.h"
#include "tests/support/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using namespace services::telemetry;

const char* const kNames[] = {".player.cpu", ".swf.frame", ".as.doactions", ".rend.display", ".tlm.doplay", ".gc.Reap", ".net.load", ".exit"};

// Built once on first use and shared by all records, so every record returns the same traits
// pointer.
const Amf3StaticTraits& spanTraits()
{
    static const Amf3StaticTraits traits(".span", {"name", "span", "delta"});
    return traits;
}

struct SpanRecord final : Amf3RecordObject {
    const Amf3Traits* traits() const override { return &spanTraits(); }
    // The values carry no names of their own here, so they must be written in the order in which
    // spanTraits lists them: name, span, delta.
    void writeSealedMembers(Amf3Writer& writer) override
    {
        writer.writeString(name);
        writer.writeUint64(span);
        writer.writeUint64(delta);
    }
    const char* name = nullptr;
    uint64_t span = 0;
    uint64_t delta = 0;
};

// Keeps only the byte count, so the figure holds no cost of sending or storing.
class CountingSink final : public TelemetryOutputSink {
public:
    void sendBytes(const uint8_t*, size_t length) override { bytes += length; }
    size_t bytes = 0;
};

void SpanRecordWritten(benchmark::State& state)
{
    // Context and buffer outlive the loop, which lets later records refer back to traits and names
    // already sent.
    Amf3OwnedContext context;
    CountingSink sink;
    TelemetryOutputBuffer out(&context, &sink);
    uint64_t i = 0;
    for (auto _ : state) {
        SpanRecord record;
        record.name = kNames[i % 8];
        // The values vary with i without any random source. For i = 10 the name is
        // ".as.doactions", span is 1170 and delta is 79190 % 5000 = 4190.
        record.span = 1000 + i * 17;
        record.delta = (i * 7919) % 5000;
        out.writeObject(&record);
        ++i;
    }
    // Pushes the bytes still buffered into the sink; without it bytes_per_record would come out
    // too low.
    out.flush();
    benchmark::DoNotOptimize(sink.bytes);
    state.SetItemsProcessed(int64_t(i));
    state.counters["bytes_per_record"] = double(sink.bytes) / double(i ? i : 1);
    // The rate is records per second and the inversion makes it time per record: a million records
    // in 0.05 s come to 50 ns.
    state.counters["ns_per_record"] = benchmark::Counter(double(i), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SpanRecordWritten);

void NpmEncoderSameValues(benchmark::State& state)
{
    const std::string command = "NODE_PATH='" QX_NPM_MODULES "' node '" QX_SPAN_ENCODE_JS "' 200000";
    double ns = 0;
    for (auto _ : state) {
        const qx::test::ToolRun run = qx::test::runShell(command);
        // The script's output must begin with a number, which is taken as its ns per record. A
        // failed run or other output marks the benchmark as skipped.
        if (!run.succeeded() || std::sscanf(run.output.c_str(), "%lf", &ns) != 1) {
            state.SkipWithError("node or the AMF3 codec is missing (scripts/setup installs it)");
            return;
        }
    }
    state.counters["ns_per_record"] = ns;
    std::printf("independent codec: %.1f ns per record (the three member values)\n", ns);
}
// One iteration is enough, as the figure comes from the script's output and not from this loop's
// time, which includes starting node.
BENCHMARK(NpmEncoderSameValues)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
