// A remote shared object's data set of about 1 MB (8000 members, each an
// object of a text, two numbers, a flag and a strict array of three texts)
// written and read by the AMF0 codec, against the independent AMF0 codec
// under node (so_data.js) encoding the same members as one object and
// decoding its bytes. Prints MB/s each way for both.

#include "legacy/amf0/Amf0Writer.h"
#include "tests/legacy/natives/LegacyWorld.h"
#include "tests/support/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using namespace legacy;

constexpr int kMembers = 8000;

struct DataSet {
    DataSet()
    {
        data = world.make("Object");
        for (int i = 0; i < kMembers; ++i) {
            ScriptObject* player = world.make("Object");
            player->setMemberByName("name", world.heap.string("name-" + std::to_string(i) + "-" + std::string(size_t(i % 64), 'x')));
            player->setMemberByName("score", world.heap.number(i * 1.25));
            player->setMemberByName("level", world.heap.number(i % 100));
            player->setMemberByName("online", ScriptAtom::boolean(i % 3 == 0));
            ScriptObject* tags = world.make("Array");
            tags->pushElement(world.heap.string("a" + std::to_string(i % 7)));
            tags->pushElement(world.heap.string("b" + std::to_string(i % 11)));
            tags->pushElement(world.heap.string("c" + std::to_string(i % 13)));
            player->setMemberByName("tags", ScriptAtom::object(tags));
            data->setMemberByName("player" + std::to_string(i), ScriptAtom::object(player));
        }
    }
    legacy::test::World world;
    ScriptObject* data = nullptr;
};

DataSet& dataSet()
{
    static DataSet set;
    return set;
}

void SharedDataWritten(benchmark::State& state)
{
    DataSet& set = dataSet();
    size_t bytes = 0;
    for (auto _ : state) {
        Amf0SharedObject so { set.data, 1, 0, false };
        Amf0Writer writer(set.world.heap, true);
        writer.writeSharedObjectData(so, true);
        bytes = size_t(writer.stream().position());
        benchmark::DoNotOptimize(writer.stream().data());
    }
    state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(SharedDataWritten)->Unit(benchmark::kMillisecond);

void SharedDataRead(benchmark::State& state)
{
    DataSet& set = dataSet();
    Amf0SharedObject so { set.data, 1, 0, false };
    Amf0Writer writer(set.world.heap, true);
    writer.writeSharedObjectData(so, true);
    const std::vector<uint8_t> bytes = writer.stream().bytes();
    for (auto _ : state) {
        // A fresh world each round, so that the heap does not grow by a data
        // set per round.
        state.PauseTiming();
        auto world = std::make_unique<legacy::test::World>();
        Amf0SharedObject in { world->make("Object"), 0, 0, false };
        state.ResumeTiming();
        Amf0Writer reader(bytes.data(), bytes.size(), world->heap);
        reader.readSharedObjectData(in, bytes.size(), true);
        benchmark::DoNotOptimize(in.version);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(bytes.size()) * int64_t(state.iterations()));
}
BENCHMARK(SharedDataRead)->Unit(benchmark::kMillisecond);

void NpmCodecSameData(benchmark::State& state)
{
    const std::string command = "NODE_PATH='" QX_NPM_MODULES "' node '" QX_SO_DATA_JS "' " + std::to_string(kMembers);
    double encode = 0, decode = 0, bytes = 0;
    for (auto _ : state) {
        const qx::test::ToolRun run = qx::test::runShell(command);
        if (!run.succeeded() || std::sscanf(run.output.c_str(), "%lf %lf %lf", &encode, &decode, &bytes) != 3) {
            state.SkipWithError("node or the AMF0 codec is missing (scripts/setup installs it)");
            return;
        }
    }
    state.counters["encode_MB_per_s"] = encode;
    state.counters["decode_MB_per_s"] = decode;
    std::printf("independent codec (anchor): %.2f MB/s encoding, %.2f MB/s decoding %.0f bytes\n", encode, decode, bytes);
}
BENCHMARK(NpmCodecSameData)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
